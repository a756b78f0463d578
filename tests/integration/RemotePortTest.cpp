// tavlik-cli on rfc2217:// ports: a real ser2net on 127.0.0.1 serving a tavlik-sim
// pseudo-terminal, and the ways a connection fails.

#include "RealTimeFixture.h"
#include "Ser2net.h"
#include "cli/HexFile.h"

#include <fcntl.h>
#include <termios.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace tavlik::test {
namespace {

class RemotePort : public RealTime {
protected:
    void SetUp() override
    {
        RealTime::SetUp();
        if (const std::optional<std::string> why = Ser2netUnavailable())
            GTEST_SKIP() << "ser2net cannot run here: " << *why;
    }

    // ser2net serving a fresh tavlik-sim; its port name.
    std::string StartServer()
    {
        boards_.push_back(std::make_unique<Simulator>(std::vector<std::string>{}, environment_));
        pty_ = boards_.back()->Path();
        EXPECT_FALSE(pty_.empty()) << "tavlik-sim did not start";
        const std::filesystem::path directory = File("server" + std::to_string(boards_.size()));
        std::filesystem::create_directory(directory);
        servers_.push_back(std::make_unique<Ser2net>(pty_, directory));
        server_ = servers_.back().get();
        EXPECT_TRUE(server_->Running()) << "ser2net did not start serving " << pty_;
        return server_->PortName();
    }

    // The line settings that the far side of the simulator's pseudo-terminal carries.
    termios FarLine() const
    {
        termios line{};
        const int fd = open(pty_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd, 0) << pty_;
        if (fd >= 0) {
            tcgetattr(fd, &line);
            close(fd);
        }
        return line;
    }

    // ser2net puts the far line back as it found it once the client has gone, so the
    // settings are looked at while run holds the connection: the last seen at speed.
    std::optional<termios> FarLineWhile(speed_t speed, const std::function<void()>& run) const
    {
        std::atomic<bool> running{true};
        std::optional<termios> seen;
        std::thread watcher([this, speed, &running, &seen] {
            while (running) {
                if (const termios now = FarLine(); cfgetospeed(&now) == speed)
                    seen = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        run();
        running = false;
        watcher.join();
        return seen;
    }

    std::string pty_;      // the last board's
    Ser2net* server_ = nullptr; // the last board's

private:
    std::vector<std::unique_ptr<Simulator>> boards_;
    std::vector<std::unique_ptr<Ser2net>> servers_;
};

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST_F(RemotePort, TheVersionComesThroughSer2netAndTheLineSettingsReachTheFarPort)
{
    const std::string port = StartServer();
    ProcessResult result;
    const std::optional<termios> seen =
        FarLineWhile(B19200, [&] { result = Cli({"--trace", "-p", port, "-b", "19200", "version"}); });
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, kVirtualVersionOut);
    EXPECT_LT(Seconds(result.Elapsed), 3.0);

    ASSERT_TRUE(seen) << "the far line never ran at 19200";
    const termios line = *seen; // at 19200
    EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_NE(line.c_cflag & CSTOPB, 0u); // the profile's default: two stop bits
    EXPECT_EQ(line.c_cflag & CRTSCTS, 0u);

    // A pseudo-terminal has no modem lines: ser2net cannot set them and does not
    // answer. The trace says so once, and the run goes on.
    EXPECT_EQ(Occurrences(result.Err, "DTR off"), 1u) << result.Err;
    EXPECT_EQ(Occurrences(result.Err, "RTS off"), 1u) << result.Err;
    EXPECT_NE(result.Err.find("round trip"), std::string::npos) << result.Err;
}

TEST_F(RemotePort, ASixteenPageProgramIsWrittenAndVerifiedThroughSer2net)
{
    const std::string port = StartServer();
    const std::string program = WriteFile("program.hex", HexText(VariedBytes(16 * 256, 7)));
    ProcessResult result;
    const std::optional<termios> seen = FarLineWhile(B115200, [&] {
        result = Cli({"-q", "-p", port, "-b", "115200", "--fast", "--only-file-pages", "write-program", program,
                      "verify-program", program});
    });
    EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    const std::vector<std::string> lines = Lines(result.Out);
    const std::vector<std::string> tail = {"Protocol: Link 2", "File pages only: 16 of 248 pages", "WriteProgramOK",
                                           "Protocol: Link 2", "File pages only: 16 of 248 pages", "VerifyProgram OK"};
    ASSERT_EQ(lines.size(), 6 + tail.size()) << result.Out;
    EXPECT_EQ(lines[2], "NumBytes=4096");
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), lines.end() - std::ptrdiff_t(tail.size()))) << result.Out;
    EXPECT_TRUE(seen) << "the far line never ran at 115200";
}

