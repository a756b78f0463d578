#include "cli/LogFile.h"

#include "line/Utf8Path.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tavlik::cli {

std::string LogFile::Open(const std::string& path)
{
    // Binary: each line ends in a line feed, as on every other system.
    const std::wstring wide = Utf8Path(path).wstring();
    fd_ = ::_wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_APPEND | _O_NOINHERIT | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd_ < 0)
        return "cannot open the log file " + path + ": " + std::strerror(errno);
    return {};
}

} // namespace tavlik::cli
