#include "cli/LogFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace tavlik::cli {

LogFile::~LogFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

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

void LogFile::Write(const std::string& port, const std::string& line)
{
    if (fd_ < 0 || error_ != 0)
        return;
    const std::string text = IsoTimestampNow() + " " + port + " " + line + "\n";
    const ssize_t written = ::write(fd_, text.data(), text.size());
    if (written < 0)
        error_ = errno;
    else if (std::size_t(written) != text.size())
        error_ = EIO;
}

std::string IsoTimestampNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char seconds[32];
    char offset[8];
    std::strftime(seconds, sizeof seconds, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(offset, sizeof offset, "%z", &local); // "+0100"
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%s.%03ld%.3s:%.2s", seconds, now.tv_nsec / 1000000, offset, offset + 3);
    return stamp;
}

} // namespace tavlik::cli
