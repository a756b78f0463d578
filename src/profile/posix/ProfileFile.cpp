#include "profile/ProfileFile.h"

#include "profile/Profile.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlik {
namespace {

using State = Profile::State;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

constexpr const char* kTooLarge = "larger than 1 MiB";

// Why what stat describes is no profile to read; empty when it is one.
std::string WhyUnusable(const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return "a folder, not a file";
    if (S_ISFIFO(st.st_mode))
        return "a named pipe, not a file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "a device, not a file";
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    if (std::uint64_t(st.st_size) > kMaxProfileBytes)
        return kTooLarge;
    return {};
}

// A FIFO, a device or a directory is never opened (opening a serial
// device may reset a board); the open of what stat called a regular file does not
// block, and fstat confirms it is still that file.
} // namespace

State ReadProfileFile(const std::string& path, std::string& content, std::string& refusal)
{
    const auto refuse = [&refusal](std::string why) {
        refusal = std::move(why);
        return State::Unusable;
    };
    struct stat named {};
    if (stat(path.c_str(), &named) != 0)
        return errno == ENOENT ? State::Missing : refuse(std::strerror(errno));
    if (std::string why = WhyUnusable(named); !why.empty())
        return refuse(std::move(why));
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? State::Missing : refuse(std::strerror(errno));
    struct stat opened {};
    std::string why = fstat(fd, &opened) != 0 ? std::strerror(errno) : WhyUnusable(opened);
    if (why.empty() && !SameFile(named, opened))
        why = "replaced while it was read";
    char buffer[4096];
    while (why.empty()) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            break;
        if (n < 0)
            why = std::strerror(errno);
        else if (content.size() + std::size_t(n) > kMaxProfileBytes) // grew since fstat
            why = kTooLarge;
        else
            content.append(buffer, std::size_t(n));
    }
    close(fd);
    return why.empty() ? State::Read : refuse(std::move(why));
}

namespace {

bool WriteAll(int fd, const std::string& content)
{
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace

bool ReplaceProfileFile(const std::string& profilePath, const std::string& content)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target = profilePath;
    if (fs::is_symlink(target, ec)) {
        target = fs::weakly_canonical(target, ec);
        if (ec)
            return false;
    }
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    fs::create_directories(directory, ec);
    if (ec)
        return false;

    std::string tempName = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat old {};
    const mode_t mode = stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, content) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(tempName.c_str(), target.c_str()) == 0;
    if (!ok)
        unlink(tempName.c_str());
    return ok;
}

std::string DefaultProfilePath(const std::string& executableTitle)
{
    std::string directory;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        directory = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* user = getpwuid(getuid());
            home = user ? user->pw_dir : nullptr;
        }
        directory = std::string(home ? home : ".") + "/.config";
    }
    return directory + "/" + executableTitle + ".INI";
}

} // namespace tavlik
