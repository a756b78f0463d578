#include "image/FileToRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlik {

std::FILE* OpenToRead(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode))
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* stream = ::fdopen(fd, "r");
    if (stream == nullptr)
        ::close(fd);
    return stream;
}

LockedStream::LockedStream(std::FILE* stream) : stream_(stream) { flockfile(stream_); }
LockedStream::~LockedStream() { funlockfile(stream_); }
int LockedStream::Get() { return getc_unlocked(stream_); }
void LockedStream::Unget(int c) { std::ungetc(c, stream_); }

} // namespace tavlik
