#include "bench/ArduinoCase.h"
#include "bench/Measures.h"

#include "harness/ChildProcess.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

namespace tavlik::bench {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::ProcessResult;
using test::RunProcess;

// Both loaders set their USART to 115200 at 16 MHz with double speed: UBRR 16, which
// is 117,647 baud, 85 us for the host's 10-bit characters.
constexpr double kLineBaud = 16e6 / (8 * 17);
constexpr double kHostCharacterSeconds = 10 / kLineBaud;
// The datasheets' SPM times of both parts, which the rig keeps.
constexpr double kPageEraseSeconds = 0.0045;
constexpr double kPageWriteSeconds = 0.0045;

struct Board {
    const char* Name;
    const char* Mcu;
    const char* Loader;     // tavlik-cli --loader
    const char* Programmer; // avrdude -c
    const char* Part;       // avrdude -p
    int ProgramBytes;
    int PageSize;
};

constexpr Board kUno = {"uno", "atmega328p", "arduino", "arduino", "m328p", 0x7E00, 128};
constexpr Board kMega = {"mega", "atmega2560", "wiring", "wiring", "m2560", 128 * 1024, 256};

// A random program that the loader may start when it leaves: a jump to itself first.
std::vector<std::uint8_t> RandomProgram(int bytes, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> program(static_cast<std::size_t>(bytes));
    for (std::uint8_t& byte : program)
        byte = std::uint8_t(random());
    program[0] = 0xFF;
    program[1] = 0xCF;
    return program;
}

std::string Record(int type, int address, const std::uint8_t* data, int count)
{
    char text[64];
    unsigned sum = unsigned(count) + unsigned(address >> 8 & 0xFF) + unsigned(address & 0xFF) + unsigned(type);
    std::snprintf(text, sizeof text, ":%02X%04X%02X", count, address & 0xFFFF, type);
    std::string line = text;
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "%02X", data[i]);
        line += text;
        sum += data[i];
    }
    std::snprintf(text, sizeof text, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + text;
}

// Intel HEX from address 0, with an extended linear address record every 64 KB.
bool WriteHex(const std::string& path, const std::vector<std::uint8_t>& program)
{
    std::ofstream out(path);
    for (std::size_t at = 0; at < program.size(); at += 16) {
        if (at % 0x10000 == 0) {
            const std::uint8_t upper[2] = {std::uint8_t(at >> 24), std::uint8_t(at >> 16)};
            out << Record(4, 0, upper, 2);
        }
        out << Record(0, int(at & 0xFFFF), program.data() + at, int(std::min<std::size_t>(16, program.size() - at)));
    }
    out << ":00000001FF\n";
    return bool(out);
}

// The least time of a write and verify of bytes through the board's loader, with the
// chip's characters taking chipCharacter seconds each.
double LeastSeconds(const Board& board, int bytes, double chipCharacter)
{
    const auto wire = [chipCharacter](int fromHost, int fromChip) {
        return fromHost * kHostCharacterSeconds + fromChip * chipCharacter;
    };
    const int pages = (bytes + board.PageSize - 1) / board.PageSize;
    double least = 0;
    if (&board == &kUno) {
        // optiboot flashes its LED three times (6 x 1/16 s) before it reads a byte.
        least += 6.0 / 16;
        least += wire(2, 2) + wire(2, 5); // STK_GET_SYNC, STK_READ_SIGN
        for (int page = 0; page < pages; ++page) {
            // STK_LOAD_ADDRESS and STK_PROG_PAGE with the page; the erase runs while the
            // data come, but in the part's no-read-while-write section after them.
            least += wire(4, 2) + wire(5 + board.PageSize, 2) + kPageWriteSeconds;
            if (page * board.PageSize >= 0x7000)
                least += kPageEraseSeconds;
        }
        // One STK_LOAD_ADDRESS, then STK_READ_PAGE of its largest length, 256 bytes:
        // the address moves on by itself.
        least += wire(4, 2);
        for (int at = 0; at < bytes; at += 256)
            least += wire(5, 2 + std::min(256, bytes - at));
    } else {
        // Frames of 6 bytes around each body. CMD_SIGN_ON, three signature bytes.
        least += wire(7, 17) + 3 * wire(10, 10);
        // CMD_LOAD_ADDRESS once: writes and reads move the address on by themselves.
        // CMD_PROGRAM_FLASH_ISP erases a page, then writes it, after the whole frame.
        least += wire(11, 8);
        least += pages * (wire(16 + board.PageSize, 8) + kPageEraseSeconds + kPageWriteSeconds);
        least += wire(11, 8);
        least += pages * wire(10, 8 + board.PageSize); // CMD_READ_FLASH_ISP of a page
    }
    return least;
}

