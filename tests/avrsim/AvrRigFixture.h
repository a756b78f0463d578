#pragma once
// End-to-end tests against tavlik-avrsim: Tavlik's boot loader running in simavr's
// ATmega644, paced to real time, on a pseudo-terminal of its own for each test; the
// host is the real tavlik-cli, or a raw line for requests that no job sends.

#include "RigControl.h"

#include "cli/HexFile.h"
#include "integration/RealTimeFixture.h"
#include "line/LineTermios.h"
#include "support/TestFiles.h"
#include "support/VariedBytes.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tavlik::test {

using Bytes = std::vector<std::uint8_t>;

inline const std::string kBootElf = TAVLIK_FIRMWARE_BOOT_ELF;
inline const std::string kBootHex = TAVLIK_FIRMWARE_BOOT_HEX;
inline const std::string kHelloHex = TAVLIK_FIRMWARE_HELLO_HEX;
// Any firmware file of the build: FirmwareFile("tavlik-boot-atmega644p.elf").
inline std::string FirmwareFile(const std::string& name) { return std::string(TAVLIK_FIRMWARE_DIR) + "/" + name; }
inline const std::string kLoaderBaud = TAVLIK_FIRMWARE_BAUD; // the rate the firmware was built for

constexpr std::size_t kFlashBytes = 0x10000;
constexpr std::size_t kProgramBytes = 248 * 256; // below the boot section
constexpr std::size_t kEepromBytes = 2048;

// The same checksum as the loader's: data plus checksum add up to zero.
inline std::uint8_t Checksum(const Bytes& data)
{
    unsigned sum = 0;
    for (std::uint8_t b : data)
        sum += b;
    return std::uint8_t(-sum);
}

// The bytes of an Intel HEX text, laid out from address 0 in an image of size bytes of
// 0xFF; data beyond it is left out. Extended segment (02) and linear (04) address
// records move the data records that follow, as avr-objcopy writes them above 64 KB.
inline Bytes HexImage(const std::string& text, std::size_t size)
{
    Bytes image(size, 0xFF);
    std::istringstream in(text);
    std::size_t base = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 11 || line[0] != ':')
            continue;
        const auto byteAt = [&line](std::size_t i) { return std::uint8_t(std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16)); };
        const std::size_t count = byteAt(0);
        const std::size_t address = std::size_t(byteAt(1)) << 8 | byteAt(2);
        const std::size_t value = count >= 2 ? std::size_t(byteAt(4)) << 8 | byteAt(5) : 0;
        if (byteAt(3) == 2)
            base = value << 4;
        else if (byteAt(3) == 4)
            base = value << 16;
        if (byteAt(3) != 0)
            continue;
        for (std::size_t i = 0; i < count && base + address + i < size; ++i)
            image[base + address + i] = byteAt(4 + i);
    }
    return image;
}

// Intel HEX with extended linear address records: each block at its address, above
// 64 KB too.
inline std::string LinearHexText(const std::vector<std::pair<std::uint32_t, Bytes>>& blocks)
{
    std::string text;
    char line[32];
    for (const auto& [address, data] : blocks) {
        const unsigned upper = address >> 16;
        std::snprintf(line, sizeof line, ":02000004%04X%02X\n", upper, (0x100 - ((6 + (upper >> 8) + (upper & 0xFF)) & 0xFF)) & 0xFF);
        std::string records = HexText(data, int(address & 0xFFFF));
        records.erase(records.rfind(":00000001FF"));
        text += line + records;
    }
    return text + ":00000001FF\n";
}

// tavlik-avrsim for as long as the object lives.
// A part's firmware build: its clock and line rate, from TAVLIK_FIRMWARE_BUILDS.
struct PartBuild {
    std::string Clock;
    std::string Rate;
};

