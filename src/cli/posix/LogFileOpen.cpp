/*
 * Opens the log file for appending, creates it when absent, and returns an error text, or an empty
 * string on success.
 */
#include "cli/LogFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavlik::cli {

std::string LogFile::Open(const std::string& path)
{
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd_ < 0)
        return "cannot open the log file " + path + ": " + std::strerror(errno);
    return {};
}

} // namespace tavlik::cli
