#include "cli/LogFile.h"

#include "cli/CalendarTime.h"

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

void LogFile::Write(const std::string& port, const std::string& line)
{
    if (fd_ < 0 || error_ != 0)
        return;
    const std::string text = IsoTimestampNow() + " " + port + " " + line + "\n";
    const ssize_t written = ::write(fd_, text.data(), text.size());
    // A short write counts as a failure and is not continued, since a second write could land
    // behind another run's line.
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
    tm utc{};
    CalendarTimes(now.tv_sec, local, utc);
    return FormatIsoTimestamp(local, utc, int(now.tv_nsec / 1000000));
}

std::string FormatIsoTimestamp(const tm& local, const tm& utc, int millis)
{
    // The offset from the two calendars, not from strftime's %z, which gives a zone's
    // name on some systems. They differ by less than a day; a year's turn between them
    // shows as its day of the year.
    int days = local.tm_yday - utc.tm_yday;
    if (local.tm_year != utc.tm_year)
        days = local.tm_year > utc.tm_year ? 1 : -1;
    const int minutes = days * 1440 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
    const int away = minutes < 0 ? -minutes : minutes;
    char seconds[32];
    std::strftime(seconds, sizeof seconds, "%Y-%m-%dT%H:%M:%S", &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%s.%03d%c%02d:%02d", seconds, millis, minutes < 0 ? '-' : '+', away / 60,
                  away % 60);
    return stamp;
}

} // namespace tavlik::cli
