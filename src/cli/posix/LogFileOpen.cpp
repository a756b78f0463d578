#include "cli/LogFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavlik::cli {

std::string LogFile::Open(const std::string& path)
{
    // Without O_NONBLOCK a named pipe that nobody reads holds the open for ever, out of
    // reach of the stop signals; the writes themselves may wait for a slow reader.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd_ < 0 && errno == ENXIO)
        return "cannot open the log file " + path + ": a named pipe that nobody reads";
    if (fd_ < 0)
        return "cannot open the log file " + path + ": " + std::strerror(errno);
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return "cannot open the log file " + path + ": " + std::strerror(errno);
    return {};
}

} // namespace tavlik::cli
