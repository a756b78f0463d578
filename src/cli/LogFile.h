#pragma once
// --log FILE: every line that stdout shows, appended with its time and port, so that a
// shift's work is on disk. One write per line on a descriptor opened for appending:
// several runs may share one file without tearing each other's lines.

#include <ctime>
#include <string>

namespace tavlik::cli {

class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Creates the file if needed. Empty on success, else why not.
    std::string Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    // "2026-12-22T10:15:30.123+01:00 PORT line".
    void Write(const std::string& port, const std::string& line);
    // The first write error (errno), 0 when none.
    int Error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

// The local time now in ISO 8601 with milliseconds and the offset from UTC.
std::string IsoTimestampNow();
// The same of a moment given as its local and UTC calendar times:
// "2026-12-22T10:15:30.123+01:00".
std::string FormatIsoTimestamp(const std::tm& local, const std::tm& utc, int millis);

} // namespace tavlik::cli
