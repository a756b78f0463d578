#pragma once
// The system's own words for an error number that a device or a file call reported:
// errno on POSIX, GetLastError on Windows. One line, no trailing full stop.

#include <string>

namespace tavlik {

std::string SystemErrorText(int code);

} // namespace tavlik
