#include "cli/DescriptorStream.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace tavlik::cli {

bool ReserveStandardDescriptors()
{
    // Windows gives a program without a console or redirection no standard handles;
    // NUL stands in for them, as /dev/null does elsewhere. Every stream is binary, so
    // that a line ends in a line feed as on every other system.
    bool stdoutClosed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) == -1) {
            if (fd == 1)
                stdoutClosed = true;
            const int placeholder = _open("NUL", _O_RDWR);
            if (placeholder >= 0 && placeholder != fd) {
                _dup2(placeholder, fd);
                _close(placeholder);
            }
        }
        _setmode(fd, _O_BINARY);
    }
    return stdoutClosed;
}

} // namespace tavlik::cli
