// tavlik-sim itself, in real time: it answers on the pseudo-terminal it prints, is
// found through its link in the known place, paces at the host's line rate, keeps its
// state file, and cleans up on SIGTERM.

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this; the constructor below copies the environment
// from it.
extern char** environ;

namespace tavlik::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Reads from fd until count bytes came or timeoutMs passed without one.
std::string ReadSome(int fd, std::size_t count, int timeoutMs, char stopAt = '\0')
{
    std::string got;
    while (got.size() < count) {
        pollfd p{fd, POLLIN, 0};
        // The timeout starts anew with each byte, so it limits the silence and not the whole read:
        // a slow reply of 259 bytes may take far longer than timeoutMs. An error from poll ends
        // the read too.
        if (poll(&p, 1, timeoutMs) <= 0)
            break;
        char c = 0;
        // One byte at a time, so that whatever follows stopAt stays in the descriptor for the next
        // call. End of file, as when the child has exited, ends the read at once with what came so
        // far.
        if (read(fd, &c, 1) != 1)
            break;
        got.push_back(c);
        if (stopAt != '\0' && c == stopAt)
            break;
    }
    return got;
}

// Runs the simulator as a child process with its output on two pipes and a runtime directory of
// the test's choosing. If spawning fails, pid_ stays -1, the reads come back empty and Wait gives
// -1. A child that Wait has not collected is killed by the destructor, so a failed assertion
// leaves none running.
class SimProcess {
public:
    SimProcess(const std::string& runtimeDir, std::vector<std::string> args)
    {
        int out[2], err[2];
        // Close-on-exec keeps these descriptors out of this child and of any started later. The
        // copies that dup2 makes at 1 and 2 do not have the flag and survive the exec.
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);

        args.insert(args.begin(), TAVLIK_SIM_BINARY);
        // The pointers lead into the strings of args, so they are taken after the insert above,
        // which may move the strings.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtimeDir};
        // The inherited value is left out, so the child sees one XDG_RUNTIME_DIR, the test's, and
        // does not register among the user's real devices. rfind from position 0 is a test for the
        // prefix.
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0)
                env.emplace_back(*e);
        // Taken once env is complete, for the same reason as argv: growth would move the strings.
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's write ends closed, the child's exit shows as end of file. Held open,
        // they would make each read wait out its timeout.
        close(out[1]);
        close(err[1]);
        stdout_ = out[0];
        stderr_ = err[0];
    }
    ~SimProcess()
    {
        // The test also keeps -1 away from kill, where it would mean every process the user may
        // signal. The waitpid collects the killed child, so no zombie is left.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(stdout_);
        close(stderr_);
    }

    std::string FirstLine()
    {
        // Allows five seconds for the start. An empty line means that the simulator ended, or
        // stayed silent, without naming a terminal.
        std::string line = ReadSome(stdout_, 4096, 5000, '\n');
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        return line;
    }
    // Ends after 100 ms of silence or at end of file. The text is consumed, so a test that
    // searches it more than once keeps the result.
    std::string Errors() { return ReadSome(stderr_, 65536, 100); }

    // Sends the signal (if any) and waits up to five seconds for the exit status.
    int Wait(int signal = 0)
    {
        if (pid_ <= 0)
            return -1;
        if (signal != 0)
            kill(pid_, signal);
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // Once collected, the number may be given to another process, which the destructor
                // must not kill. A second Wait therefore returns -1.
                pid_ = -1;
                // Death by a signal is reported the way a shell does it: an unhandled SIGTERM (15)
                // gives 143 and cannot pass for a clean exit with 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(10'000);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
};

// Plays the host program at the other end of the pseudo-terminal. The line settings made here are
// what the simulator paces by, so each speed needs its own Host.
class Host {
public:
    Host(const std::string& path, speed_t speed)
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // run.
        fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        if (fd_ < 0 || tcgetattr(fd_, &t) != 0)
            return;
        cfmakeraw(&t);
        // Has to follow cfmakeraw, which clears PARENB and sets eight data bits. With the start
        // bit, parity and two stop bits a character is 12 bits long.
        t.c_cflag |= PARENB | CSTOPB | CLOCAL | CREAD;
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
        tcsetattr(fd_, TCSANOW, &t);
    }
    ~Host()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool IsOpen() const { return fd_ >= 0; }

    // A failed or partial write gives an empty reply and a missing answer a short one, so
    // comparing with the expected bytes catches both.
    Bytes Exchange(const Bytes& request, std::size_t replySize)
    {
        if (write(fd_, request.data(), request.size()) != ssize_t(request.size()))
            return {};
        const std::string reply = ReadSome(fd_, replySize, 1000);
        return Bytes(reply.begin(), reply.end());
    }

