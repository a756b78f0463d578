#pragma once
// The window program's own options: --help and --version, answered before Qt starts so
// that they work without a display (the manual page is made from them), and --lang.

#include "ui/WindowLanguage.h"

#include <optional>
#include <string>

namespace tavlik {

struct WindowCommandLine {
    std::optional<std::string> Answer;      // print it and exit with status 0
    std::optional<std::string> Error;       // print it on stderr and exit with status 2
    std::optional<WindowLanguage> Language; // --lang: for this run, in place of the profile's
};

// Every argument it does not know is left to Qt.
WindowCommandLine ParseWindowCommandLine(int argc, char** argv);

} // namespace tavlik