// The "seconds" of the JSON record of command, or a negative value.
double RecordSeconds(const std::string& out, const std::string& command)
{
    const std::size_t record = out.find("\"command\":\"" + command + "\"");
    const std::size_t field = record == std::string::npos ? record : out.find("\"seconds\":", record);
    return field == std::string::npos ? -1 : std::atof(out.c_str() + field + 10);
}

class RigBoard {
public:
    RigBoard(const Board& board, const std::string& loaderFile, const BenchPaths& paths, const ArduinoPaths& arduino)
    {
        const std::string idle = paths.Scratch + "/idle.hex";
        std::ofstream(idle) << ":02000000FFCF30\n:00000001FF\n";
        socket_ = paths.Scratch + "/rig.sock";
        rig_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{arduino.Rig, "--pace", "--reset-on-open", "--control", socket_, "--mcu",
                                     board.Mcu, "--frequency", "16000000", "--application", idle, loaderFile},
            std::vector<std::string>{});
        if (rig_->Started())
            path_ = rig_->ReadLine(10s).value_or("");
    }
    const std::string& Path() const { return path_; }
    // How long the chip's USART takes for a character in the rig's core: its answer to
    // output-character-cycles over the control socket, at 16 MHz. 0 when it does not say.
    double ChipCharacterSeconds()
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        char answer[32] = {};
        const char request[] = "output-character-cycles\n";
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            write(fd, request, sizeof request - 1) == ssize_t(sizeof request - 1))
            (void)!read(fd, answer, sizeof answer - 1);
        if (fd >= 0)
            close(fd);
        return std::atof(answer) / 16e6;
    }

private:
    std::unique_ptr<ChildProcess> rig_;
    std::string socket_;
    std::string path_;
};

ArduinoFigures RunBoard(const Board& board, const std::string& loaderFile, int runs, const BenchPaths& paths,
                        const ArduinoPaths& arduino)
{
    ArduinoFigures figures;
    figures.Board = board.Name;
    figures.ProgramBytes = board.ProgramBytes;
    const std::string file = paths.Scratch + "/" + board.Name + ".hex";
    if (!WriteHex(file, RandomProgram(board.ProgramBytes, 2027u + unsigned(board.ProgramBytes)))) {
        figures.Error = "cannot write " + file;
        return figures;
    }
    // No profile of the user's: the options say everything.
    const std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + paths.Scratch};
    for (int run = 0; run < runs && figures.Error.empty(); ++run) {
        {
            RigBoard rig(board, loaderFile, paths, arduino);
            if (rig.Path().empty()) {
                figures.Error = "tavlik-avrsim did not start";
                break;
            }
            if (figures.LeastSeconds == 0)
                figures.LeastSeconds = LeastSeconds(board, board.ProgramBytes, rig.ChipCharacterSeconds());
            const ProcessResult tavlik =
                RunProcess({paths.CommandLine, "-p", rig.Path(), "-b", "115200", "-q", "--json", "--loader",
                            board.Loader, "write-program", file, "verify-program", file},
                           environment, 600s);
            if (tavlik.ExitCode != 0) {
                figures.Error = "tavlik-cli failed: " + tavlik.Out + tavlik.Err;
                break;
            }
            figures.TavlikSeconds.push_back(Seconds(tavlik.Elapsed));
            figures.JobSeconds.push_back(RecordSeconds(tavlik.Out, "write-program") +
                                         RecordSeconds(tavlik.Out, "verify-program"));
        }
        RigBoard rig(board, loaderFile, paths, arduino);
        const ProcessResult avrdude = RunProcess({arduino.Avrdude, "-c", board.Programmer, "-p", board.Part, "-P",
                                                  rig.Path(), "-b", "115200", "-D", "-U", "flash:w:" + file + ":i"},
                                                 environment, 600s);
        if (avrdude.ExitCode != 0 || avrdude.Err.find("bytes of flash verified") == std::string::npos) {
            figures.Error = "avrdude failed: " + avrdude.Err;
            break;
        }
        figures.AvrdudeSeconds.push_back(Seconds(avrdude.Elapsed));
    }
    return figures;
}

} // namespace

std::vector<ArduinoFigures> RunArduinoCases(int runs, const BenchPaths& paths, const ArduinoPaths& arduino)
{
    return {RunBoard(kUno, arduino.Optiboot, runs, paths, arduino),
            RunBoard(kMega, arduino.MegaLoader, runs, paths, arduino)};
}

} // namespace tavlik::bench