private:
    int fd_ = -1;
};

std::string LinkTarget(const std::string& path)
{
    char buffer[512];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    // readlink does not terminate the string, so its length comes from n. A missing path, or one
    // that is no link, gives an empty string.
    return n < 0 ? "" : std::string(buffer, std::size_t(n));
}

Bytes WithChecksum(Bytes data)
{
    unsigned sum = 0;
    for (std::uint8_t b : data)
        sum += b;
    // The negated sum makes block and checksum add up to 0 modulo 256: the values 0 to 255 add up
    // to 0x7F80, so their checksum is 0x80.
    data.push_back(std::uint8_t(-sum));
    return data;
}

TEST(TavlikSim, AnswersOnItsPseudoTerminalAndCleansUpOnSigterm)
{
    TempDir runtime;
    const std::string extraLink = runtime / "board";
    SimProcess sim(runtime.Path(), {"--link", extraLink});
    const std::string pty = sim.FirstLine();
    ASSERT_EQ(pty.rfind("/dev/pts/", 0), 0u) << pty << sim.Errors();

    const std::string known = runtime / "tavlik/sim0";
    EXPECT_EQ(LinkTarget(known), pty);
    EXPECT_EQ(LinkTarget(extraLink), pty);

    {
        Host host(known, B9600);
        ASSERT_TRUE(host.IsOpen());
        EXPECT_EQ(host.Exchange({'V'}, 2), (Bytes{1, 2}));
        EXPECT_EQ(host.Exchange({'v'}, 2), (Bytes{3, 4}));
    }
    // A host that closed the line and comes back finds the device still there, with
    // nothing to start on its erased flash.
    Host again(pty, B9600);
    EXPECT_EQ(again.Exchange({'S'}, 2), (Bytes{'S', '-'}));

    EXPECT_EQ(sim.Wait(SIGTERM), 0);
    // lstat looks at the link itself. stat would fail on a link left dangling as well, and the
    // test would pass without any cleaning up.
    struct stat st {};
    EXPECT_NE(lstat(known.c_str(), &st), 0);
    EXPECT_NE(lstat(extraLink.c_str(), &st), 0);
}

TEST(TavlikSim, PacesRepliesAtTheRateTheHostSet)
{
    TempDir runtime;
    SimProcess sim(runtime.Path(), {});
    const std::string pty = sim.FirstLine();
    ASSERT_FALSE(pty.empty()) << sim.Errors();

    struct Case {
        speed_t Speed;
        double MinMs, MaxMs; // 259 reply bytes of 11 or 12 bits
    };
    // At 9600 baud 259 characters take 324 ms with 12 bits but 297 ms with 11, so the 320 ms
    // minimum holds the simulator to the second stop bit. At 115200 they take 27 or 24.7 ms, both
    // above 24. The upper limits leave room for a busy machine.
    for (const Case c : {Case{B9600, 320, 1000}, Case{B115200, 24, 200}}) {
        Host host(pty, c.Speed);
        const auto start = Clock::now();
        const Bytes reply = host.Exchange({'R'}, 259);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        EXPECT_EQ(reply.size(), 259u);
        EXPECT_GE(ms, c.MinMs);
        EXPECT_LE(ms, c.MaxMs);
    }
    EXPECT_EQ(sim.Wait(SIGINT), 0);
}

TEST(TavlikSim, TakesTheHostsBytesAtTheLineRate)
{
    TempDir runtime;
    SimProcess sim(runtime.Path(), {});
    const std::string pty = sim.FirstLine();
    ASSERT_FALSE(pty.empty()) << sim.Errors();

    // A whole buffer load handed over at once: 258 characters of 12 bits at 9600 are
    // 322 ms on a real line before the device has the request, and the reply follows.
    Host host(pty, B9600);
    Bytes load{'W'};
    const Bytes block = WithChecksum(Bytes(256, 0x33));
    load.insert(load.end(), block.begin(), block.end());
    const auto start = Clock::now();
    EXPECT_EQ(host.Exchange(load, 2), (Bytes{'W', '+'}));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // The two reply characters add 1.25 ms each.
    EXPECT_GE(ms, 322 + 2.5);
    EXPECT_LE(ms, 2000);
    EXPECT_EQ(sim.Wait(SIGTERM), 0);
}

