// Only serial ports are opened: the controlling terminal, consoles, virtual terminals
// and another user's pseudo-terminal are refused with one line, before anything is
// written to them.

#include "line/Clock.h"
#include "portnames/OpenFailureReason.h"
#include "portnames/TerminalCheck.h"
#include "rs232/DeviceFactory.h"
#include "support/Pty.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavlik::test {
namespace {

std::string Refusal(const std::string& path, uid_t user)
{
    const std::optional<SimulatorLinkRefusal> refusal = PortPathRefused(path, user);
    return refusal ? refusal->Reason : std::string();
}

TEST(TerminalCheck, TerminalsThatAreNoSerialPortAreRefusedWithOneLine)
{
    struct Case {
        const char* Path;
        const char* Said;
    };
    const Case cases[] = {
        {"/dev/tty", "/dev/tty is the controlling terminal, not a serial port, so it is not opened."},
        {"/dev/console", "/dev/console is the system console, not a serial port, so it is not opened."},
        {"/dev/tty0", "/dev/tty0 is a virtual terminal, not a serial port, so it is not opened."},
        {"/dev/tty1", "/dev/tty1 is a virtual terminal, not a serial port, so it is not opened."},
        {"/dev/ptmx", "/dev/ptmx is a terminal service of the system, not a serial port, so it is not opened."},
    };
    SystemClock clock;
    StandardDeviceFactory factory(clock, nullptr);
    int tried = 0;
    for (const Case& c : cases) {
        struct stat st {};
        if (stat(c.Path, &st) != 0)
            continue; // not on this machine
        ++tried;
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(Refusal(c.Path, geteuid()), c.Said);
        int error = 0;
        EXPECT_FALSE(factory.Open(c.Path, error));
        EXPECT_EQ(error, EPERM);
        EXPECT_EQ(OpenFailureReason(c.Path, error), "\nSystem: " + std::string(std::strerror(EPERM)) + " (errno " +
                                                        std::to_string(EPERM) + "): " + c.Said);
    }
    ASSERT_GT(tried, 0) << "no terminal device to try";
    // A serial port and a user's own pseudo-terminal pass.
    Pty own;
    ASSERT_FALSE(own.SlavePath().empty());
    EXPECT_EQ(Refusal(own.SlavePath(), geteuid()), "");
    EXPECT_EQ(Refusal("/dev/null", geteuid()), "") << "no terminal: the open refuses it as no serial device";
}

TEST(TerminalCheck, AnotherUsersPseudoTerminalIsRefusedAndGetsNothing)
{
    Pty pty;
    ASSERT_FALSE(pty.SlavePath().empty());
    // As root, the terminal is given to another user; otherwise the test's own
    // terminal is checked as another user would open it.
    uid_t opener = geteuid() + 4242;
    if (geteuid() == 0) {
        ASSERT_EQ(chown(pty.SlavePath().c_str(), 4242, gid_t(-1)), 0);
        opener = 0;
    }
    const std::optional<SimulatorLinkRefusal> refusal = PortPathRefused(pty.SlavePath(), opener);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->Error, EACCES);
    EXPECT_NE(refusal->Reason.find(pty.SlavePath() + " is a pseudo-terminal of "), std::string::npos) << refusal->Reason;
    EXPECT_NE(refusal->Reason.find(", not yours, so it is not opened"), std::string::npos) << refusal->Reason;

    if (geteuid() == 0) {
        SystemClock clock;
        StandardDeviceFactory factory(clock, nullptr);
        int error = 0;
        EXPECT_FALSE(factory.Open(pty.SlavePath(), error));
        EXPECT_EQ(error, EACCES);
        EXPECT_TRUE(pty.Receive(0).empty());
    }
}

// The terminal a program runs in, under its own name (/dev/pts/N), is refused like
// /dev/tty: in a child that has it as its controlling terminal.
TEST(TerminalCheck, TheControllingTerminalUnderItsOwnNameIsRefused)
{
    Pty pty;
    ASSERT_FALSE(pty.SlavePath().empty());
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(result[0]);
        std::string said = "setup failed";
        if (setsid() >= 0) {
            const int fd = open(pty.SlavePath().c_str(), O_RDWR | O_CLOEXEC);
            if (fd >= 0 && ioctl(fd, TIOCSCTTY, 0) == 0)
                said = Refusal(pty.SlavePath(), geteuid());
        }
        const ssize_t written = write(result[1], said.data(), said.size());
        _exit(written == ssize_t(said.size()) ? 0 : 1);
    }
    close(result[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(result[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, std::size_t(n));
    close(result[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(said, pty.SlavePath() + " is the terminal this program runs in, not a serial port, so it is not opened.");
    // From here, where it is nobody's controlling terminal, it is a pty like any other.
    EXPECT_EQ(Refusal(pty.SlavePath(), geteuid()), "");
}

} // namespace
} // namespace tavlik::test
