#include "image/SaveSteps.h"

#include "image/SafeSave.h"
#include "image/SplitPath.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h> // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace tavlik {

namespace {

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

TemporaryFile MakeTemporary(const std::string& folder)
{
    TemporaryFile temp;
    temp.Path = folder + "/.tavlik-save-XXXXXX";
    const int fd = ::mkostemp(temp.Path.data(), O_CLOEXEC);
    if (fd < 0)
        return temp;
    ::fchmod(fd, 0666 & ~CurrentUmask());
    temp.Stream = ::fdopen(fd, "w");
    if (temp.Stream == nullptr) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.Path.c_str());
        errno = error;
    }
    return temp;
}

int SyncToDisk(std::FILE* stream)
{
    // A file system without sync says EINVAL: nothing more can be done there.
    return ::fsync(::fileno(stream)) == 0 || errno == EINVAL ? 0 : errno;
}

int MoveWithoutReplacing(const std::string& from, const std::string& to)
{
    const int error = RenameWithoutReplacing(from, to);
    // Older kernels and some network and FUSE file systems lack the flag.
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP)
        return LinkThenUnlink(from, to);
    return error;
}

int MoveReplacing(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void RemoveFile(const std::string& path)
{
    ::unlink(path.c_str());
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

NameHolder WhatHoldsName(const std::string& path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return errno == ENOENT ? NameHolder::Nothing : NameHolder::Unknown;
    struct stat target;
    if (S_ISLNK(status.st_mode) && ::stat(path.c_str(), &target) == 0)
        status = target;
    if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode))
        return NameHolder::File;
    return S_ISDIR(status.st_mode) ? NameHolder::Folder : NameHolder::Other;
}

bool NameTooLong(const PathParts& split, const std::string& path)
{
    const long nameMax = ::pathconf(split.Folder.c_str(), _PC_NAME_MAX);
    return (nameMax > 0 && split.Name.size() > std::size_t(nameMax)) || path.size() >= PATH_MAX;
}

} // namespace tavlik