TEST_F(RemotePort, AServerKilledMidJobEndsTheJobWithItsFailureText)
{
    const std::string port = StartServer();
    // All 248 pages: a job of several seconds, nothing of it skipped on the erased device.
    const std::string program = WriteFile("program.hex", HexText(VariedBytes(248 * 256, 3)));
    ChildProcess cli({kCliPath, "-q", "-p", port, "-b", "115200", "--fast", "write-program", program},
                     environment_);
    ASSERT_TRUE(cli.Started()) << cli.Error();
    // The whole write takes several seconds; end the server in the middle of it.
    std::this_thread::sleep_for(1500ms);
    const auto killed = std::chrono::steady_clock::now();
    server_->Kill();
    const ProcessResult result = cli.Wait(30s);
    const double afterKill = Seconds(std::chrono::steady_clock::now() - killed);

    EXPECT_FALSE(result.TimedOut);
    EXPECT_EQ(result.ExitCode, 1) << result.Out << result.Err;
    // One failed command's reply wait at the most (three 100 ms attempts per byte).
    EXPECT_LT(afterKill, 3.0);
    const std::vector<std::string> lines = Lines(result.Out);
    ASSERT_GE(lines.size(), 2u) << result.Out;
    // The job's own text, then what became of the line.
    EXPECT_EQ(lines[lines.size() - 2].rfind("Error ", 0), 0u) << result.Out;
    EXPECT_EQ(lines.back(), "The connection to " + port + " was lost: its server ended, or the network between")
        << result.Out;
    EXPECT_EQ(result.Out.find("WriteProgramOK"), std::string::npos);
}

TEST_F(RemotePort, AGangOfBoardsOnOtherMachines)
{
    // Each port of a gang has its own thread, and each connection its own event loop.
    const std::vector<std::string> ports = {StartServer(), StartServer()};
    const std::string program = WriteFile("program.hex", HexText(VariedBytes(16 * 256, 5)));
    const ProcessResult result = Cli({"-q", "-p", ports[0] + "," + ports[1], "-b", "115200", "--fast",
                                      "--only-file-pages", "--reset", "dtr", "write-program", program,
                                      "verify-program", program});
    EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    for (const std::string& port : ports) {
        SCOPED_TRACE(port);
        EXPECT_NE(result.Out.find(port + ": WriteProgramOK\n"), std::string::npos) << result.Out;
        EXPECT_NE(result.Out.find(port + ": VerifyProgram OK\n"), std::string::npos) << result.Out;
        // ser2net cannot move a pseudo-terminal's modem lines and leaves the request
        // unanswered: the reset says so, and the run goes on.
        EXPECT_NE(result.Err.find(port + ": reset: the port refused to pulse DTR"), std::string::npos) << result.Err;
    }
}

TEST_F(RealTime, ARefusedConnectionIsReportedAsSuch)
{
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    const std::string name = "rfc2217://127.0.0.1:" + std::to_string(port);
    const ProcessResult result = Cli({"-p", name, "version"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "ErrorExchange\n");
    EXPECT_NE(result.Err.find("Error Init Com Port " + name), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("Connection refused"), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("nothing serves port " + std::to_string(port)), std::string::npos) << result.Err;
    EXPECT_LT(Seconds(result.Elapsed), 2.0);

    // A gang of boards whose servers are all down: each port reports its refusal, and
    // the connections failing on their threads at once crash nothing.
    std::string names;
    for (int host = 1; host <= 16; ++host)
        names += (host == 1 ? "" : ",") + std::string("rfc2217://127.0.0.") + std::to_string(host) + ":" +
                 std::to_string(port);
    const ProcessResult gang = Cli({"-p", names, "version"});
    EXPECT_EQ(gang.ExitCode, 1) << gang.Err;
    EXPECT_EQ(Occurrences(gang.Out, ": FAILED version: ErrorExchange"), 16u) << gang.Out;
    EXPECT_EQ(Occurrences(gang.Err, "Connection refused"), 16u) << gang.Err;
}

TEST_F(RealTime, AServerThatNeverAnswersEndsAfterTheConnectTimeout)
{
    // A listening socket whose queue is full drops further connection requests, as an
    // unreachable host does: the connection is never made.
    int port = 0;
    const int listener = ListenOnLoopback(0, port);
    ASSERT_GE(listener, 0);
    sockaddr_in address = LoopbackAddress(port);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(filler);
    }
    std::this_thread::sleep_for(100ms);

    const std::string name =
        "rfc2217://127.0.0.1:" + std::to_string(port) + "?connect-timeout=0.5";
    const ProcessResult result = Cli({"-p", name, "version"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "ErrorExchange\n");
    EXPECT_NE(result.Err.find("did not answer within 0.5 s"), std::string::npos) << result.Err;
    EXPECT_GE(Seconds(result.Elapsed), 0.5);
    EXPECT_LT(Seconds(result.Elapsed), 2.5);

    for (const int filler : fillers)
        close(filler);
    close(listener);
}

} // namespace
} // namespace tavlik::test
