#include "sim/SimulatorRegistration.h"

#include "portnames/SimulatorDirectoryCheck.h"
#include "portnames/SimulatorLink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlik::sim {
namespace {

// More simulators than anyone runs; bounds the search.
constexpr int kMaxSimulators = 1000;

std::string Describe(const std::string& path, const char* what)
{
    return path + ": " + what + ": " + std::strerror(errno);
}

std::string LinkTarget(const std::string& path)
{
    // readlink adds no terminating zero, so the string is built from the returned length. A path
    // that is no link gives an empty string.
    char buffer[4096];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, std::size_t(n));
}

// The lock beside link, taken: its descriptor; kLockHeld when another process holds it;
// -1 with error when it cannot be opened.
constexpr int kLockHeld = -2;
int TakeLock(const std::string& link, std::string& error)
{
    const std::string lock = SimulatorLockPath(link);
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = Describe(lock, "cannot open the lock");
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return kLockHeld;
    }
    return fd;
}

} // namespace

SimulatorRegistration::~SimulatorRegistration()
{
    Release();
}

bool SimulatorRegistration::AddLink(const std::string& path, std::string& error)
{
    // Its lock beside it, held for the run like the known link's: hosts take a link
    // named like a registration only while a simulator holds its lock.
    const int fd = TakeLock(path, error);
    if (fd == -1)
        return false;
    if (fd == kLockHeld) {
        // Another simulator's link: the link's own check names where it leads.
        if (PlaceLink(path, false, error)) {
            unlink(path.c_str());
            links_.pop_back();
            error = path + ": its lock " + SimulatorLockPath(path) + " is held by another tavlik-sim; stop that one";
        }
        return false;
    }
    if (!PlaceLink(path, false, error)) {
        close(fd);
        return false;
    }
    linkLocks_.push_back(fd);
    return true;
}

bool SimulatorRegistration::PlaceLink(const std::string& path, bool replaceLive, std::string& error)
{
    struct stat st {};
    // lstat looks at the link itself, while the stat below follows it and succeeds only if the
    // target still exists.
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = path + ": exists and is not a symbolic link; left alone";
            return false;
        }
        // A link to a terminal that is still there is another simulator's, or in use.
        struct stat target {};
        if (!replaceLive && stat(path.c_str(), &target) == 0) {
            error = path + ": already leads to " + LinkTarget(path) +
                    ", which is in use (another tavlik-sim?); stop that one, or remove the link if nothing uses it";
            return false;
        }
        // ENOENT means that the link vanished in the meantime, which is as good as removing it.
        if (unlink(path.c_str()) != 0 && errno != ENOENT) {
            error = Describe(path, "cannot replace the old link");
            return false;
        }
    }
    if (symlink(target_.c_str(), path.c_str()) != 0) {
        error = Describe(path, "cannot make the link");
        return false;
    }
    links_.push_back(path);
    return true;
}

bool SimulatorRegistration::RegisterIn(const std::string& directory, std::string& error)
{
    if (mkdir(directory.c_str(), 0700) == 0) {
        chmod(directory.c_str(), 0700); // whatever the umask took away
    } else if (errno != EEXIST) {
        error = Describe(directory, "cannot create the directory");
        return false;
    }
    const std::string problem = SimulatorDirectoryProblem(directory);
    if (!problem.empty()) {
        error = problem;
        return false;
    }
    std::string linkError;
    for (int n = 0; n < kMaxSimulators; ++n) {
        const std::string base = directory + "/sim" + std::to_string(n);
        const int fd = TakeLock(base, error);
        if (fd == -1)
            return false;
        if (fd == kLockHeld)
            continue; // another simulator has this number
        // The number is ours; whatever link is left from an earlier run is stale.
        if (PlaceLink(base, true, linkError)) {
            lockFd_ = fd;
            knownLink_ = base;
            return true;
        }
        close(fd); // something that is no link sits there: try the next number
    }
    error = linkError.empty() ? directory + ": no free simulator number" : linkError;
    return false;
}

void SimulatorRegistration::Release()
{
    for (const std::string& link : links_)
        if (LinkTarget(link) == target_)
            unlink(link.c_str());
    links_.clear();
    knownLink_.clear();
    for (const int fd : linkLocks_)
        close(fd);
    linkLocks_.clear();
    if (lockFd_ >= 0) {
        close(lockFd_);
        lockFd_ = -1;
    }
}

} // namespace tavlik::sim
