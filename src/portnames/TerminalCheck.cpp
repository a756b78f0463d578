#include "portnames/TerminalCheck.h"

#include "portnames/AccountNames.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tavlik {
namespace {

// Linux device numbers: /dev/tty, /dev/console, /dev/ptmx and their kind; the
// virtual terminals below the on-board UARTs (ttyS0 is 4:64); pseudo-terminal slaves.
constexpr unsigned kTtyAuxMajor = 5;
constexpr unsigned kTtyMajor = 4;
constexpr unsigned kFirstUartMinor = 64;
constexpr unsigned kFirstPtyMajor = 136;
constexpr unsigned kLastPtyMajor = 143;

// The device number of this process's controlling terminal, 0 for none (field 7 of
// /proc/self/stat, after the command name in parentheses).
dev_t ControllingTerminal()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::string state;
    long parent = 0, group = 0, session = 0;
    unsigned long long terminal = 0;
    std::istringstream fields(text.substr(close + 1));
    fields >> state >> parent >> group >> session >> terminal;
    // tty_nr packs the numbers as the kernel's old encoding does.
    const unsigned major = unsigned((terminal >> 8) & 0xfff);
    const unsigned minor = unsigned((terminal & 0xff) | ((terminal >> 12) & 0xfff00));
    return terminal == 0 ? 0 : makedev(major, minor);
}

// One of the terminals this program's own input and output are on.
bool IsOwnStandardTerminal(dev_t device)
{
    for (int fd = 0; fd <= 2; ++fd) {
        struct stat st {};
        if (isatty(fd) && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device)
            return true;
    }
    return false;
}

SimulatorLinkRefusal NotASerialPort(const std::string& path, const std::string& what)
{
    return {EPERM, path + " is " + what + ", not a serial port, so it is not opened."};
}

} // namespace

std::optional<SimulatorLinkRefusal> TerminalRefused(const std::string& path, uid_t user)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return std::nullopt;
    const unsigned major = ::major(st.st_rdev);
    const unsigned minor = ::minor(st.st_rdev);
    if (major == kTtyAuxMajor && minor == 0)
        return NotASerialPort(path, "the controlling terminal");
    if (major == kTtyAuxMajor && minor == 1)
        return NotASerialPort(path, "the system console");
    if (major == kTtyAuxMajor)
        return NotASerialPort(path, "a terminal service of the system");
    if (major == kTtyMajor && minor < kFirstUartMinor)
        return NotASerialPort(path, "a virtual terminal");
    if (st.st_rdev == ControllingTerminal() || IsOwnStandardTerminal(st.st_rdev))
        return NotASerialPort(path, "the terminal this program runs in");
    if (major >= kFirstPtyMajor && major <= kLastPtyMajor && st.st_uid != user)
        return SimulatorLinkRefusal{EACCES, path + " is a pseudo-terminal of " + UserName(st.st_uid) +
                                                ", not yours, so it is not opened: nothing of yours goes to "
                                                "another user's terminal."};
    return std::nullopt;
}

std::optional<SimulatorLinkRefusal> PortPathRefused(const std::string& path, uid_t user)
{
    if (IsSimulatorLink(path))
        return SimulatorLinkRefused(path, user);
    return TerminalRefused(path, user);
}

} // namespace tavlik
