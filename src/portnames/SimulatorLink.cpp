/*
 * Decides whether a simulator's registration link may be opened, by looking at the file system
 * afresh on each call. IsSimulatorLink first tells such links from other paths, which are left to
 * other checks. SimulatorLinkRefused then goes from the folder to the lock to the terminal behind
 * the link, and returns the first objection with an errno value. Whether a simulator runs is
 * judged by its lock alone, not by the lock file being there.
 */
#include "portnames/SimulatorLink.h"

#include "portnames/AccountNames.h"
#include "portnames/SimulatorDirectoryCheck.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlik {
namespace {

constexpr const char* kStartAgain = "start tavlik-sim again (`tavlik-cli ports` lists the simulators that run).";

// "sim3" gives ".", "/sim3" gives "/" and "/run/x/sim3" gives "/run/x".
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// "sim" and a number of up to 18 digits, as the simulator names its links.
bool IsLinkName(const std::string& name)
{
    // The min keeps substr from throwing on a name shorter than three characters.
    const std::string digits = name.substr(std::min<std::size_t>(3, name.size()));
    return name.compare(0, 3, "sim") == 0 && !digits.empty() && digits.size() <= 18 &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::string LinkTarget(const std::string& path)
{
    char buffer[4096];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    // readlink adds no terminating zero, so the length has to come from n. A failure gives an
    // empty text.
    return n < 0 ? std::string() : std::string(buffer, std::size_t(n));
}

} // namespace

std::string SimulatorLockPath(const std::string& link)
{
    return link + ".lock";
}

bool SimulatorLockHeld(const std::string& lockPath)
{
    // O_NOFOLLOW refuses a link in the lock's place, and O_NONBLOCK keeps the open from waiting if
    // the path is a FIFO. A lock file that cannot be opened counts as not held.
    const int fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool held = false;
    // The lock is tested by trying to take it: success means that nobody held it, and it is given
    // back at once. Only EWOULDBLOCK proves a holder; other errors count as not held.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        flock(fd, LOCK_UN);
    else
        held = errno == EWOULDBLOCK;
    close(fd);
    return held;
}

bool IsSimulatorLink(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    struct stat link {};
    struct stat lock {};
    if (!IsLinkName(slash == std::string::npos ? path : path.substr(slash + 1)) || lstat(path.c_str(), &link) != 0 ||
        !S_ISLNK(link.st_mode))
        return false;
    // A link to a pseudo-terminal whose lock is gone is a registration all the same,
    // and no simulator holds it.
    return (lstat(SimulatorLockPath(path).c_str(), &lock) == 0 && S_ISREG(lock.st_mode)) ||
           LinkTarget(path).starts_with("/dev/pts/");
}

std::optional<SimulatorLinkRefusal> SimulatorLinkRefused(const std::string& path, uid_t user)
{
    if (!IsSimulatorLink(path))
        return std::nullopt;
    // The folder comes first because the later answers mean little where another user could swap
    // the link or the lock.
    if (const std::string problem = SimulatorDirectoryProblem(FolderOf(path), user); !problem.empty())
        return SimulatorLinkRefusal{EPERM, path + " is not opened: " + problem};
    if (!SimulatorLockHeld(SimulatorLockPath(path)))
        return SimulatorLinkRefusal{ENODEV, "no tavlik-sim runs behind " + path +
                                                " any more, and the terminal its link leads to may be another "
                                                "user's by now, so it is not opened; " +
                                                kStartAgain};
    const std::string target = LinkTarget(path);
    struct stat terminal {};
    // Unlike the lstat above, stat follows the link, so type and owner are those of the terminal.
    // A target that is gone ends here as well.
    if (stat(path.c_str(), &terminal) != 0 || !S_ISCHR(terminal.st_mode))
        return SimulatorLinkRefusal{ENODEV, path + " leads to " + target + ", which is not a terminal; " + kStartAgain};
    if (terminal.st_uid != user)
        return SimulatorLinkRefusal{EACCES, path + " leads to " + target + ", which belongs to " +
                                                UserName(terminal.st_uid) +
                                                ", not to you, so it is not opened: nothing of yours goes to "
                                                "another user's terminal."};
    return std::nullopt;
}

} // namespace tavlik