inline std::optional<PartBuild> BuildOf(const std::string& mcu)
{
    std::istringstream builds(TAVLIK_FIRMWARE_BUILDS);
    for (std::string build; std::getline(builds, build, ',');) {
        const std::size_t first = build.find(':');
        const std::size_t second = build.find(':', first + 1);
        if (build.substr(0, first) == mcu && second != std::string::npos)
            return PartBuild{build.substr(first + 1, second - first - 1), build.substr(second + 1)};
    }
    return std::nullopt;
}

class AvrRig {
public:
    // options come before loader, which starts the reset.
    AvrRig(const std::vector<std::string>& options, const std::string& loader)
    {
        std::vector<std::string> argv = {TAVLIK_AVRSIM_PATH};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(loader);
        process_ = std::make_unique<ChildProcess>(argv, std::vector<std::string>{});
        if (process_->Started())
            path_ = process_->ReadLine(10s).value_or("");
    }
    const std::string& Path() const { return path_; }
    pid_t Pid() const { return process_->Pid(); }

private:
    std::unique_ptr<ChildProcess> process_;
    std::string path_;
};

// The pseudo-terminal opened directly, raw: crafted requests, and the application's
// output after a start.
class RawLine {
public:
    explicit RawLine(const std::string& path)
    {
        fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios settings{};
        if (fd_ >= 0 && tcgetattr(fd_, &settings) == 0) {
            cfmakeraw(&settings);
            tcsetattr(fd_, TCSANOW, &settings);
        }
    }
    ~RawLine()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    RawLine(const RawLine&) = delete;
    RawLine& operator=(const RawLine&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // The terminal at baud, in the classic 8E2 or in 8N1: what a rig with --host-line
    // takes for the host's line.
    bool SetLine(int baud, bool classicFrame)
    {
        LineSettings line;
        line.BaudRate = baud;
        line.Parity = classicFrame ? 2 : 0;
        line.StopBits = classicFrame ? 2 : 0;
        return fd_ >= 0 && ApplyLineSettings(fd_, line);
    }

    // Sends request while collecting the reply, until count bytes have come or timeout
    // has passed since the request went out: a long reply never waits on a full pty.
    Bytes Exchange(const Bytes& request, std::size_t count, std::chrono::milliseconds timeout = 2s)
    {
        Bytes got;
        std::size_t sent = 0;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (got.size() < count || sent < request.size()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{fd_, short((got.size() < count ? POLLIN : 0) | (sent < request.size() ? POLLOUT : 0)), 0};
            if (left.count() <= 0 || poll(&ready, 1, int(left.count())) < 0)
                break;
            if ((ready.revents & POLLOUT) && sent < request.size()) {
                const ssize_t n = write(fd_, request.data() + sent, request.size() - sent);
                if (n <= 0)
                    break;
                sent += std::size_t(n);
                if (sent == request.size())
                    deadline = std::chrono::steady_clock::now() + timeout;
            }
            if (ready.revents & POLLIN) {
                std::uint8_t buffer[4096];
                const ssize_t n = read(fd_, buffer, std::min(sizeof buffer, count - got.size()));
                if (n <= 0)
                    break;
                got.insert(got.end(), buffer, buffer + n);
            }
        }
        return got;
    }
    Bytes Read(std::size_t count, std::chrono::milliseconds timeout) { return Exchange({}, count, timeout); }
    // Text until it holds line or timeout has passed.
    std::string ReadUntil(const std::string& line, std::chrono::milliseconds timeout)
    {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (text.find(line) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            const Bytes got = Read(1, 100ms);
            text.append(got.begin(), got.end());
        }
        return text;
    }

    // Requests of the loader's protocol.
    Bytes ReadPage(std::uint8_t page) { return Exchange({'M', page}, 259); }
    Bytes WriteBuffer(const Bytes& data, std::uint8_t checksumOffset = 0)
    {
        Bytes request = {'W'};
        request.insert(request.end(), data.begin(), data.end());
        request.push_back(std::uint8_t(Checksum(data) + checksumOffset));
        return Exchange(request, 2);
    }
    Bytes WriteEeprom(std::uint8_t block, const Bytes& data, std::uint8_t checksumOffset = 0)
    {
        Bytes request = {'E', block};
        request.insert(request.end(), data.begin(), data.end());
        request.push_back(std::uint8_t(Checksum(data) + checksumOffset));
        return Exchange(request, 2);
    }

private:
    int fd_ = -1;
};

// The data of a reply block (count bytes), after checking its checksum and end.
inline Bytes BlockOf(const Bytes& reply, std::size_t count, std::uint8_t letter)
{
    EXPECT_EQ(reply.size(), count + 3);
    if (reply.size() != count + 3)
        return {};
    const Bytes data(reply.begin(), reply.begin() + std::ptrdiff_t(count));
    EXPECT_EQ(reply[count], Checksum(data));
    EXPECT_EQ(reply[count + 1], letter);
    EXPECT_EQ(reply[count + 2], '+');
    return data;
}

class LoaderOnRig : public RealTime {
protected:
    void SetUp() override
    {
        if (!TAVLIK_FIRMWARE_AVAILABLE)
            GTEST_SKIP() << "avr-gcc is not installed: the boot loader was not built (scripts/install-deps)";
        if (!TAVLIK_AVRSIM_AVAILABLE)
            GTEST_SKIP() << "simavr is not installed: no tavlik-avrsim rig (scripts/install-deps)";
        RealTime::SetUp();
    }
    void TearDown() override
    {
        control_.reset();
        rig_.reset();
        RealTime::TearDown();
    }

