// tavlik-cli against the virtual device: built in, and through tavlik-sim's
// pseudo-terminal (the POSIX serial code), in real time.

#include "RealTimeFixture.h"
#include "cli/HexFile.h"

#include <algorithm>
#include <csignal>
#include <optional>
#include <sstream>
#include <termios.h>
#include <thread>
#include <array>
#include <functional>

namespace tavlik::test {
namespace {

TEST_F(RealTime, TheBuiltInVirtualDeviceAnswersTheVersion)
{
    const ProcessResult result = Cli({"--port", "virtual", "version"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, kVirtualVersionOut);
    EXPECT_EQ(result.Err, "");
    // The drain before 'V' waits out 300 ms of quiet.
    EXPECT_GE(Seconds(result.Elapsed), 0.3);
    EXPECT_LT(Seconds(result.Elapsed), 3.0);

    const ProcessResult traced = Cli({"--trace", "--port", "virtual", "version"});
    EXPECT_EQ(traced.ExitCode, 0);
    EXPECT_EQ(traced.Out, kVirtualVersionOut);

    // Told to, it speaks the classic commands only: every text as it always was.
    const ProcessResult classic = Cli({"--port", "virtual", "--protocol", "classic", "version"});
    EXPECT_EQ(classic.ExitCode, 0) << classic.Err;
    EXPECT_EQ(classic.Out, "Boot:1.2 Prog:3.4\n");
    EXPECT_FALSE(traced.Err.empty()); // every byte, with its time
}

TEST_F(RealTime, TheBuiltInVirtualDeviceTakesAWholeBufferAtTheDefaultRate)
{
    // 258 bytes at 9600 8E2 are 322 ms on the line: longer than the 300 ms reply wait,
    // unless a write returns only once its bytes are on the line.
    const ProcessResult result = Cli({"--port", "virtual", "test-buffer"});
    EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    EXPECT_EQ(result.Out, "TestWrBuff OK\n");
}

TEST_F(RealTime, TheSimulatorAnswersTheVersionOverItsPseudoTerminal)
{
    const std::string pty = StartSimulator();
    const ProcessResult result = Cli({"--port", pty, "version"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, kVirtualVersionOut);
    EXPECT_GE(Seconds(result.Elapsed), 0.3);
    EXPECT_LT(Seconds(result.Elapsed), 3.0);
}

// The simulator takes the host's bytes at the line rate, as a real line does: a 258-byte
// buffer load is 322 ms at 9600 and 1.3 s at 2400, longer than the 300 ms reply wait, so
// the reply wait must start only once the request can have left.
TEST_F(RealTime, AWholeBufferGoesThroughAtLowRatesInBothTimings)
{
    const std::string pty = StartSimulator();
    for (const char* baud : {"9600", "2400"}) {
        for (const bool fast : {false, true}) {
            std::vector<std::string> args = {"--port", pty, "-b", baud, "test-buffer"};
            if (fast)
                args.insert(args.begin(), "--fast");
            const ProcessResult result = Cli(args);
            EXPECT_EQ(result.ExitCode, 0) << baud << (fast ? " fast\n" : "\n") << result.Out << result.Err;
            EXPECT_EQ(result.Out, "TestWrBuff OK\n") << baud << (fast ? " fast" : "");
        }
    }
}

TEST_F(RealTime, AProfileThatIsNoRegularFileGivesTheDefaultsAtOnce)
{
    const std::string profile = File("config/tavlik.INI");
    const std::string hex = std::string(TAVLIK_SOURCE_DIR) + "/examples/blink.hex";
    const auto make = std::to_array<std::function<void()>>({
        [&] { ASSERT_EQ(mkfifo(profile.c_str(), 0600), 0); },
        [&] { std::filesystem::create_symlink("/dev/zero", profile); },
    });
    for (const auto& makeProfile : make) {
        std::filesystem::remove(profile);
        makeProfile();
        const ProcessResult result = Cli({"hex-info", hex}, 10s);
        EXPECT_EQ(result.ExitCode, 0) << result.Err;
        EXPECT_NE(result.Out.find("NumBytes="), std::string::npos) << result.Out;
        EXPECT_LT(Seconds(result.Elapsed), 5.0);
    }
}

// What the settings of a terminal are, as far as a program that uses it can tell.
std::string TerminalSettings(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t {};
    const bool read = fd >= 0 && tcgetattr(fd, &t) == 0;
    if (fd >= 0)
        close(fd);
    if (!read)
        return "unreadable";
    std::ostringstream text;
    text << std::hex << "i=" << t.c_iflag << " o=" << t.c_oflag << " c=" << t.c_cflag << " l=" << t.c_lflag
         << " speed=" << cfgetospeed(&t) << " cc=";
    for (const cc_t c : t.c_cc)
        text << unsigned(c) << ',';
    return text.str();
}

// Another program's settings on the line: cooked, 4800, one stop bit, modem control.
std::string SetForeignSettings(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t {};
    if (fd < 0 || tcgetattr(fd, &t) != 0)
        return "unset";
    t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    t.c_iflag |= ICRNL;
    t.c_cflag &= ~tcflag_t(CLOCAL | CSTOPB | PARENB);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetspeed(&t, B4800);
    tcsetattr(fd, TCSANOW, &t);
    close(fd);
    return TerminalSettings(path);
}

// Waits until a started write-program has loaded its file, then half a second more:
// into the page writes. False, saying why, when it did not get there.
::testing::AssertionResult IntoThePageWrites(ChildProcess& cli)
{
    if (!cli.Started())
        return ::testing::AssertionFailure() << cli.Error();
    std::optional<std::string> line;
    while ((line = cli.ReadLine(10s)) && line->rfind("NumBytes=", 0) != 0) {
    }
    if (!line)
        return ::testing::AssertionFailure() << "the job did not start";
    std::this_thread::sleep_for(500ms);
    return ::testing::AssertionSuccess();
}

TEST_F(RealTime, ThePortIsLeftAsItWasFoundAlsoWhenASignalEndsTheRun)
{
    const std::string pty = StartSimulator();
    const std::string found = SetForeignSettings(pty);
    const ProcessResult version = Cli({"--port", pty, "version"});
    EXPECT_EQ(version.ExitCode, 0) << version.Err;
    EXPECT_EQ(TerminalSettings(pty), found);

    // The 248 pages at 9600 take over a minute: the signal comes in the middle of the job.
    const std::string program = WriteFile("long.hex", HexText(VariedBytes(32 * 1024, 7)));
    // Ctrl-C, kill, a dropped SSH session, Ctrl-backslash.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        ChildProcess cli({kCliPath, "--port", pty, "-b", "9600", "write-program", program}, environment_);
        ASSERT_TRUE(IntoThePageWrites(cli));
        ASSERT_NE(TerminalSettings(pty), found) << "the tool has the line";
        const auto sent = std::chrono::steady_clock::now();
        kill(cli.Pid(), signal);
        const ProcessResult result = cli.Wait(15s);
        EXPECT_EQ(result.ExitCode, 128 + signal) << result.Out << result.Err;
        EXPECT_LT(Seconds(std::chrono::steady_clock::now() - sent), 5.0);
        EXPECT_NE(result.Err.find("tavlik-cli: stopped by signal " + std::to_string(signal)), std::string::npos)
            << result.Err;
        EXPECT_EQ(result.Out.find("WriteProgramOK"), std::string::npos) << result.Out;
        // Closing the port under the job is no device error.
        EXPECT_EQ(result.Out.find("Error"), std::string::npos) << result.Out;
        EXPECT_EQ(TerminalSettings(pty), found);
    }
}

TEST_F(RealTime, ADeviceThatGoesAwayMidJobIsSaidToBeGone)
{
    auto simulator = std::make_unique<Simulator>(std::vector<std::string>{}, environment_);
    const std::string pty = simulator->Path();
    ASSERT_FALSE(pty.empty());
    const std::string program = WriteFile("long.hex", HexText(VariedBytes(32 * 1024, 5)));
    ChildProcess cli({kCliPath, "--port", pty, "-b", "9600", "write-program", program}, environment_);
    ASSERT_TRUE(IntoThePageWrites(cli));
    simulator.reset();                  // the program behind the line ends, as an unplugged adapter goes
    const ProcessResult result = cli.Wait(15s);
    EXPECT_EQ(result.ExitCode, 1) << result.Out << result.Err;
    // The job's own text names the step that failed; one line of ours follows it.
    const std::vector<std::string> lines = Lines(result.Out);
    ASSERT_EQ(lines.size(), 3u) << result.Out;
    EXPECT_EQ(lines[0], "Protocol: Link 2");
    EXPECT_EQ(lines[1].rfind("Error ", 0), 0u) << result.Out;
    EXPECT_EQ(lines[2], "The device on " + pty + " is gone: unplugged, or the program serving it ended");
}

TEST_F(RealTime, AClosedStdoutEndsTheRunWithTheWriteErrorAndThePortPutBack)
{
    const std::string pty = StartSimulator();
    const std::string found = SetForeignSettings(pty);
    // head takes the first line and goes; the next line finds the pipe closed.
    const std::string script = "\"$0\" --port \"$1\" version version version | head -n 1; "
                               "echo \"cli exit ${PIPESTATUS[0]}\" >&2";
    const ProcessResult result = RunProcess({"/bin/bash", "-c", script, kCliPath, pty}, environment_, 30s);
    EXPECT_EQ(result.Out, "Protocol: Link 2\n");
    EXPECT_NE(result.Err.find("tavlik-cli: write error: Broken pipe\ncli exit 1\n"), std::string::npos)
        << result.Err;
    EXPECT_EQ(TerminalSettings(pty), found);
}

TEST_F(RealTime, ASilentPortGivesErrorExchange)
{
    SilentTerminal silent;
    ASSERT_FALSE(silent.Path().empty());
    const ProcessResult result = Cli({"--port", silent.Path(), "version", "fuses"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "ErrorExchange\n");
}

TEST_F(RealTime, PortsListsTheRunningSimulator)
{
    const std::string pty = StartSimulator();
    const ProcessResult result = Cli({"ports"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    const std::vector<std::string> names = Lines(result.Out);
    const bool listed = std::ranges::any_of(names, [&pty](const std::string& name) {
        std::error_code error;
        return std::filesystem::canonical(name, error) == std::filesystem::path(pty);
    });
    EXPECT_TRUE(listed) << result.Out;
}

TEST_F(RealTime, AProgramIsWrittenAndVerifiedOverThePseudoTerminal)
{
    const std::string pty = StartSimulator();
    const std::string program = WriteFile("program.hex", HexText(VariedBytes(6 * 1024, 3)));
    const ProcessResult result =
        Cli({"--port", pty, "-b", "115200", "--fast", "write-program", program, "verify-program", program}, 60s);
    EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    const std::vector<std::string> lines = Lines(result.Out);
    ASSERT_EQ(lines.size(), 11u) << result.Out;
    EXPECT_EQ(lines[0], "Max Real Data Address = 6143 (17ff h)");
    EXPECT_EQ(lines[2], "NumBytes=6144");
    // Both loads come first, before the port is opened.
    EXPECT_EQ(lines[5], "NumBytes=6144");
    EXPECT_EQ(lines[6], "Protocol: Link 2");
    // The erased pages beyond the file's 24 are there already.
    EXPECT_EQ(lines[7], "Skipped 224 of 248 pages: the device holds them already");
    EXPECT_EQ(lines[8], "WriteProgramOK");
    EXPECT_EQ(lines[9], "Protocol: Link 2");
    EXPECT_EQ(lines[10], "VerifyProgram OK");

    // The device keeps the program: a different file does not verify.
    const std::string other = WriteFile("other.hex", HexText(VariedBytes(16, 9)));
    const ProcessResult mismatch = Cli({"--port", pty, "-b", "115200", "--fast", "verify-program", other}, 60s);
    EXPECT_EQ(mismatch.ExitCode, 1);
    EXPECT_NE(mismatch.Out.find("Ошибка. Число расхождений="), std::string::npos) << mismatch.Out;
}

TEST_F(RealTime, AJobAtAFasterLineRunsThereInEightNOneOverThePseudoTerminal)
{
    // The pseudo-terminal never shows parity: the simulator must still take the host's
    // switch to 8N1 as the frame it switched to.
    const std::string pty = StartSimulator();
    const std::string program = WriteFile("program.hex", HexText(VariedBytes(16 * 1024, 5)));
    const auto started = std::chrono::steady_clock::now();
    const ProcessResult result = Cli({"--port", pty, "--trace", "--job-baud", "230400", "write-program", program,
                                      "verify-program", program},
                                     60s);
    const double seconds = Seconds(std::chrono::steady_clock::now() - started);
    EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    EXPECT_NE(result.Out.find("Line rate for the job: 230400"), std::string::npos) << result.Out;
    EXPECT_EQ(result.Out.find("did not answer"), std::string::npos) << result.Out;
    EXPECT_NE(result.Err.find("line 230400 8 parity 0 stop 0"), std::string::npos) << result.Err;
    EXPECT_NE(result.Out.find("VerifyProgram OK"), std::string::npos) << result.Out;
    // 16 KiB at 9600 alone would take 20 s; at 230400 well under one.
    EXPECT_LT(seconds, 10.0) << result.Out;
}

// Every byte the host sent, from --trace's lines ("  3.311 > a5 01 ..."), one write a
// line.
std::vector<std::vector<std::string>> SentWrites(const std::string& trace)
{
    std::vector<std::vector<std::string>> writes;
    for (const std::string& line : Lines(trace)) {
        std::istringstream in(line);
        std::string time, direction;
        if (!(in >> time >> direction) || direction != ">")
            continue;
        std::vector<std::string> bytes;
        for (std::string byte; in >> byte;)
            bytes.push_back(byte);
        writes.push_back(bytes);
    }
    return writes;
}

TEST_F(RealTime, ALoaderThatKnowsOnlyTheClassicCommandsGetsNothingButTheProbe)
{
    // tavlik-sim --classic, paced at the line rate, as a classic loader that may call
    // itself anything.
    const std::string pty = StartSimulator({"--classic"});
    const std::string program = WriteFile("two.hex", HexText(VariedBytes(512, 4)));
    const auto run = [&](const std::vector<std::string>& protocol) {
        std::vector<std::string> args = {"--trace", "--port", pty, "-b", "115200", "--fast", "--only-file-pages"};
        args.insert(args.end(), protocol.begin(), protocol.end());
        args.insert(args.end(), {"write-program", program, "verify-program", program, "fuses"});
        return Cli(args, 60s);
    };
    const ProcessResult classic = run({"--protocol", "classic"});
    const ProcessResult chosen = run({});
    ASSERT_EQ(classic.ExitCode, 0) << classic.Out << classic.Err;
    ASSERT_EQ(chosen.ExitCode, 0) << chosen.Out << chosen.Err;
    // Every text as with the classic commands alone.
    EXPECT_EQ(chosen.Out, classic.Out);

    // The probe once, at the start of the first of the three jobs, in a write of its
    // own: the loader's silence holds for the run on this port; the rest byte for byte
    // what the classic run sent.
    const std::vector<std::string> probe = {"a5", "01", "00", "01", "66", "72"};
    std::vector<std::vector<std::string>> rest;
    int probes = 0;
    for (const auto& write : SentWrites(chosen.Err)) {
        if (write == probe)
            ++probes;
        else
            rest.push_back(write);
    }
    EXPECT_EQ(probes, 1) << chosen.Err;
    EXPECT_EQ(rest, SentWrites(classic.Err));
    EXPECT_FALSE(rest.empty());
}

TEST_F(RealTime, TheEepromAndTheDeviceJobsOverThePseudoTerminal)
{
    const std::string pty = StartSimulator();
    const std::string eeprom = WriteFile("data_eep.hex", HexText(VariedBytes(200, 5)));
    const std::string back = File("back_eep.hex");
    // Our loader starts no erased application: one page of a program first.
    const std::string program = WriteFile("one.hex", HexText(VariedBytes(256, 2)));
    const ProcessResult written = Cli({"--port", pty, "-b", "115200", "--fast", "--only-file-pages", "write-program", program});
    ASSERT_EQ(written.ExitCode, 0) << written.Out << written.Err;
    const ProcessResult result = Cli({"--port", pty, "-b", "115200", "--fast", "write-eeprom", eeprom,
                                      "verify-eeprom", eeprom, "read-eeprom", back, "fuses", "start"});
    EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    const std::vector<std::string> lines = Lines(result.Out);
    const std::vector<std::string> tail = {"Protocol: Link 2", "FuseLowBits=ff", "FuseHighBits=d8", "FuseExtBits=fd",
                                           "BlbBits=ef",      "ReadBlbBits OK", "Protocol: Link 2", "TestStart OK"};
    ASSERT_GE(lines.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), lines.end() - std::ptrdiff_t(tail.size()))) << result.Out;
    EXPECT_NE(result.Out.find("WriteEeprom OK\nProtocol: Link 2\nVerifyEeprom OK\n"), std::string::npos);

    // The file read back holds what the device holds (the written bytes and 0xFF).
    const ProcessResult again = Cli({"--port", pty, "-b", "115200", "--fast", "verify-eeprom", back});
    EXPECT_EQ(again.ExitCode, 0) << again.Out << again.Err;
    EXPECT_NE(again.Out.find("NumBytes=2048\nProtocol: Link 2\nVerifyEeprom OK\n"), std::string::npos) << again.Out;

    // Not replaced without --force.
    const ProcessResult refused = Cli({"--port", pty, "read-eeprom", back});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Err.find("--force"), std::string::npos);
}

} // namespace
} // namespace tavlik::test
