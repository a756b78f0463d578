#include "cli/DescriptorStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tavlik::cli {

bool ReserveStandardDescriptors()
{
    bool stdoutClosed = false;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (fd == STDOUT_FILENO)
            stdoutClosed = true;
        // The lowest free number is fd itself, the lower ones being open by now.
        const int placeholder = ::open("/dev/null", O_RDWR);
        if (placeholder != fd && placeholder >= 0)
            ::close(placeholder);
    }
    return stdoutClosed;
}

} // namespace tavlik::cli
