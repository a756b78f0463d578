#include "image/SafeSave.h"

#include "image/SplitPath.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h> // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace tavlik {

namespace {

bool NamesAFolder(const PathParts& split)
{
    return split.Name.empty() || split.Name == "." || split.Name == "..";
}

// A new, empty file in folder, open for writing, that nobody else has opened; -1 with
// errno when none can be made. A short name of its own, so a long target name fits.
int MakeTemporary(const std::string& folder, std::string& tempPath)
{
    tempPath = folder + "/.tavlik-save-XXXXXX";
    return ::mkostemp(tempPath.data(), O_CLOEXEC);
}

// Read, not set: setting it even for a moment would race with files made elsewhere.
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

// The kind of what has the name: for a link, of what it leads to, so that a link to a
// device, a pipe or a folder (/dev/stdout, a /dev/serial/by-id name) counts as one; a
// dangling link stays a link. False with errno when nothing has the name.
bool KindAtName(const std::string& path, mode_t& kind)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return false;
    struct stat target;
    if (S_ISLNK(status.st_mode) && ::stat(path.c_str(), &target) == 0)
        status = target;
    kind = status.st_mode & S_IFMT;
    return true;
}

// Something that a save may replace: a file, or a link to one or to nothing. The link
// itself is replaced; what it leads to is never written.
bool MayStandAside(const std::string& path)
{
    mode_t kind;
    if (!KindAtName(path, kind))
        return errno == ENOENT; // gone meanwhile: the rename just makes it
    return S_ISREG(kind) || S_ISLNK(kind);
}

int MoveWithoutReplacing(const std::string& from, const std::string& to)
{
    const int error = RenameWithoutReplacing(from, to);
    // Older kernels and some network and FUSE file systems lack the flag.
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP)
        return LinkThenUnlink(from, to);
    return error;
}

// 0 when everything reached the disk, else the errno of the first step that failed.
int WriteAndSync(std::FILE* stream, const std::function<bool(std::FILE*)>& write)
{
    int error = 0;
    const auto step = [&error](bool ok) {
        if (!ok && error == 0)
            error = errno != 0 ? errno : EIO;
    };
    errno = 0;
    step(write(stream));
    step(std::fflush(stream) == 0);
    // On the disk before the name points at it; a file system without sync says EINVAL.
    step(::fsync(::fileno(stream)) == 0 || errno == EINVAL);
    step(std::fclose(stream) == 0);
    return error;
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // the new name survives a crash too; nothing to report if not
        ::close(fd);
    }
}

} // namespace

int RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int LinkThenUnlink(const std::string& from, const std::string& to)
{
    // link() never replaces what has the name, a link included.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

SaveOutcome SaveFileSafely(const std::string& path, const std::function<bool(std::FILE*)>& write,
                           const std::function<bool()>& mayReplace, int* failure)
{
    const auto failed = [failure](SaveOutcome outcome, int error) {
        if (failure != nullptr)
            *failure = error;
        return outcome;
    };
    const PathParts split = SplitPath(path);
    if (NamesAFolder(split))
        return failed(SaveOutcome::OpenFailed, EISDIR);
    std::string temp;
    const int fd = MakeTemporary(split.Folder, temp);
    if (fd < 0)
        return failed(SaveOutcome::OpenFailed, errno);
    ::fchmod(fd, 0666 & ~CurrentUmask());
    std::FILE* stream = ::fdopen(fd, "w");
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return failed(SaveOutcome::OpenFailed, error);
    }
    if (const int error = WriteAndSync(stream, write); error != 0) {
        ::unlink(temp.c_str());
        return failed(SaveOutcome::WriteFailed, error);
    }
    int error = MoveWithoutReplacing(temp, path);
    if (error == EEXIST) {
        if (!mayReplace()) {
            ::unlink(temp.c_str());
            return SaveOutcome::NameTaken;
        }
        // A device, a pipe or a folder under that name is no file to replace.
        error = MayStandAside(path) ? (::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno) : EEXIST;
    }
    if (error != 0) {
        ::unlink(temp.c_str());
        return failed(SaveOutcome::OpenFailed, error);
    }
    SyncFolder(split.Folder);
    return SaveOutcome::Saved;
}

std::string SavePathProblem(const std::string& path)
{
    const PathParts split = SplitPath(path);
    // A save replaces a link itself, so only the kind of its target matters.
    mode_t kind = 0;
    const bool exists = KindAtName(path, kind);
    if (NamesAFolder(split) || (exists && S_ISDIR(kind)))
        return std::strerror(EISDIR);
    if (exists && !S_ISREG(kind) && !S_ISLNK(kind))
        return "not a regular file";
    std::string temp;
    const int fd = MakeTemporary(split.Folder, temp);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    ::unlink(temp.c_str());
    const long nameMax = ::pathconf(split.Folder.c_str(), _PC_NAME_MAX);
    if ((nameMax > 0 && split.Name.size() > std::size_t(nameMax)) || path.size() >= PATH_MAX)
        return std::strerror(ENAMETOOLONG);
    return {};
}

} // namespace tavlik
