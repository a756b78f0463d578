// The gang in one process: several virtual boards in real time, one thread each, so
// that ThreadSanitizer sees every piece the ports run through (the CI's TSan step runs
// this suite).

#include "CliHarness.h"
#include "HexFile.h"
#include "cli/StopSignals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace tavlik::test {
namespace {

// "board<N>" is a fresh virtual device on a line of its own, in real time.
class VirtualBoards final : public cli::PortSystem, private SerialDeviceFactory {
public:
    explicit VirtualBoards(std::string profilePath) : profilePath_(std::move(profilePath)) {}
    std::unique_ptr<CRs232> MakePort(const cli::CliOptions& options, const std::optional<std::string>& portName,
                                     bool openDevice, std::ostream& err) override
    {
        return std::make_unique<CRs232>(cli::CommandLinePortEnvironment(
            portName, options, openDevice ? this : nullptr, clock_, nullptr, profilePath_, err));
    }
    std::vector<PortDetails> DescribePorts() override { return {}; }
    tavlik::Clock& Time() override { return clock_; }
    std::string ProfilePath() override { return profilePath_; }

private:
    std::unique_ptr<SerialDevice> Open(const std::string& portName, int& errorCode) override
    {
        errorCode = 0;
        auto device = std::make_unique<emulator::VirtualDevice>();
        if (portName == "board-silent")
            device->Faults().Silent = true;
        return std::make_unique<MemorySerialDevice>(std::move(device), clock_);
    }

    // One clock for all the ports, so it is used from several threads at once.
    SystemClock clock_;
    std::string profilePath_;
};

CliResult RunGang(std::vector<std::string> args, const std::string& profilePath,
                  const cli::StopFlag* stopSignal = nullptr)
{
    args.insert(args.begin(), "tavlik-cli");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    VirtualBoards boards(profilePath);
    std::ostringstream out;
    std::ostringstream err;
    CliResult result;
    result.Exit = cli::RunCommandLine(int(args.size()), argv.data(), boards, {out, err, true, stopSignal, {}});
    result.Out = out.str();
    result.Err = err.str();
    return result;
}

TEST(GangThreads, BoardsOnThreadsAsJsonAndAsText)
{
    ScratchDirectory scratch;
    const std::string eeprom = scratch.Write("data_eep.hex", HexText(VariedBytes(64, 2)));
    // Three boards that work and one that does not answer, all given the same commands;
    // verify-eeprom reads back what write-eeprom stored from the same file.
    const CliResult result =
        RunGang({"-p", "board1,board2,board3,board-silent", "-b", "115200", "--fast", "--json", "--log",
                 scratch.File("run.log"), "version", "test-buffer", "write-eeprom", eeprom, "verify-eeprom", eeprom},
                scratch.File("tavlik.INI"));
    // One failed port is enough for status 1, even though the other three succeed.
    EXPECT_EQ(result.Exit, 1);
    for (const char* board : {"board1", "board2", "board3"}) {
        // Each summary is searched for by itself, because the order in which the ports finish is
        // not fixed.
        EXPECT_NE(result.Out.find(std::string(R"({"type":"summary","port":")") + board + R"(","ok":true)"),
                  std::string::npos)
            << result.Out;
    }
    // The silent board already fails at "version", the first command, and its summary names it.
    EXPECT_NE(result.Out.find(R"({"type":"summary","port":"board-silent","ok":false,"failed_command":"version")"),
              std::string::npos)
        << result.Out;

    // As text, every line is written the moment its port makes it.
    const CliResult text = RunGang({"-p", "board1,board2,board3", "-b", "115200", "--fast", "test-buffer",
                                    "write-eeprom", eeprom, "verify-eeprom", eeprom, "fuses"},
                                   scratch.File("tavlik.INI"));
    EXPECT_EQ(text.Exit, 0) << text.Out << text.Err;
    for (const char* board : {"board1", "board2", "board3"}) {
        // Lines of different ports may mix, so each is found by its port name: "board2:
        // VerifyEeprom OK".
        EXPECT_NE(text.Out.find(std::string(board) + ": VerifyEeprom OK\n"), std::string::npos) << text.Out;
        EXPECT_NE(text.Out.find(std::string(board) + ": ok, "), std::string::npos) << text.Out;
    }
}

// A real signal, delivered to the process while eight ports run their jobs on their
// threads: the handler's write and the ports' reads of the flag meet here.
TEST(GangThreads, AStopSignalEndsEveryBoardWithoutADeviceError)
{
    ScratchDirectory scratch;
    const std::string program = scratch.Write("app.hex", HexText(VariedBytes(32 * 1024, 4)));
    cli::StopFlag& stopSignal = cli::CatchStopSignals();
    stopSignal = 0;
    std::string ports;
    for (int board = 1; board <= 8; ++board)
        ports += (board > 1 ? "," : "") + std::string("board") + std::to_string(board);
    // At 9600 the 248 pages take over a minute: the signal comes while every board writes.
    std::thread sender([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        ::kill(::getpid(), SIGINT);
    });
    const CliResult result =
        RunGang({"-p", ports, "-b", "9600", "write-program", program}, scratch.File("tavlik.INI"), &stopSignal);
    sender.join();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        ::signal(signal, SIG_DFL);

    EXPECT_EQ(result.Exit, 128 + SIGINT) << result.Out << result.Err;
    for (int board = 1; board <= 8; ++board) {
        const std::string name = "board" + std::to_string(board);
        EXPECT_NE(result.Err.find(name + ": tavlik-cli: stopped by signal 2\n"), std::string::npos) << result.Err;
        EXPECT_NE(result.Out.find(name + ": FAILED write-program: tavlik-cli: stopped by signal 2, "),
                  std::string::npos)
            << result.Out;
    }
    EXPECT_EQ(result.Out.find("Error"), std::string::npos) << result.Out;
    EXPECT_EQ(result.Err.find("Error"), std::string::npos) << result.Err;
}

} // namespace
} // namespace tavlik::test