    // Starts the rig, paced, with its control socket (extra options before the loader
    // file); returns its terminal.
    std::string StartRig(const std::vector<std::string>& options = {}, const std::string& loader = kBootElf)
    {
        return StartRigAs(options, loader, true);
    }
    std::string StartRigAs(const std::vector<std::string>& options, const std::string& loader, bool paced)
    {
        control_.reset();
        std::vector<std::string> all = {"--control", File("rig.sock")};
        if (paced)
            all.push_back("--pace");
        all.insert(all.end(), options.begin(), options.end());
        rig_.reset(); // its socket goes with it
        rig_ = std::make_unique<AvrRig>(all, loader);
        EXPECT_FALSE(rig_->Path().empty()) << "tavlik-avrsim did not start";
        return rig_->Path();
    }
    const AvrRig& Rig() const { return *rig_; }
    // The running rig's control socket.
    RigControl& Control()
    {
        if (!control_) {
            control_ = std::make_unique<RigControl>();
            EXPECT_TRUE(control_->Connect(File("rig.sock"))) << "no control socket";
        }
        return *control_;
    }

    // tavlik-cli on the rig at the loader's rate, without progress; options come first.
    // The classic commands unless the test speaks Link 2.
    ProcessResult CliOnRig(const std::vector<std::string>& args, std::chrono::milliseconds timeout = 60s)
    {
        std::vector<std::string> all = {"--port", rig_->Path(), "-b", kLoaderBaud, "-q"};
        all.insert(all.end(), ProtocolOptions().begin(), ProtocolOptions().end());
        all.insert(all.end(), args.begin(), args.end());
        return Cli(all, timeout);
    }
    // The loader answers both protocols: a test of the classic commands keeps the host
    // on them; one of Link 2 lets it probe.
    void SpeakLink2() { link2_ = true; }
    const std::vector<std::string>& ProtocolOptions() const
    {
        static const std::vector<std::string> classic = {"--protocol", "classic"};
        static const std::vector<std::string> probing;
        return link2_ ? probing : classic;
    }

private:
    std::unique_ptr<AvrRig> rig_;
    std::unique_ptr<RigControl> control_;
    bool link2_ = false;
};

inline bool HasLine(const std::string& text, const std::string& line)
{
    for (const std::string& each : Lines(text))
        if (each == line)
            return true;
    return false;
}

} // namespace tavlik::test