TEST(TavlikSim, StateFileKeepsFlashAcrossRunsAndDamageIsRefused)
{
    TempDir runtime;
    const std::string state = runtime / "board.state";
    Bytes page;
    // Descending, so each byte value comes once, and neither erased flash nor a shifted page can
    // match.
    for (int i = 0; i < 256; ++i)
        page.push_back(std::uint8_t(255 - i));
    {
        SimProcess sim(runtime.Path(), {"--state", state, "--instant"});
        Host host(sim.FirstLine(), B115200);
        Bytes load{'W'};
        const Bytes block = WithChecksum(page);
        load.insert(load.end(), block.begin(), block.end());
        ASSERT_EQ(host.Exchange(load, 2), (Bytes{'W', '+'}));
        // 'W' filled the page buffer; this programs it into flash page 7, which the next run reads
        // back.
        ASSERT_EQ(host.Exchange({'P', 7}, 2), (Bytes{'P', '+'}));
        EXPECT_EQ(sim.Wait(SIGTERM), 0);
    }
    {
        SimProcess sim(runtime.Path(), {"--state", state, "--instant"});
        Host host(sim.FirstLine(), B115200);
        // The reply to 'M' is the page, its checksum, the letter and the status: 256 + 1 + 2 = 259
        // bytes.
        Bytes expected = WithChecksum(page);
        expected.push_back('M');
        expected.push_back('+');
        EXPECT_EQ(host.Exchange({'M', 7}, 259), expected);
        EXPECT_EQ(sim.Wait(SIGTERM), 0);
    }
    {
        // Opened for reading and writing, so the file is not truncated and keeps its size. Offset
        // 100 is past the 20 header bytes, in flash page 0, which this test did not program. The
        // scope closes the stream before the simulator starts.
        std::fstream f(state, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(100);
        f.put('\x5A');
    }
    SimProcess sim(runtime.Path(), {"--state", state});
    EXPECT_EQ(sim.FirstLine(), "");
    // No signal is sent: the simulator has to give up by itself.
    EXPECT_EQ(sim.Wait(), 1);
    const std::string errors = sim.Errors();
    EXPECT_NE(errors.find(state), std::string::npos) << errors;
    EXPECT_NE(errors.find("damaged"), std::string::npos) << errors;
}

TEST(TavlikSim, ASecondSimulatorDoesNotTakeOverTheFirstOnesLink)
{
    TempDir runtime;
    const std::string link = runtime / "board";
    SimProcess first(runtime.Path(), {"--link", link});
    // Waiting for this line makes sure the first simulator is up before the second starts;
    // otherwise either could get the link.
    const std::string pty = first.FirstLine();
    ASSERT_FALSE(pty.empty()) << first.Errors();

    SimProcess second(runtime.Path(), {"--link", link});
    EXPECT_EQ(second.Wait(), 1);
    const std::string errors = second.Errors();
    EXPECT_NE(errors.find(link + ": already leads to " + pty), std::string::npos) << errors;
    EXPECT_EQ(LinkTarget(link), pty);
    struct stat st {};
    EXPECT_NE(lstat((runtime / "tavlik/sim1").c_str(), &st), 0) << "the second one cleaned up";
    EXPECT_EQ(first.Wait(SIGTERM), 0);
}

TEST(TavlikSim, AStateThatIsNoRegularFileIsRefusedAtOnce)
{
    TempDir runtime;
    const std::string fifo = runtime / "state";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    SimProcess sim(runtime.Path(), {"--state", fifo});
    EXPECT_EQ(sim.Wait(), 1); // within five seconds: no waiting for a writer
    EXPECT_NE(sim.Errors().find(fifo + ": not a regular file"), std::string::npos);
}

TEST(TavlikSim, AnOpenRegistrationFolderIsNotUsed)
{
    TempDir runtime;
    const std::string folder = runtime / "tavlik";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The mode given to mkdir is cut by the umask, chmod sets it exactly.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    SimProcess sim(runtime.Path(), {});
    EXPECT_FALSE(sim.FirstLine().empty()); // it still serves its pseudo-terminal
    const std::string errors = sim.Errors();
    EXPECT_NE(errors.find("not listed among the serial ports: " + folder + " has mode 0777"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("`chmod 700 " + folder + "`"), std::string::npos) << errors;
    struct stat st {};
    EXPECT_NE(lstat((folder + "/sim0").c_str(), &st), 0);
    EXPECT_EQ(sim.Wait(SIGTERM), 0);
}

TEST(TavlikSim, BadOptionGivesUsageAndStatus2)
{
    TempDir runtime;
    SimProcess sim(runtime.Path(), {"--drop-every", "none"});
    // Status 2 is for the command line, apart from the 1 that a refused state file or link gives.
    EXPECT_EQ(sim.Wait(), 2);
    const std::string errors = sim.Errors();
    EXPECT_NE(errors.find("--drop-every"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Usage: tavlik-sim"), std::string::npos) << errors;
    struct stat st {};
    EXPECT_NE(lstat((runtime / "tavlik").c_str(), &st), 0); // nothing set up
}

} // namespace
} // namespace tavlik::test
