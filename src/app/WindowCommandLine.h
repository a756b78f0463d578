#pragma once
// The window program's own options, --help and --version. They are answered before Qt
// starts, so that they work without a display (the manual page is made from them).

#include <optional>
#include <string>

namespace tavlik {

// The text to print before exiting with status 0, or nothing when the window should
// open; every other argument is left to Qt.
std::optional<std::string> WindowCommandLineAnswer(int argc, char** argv);

} // namespace tavlik
