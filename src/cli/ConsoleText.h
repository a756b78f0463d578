#pragma once
// The command line's words and the console's text as UTF-8, the system's way.

#include <string>
#include <vector>

namespace tavlik::cli {

// The program's arguments in UTF-8 (POSIX: as given; Windows: from the wide command
// line, since argv holds them in the ANSI code page).
std::vector<std::string> Utf8Arguments(int argc, char* argv[]);

// Makes the console show UTF-8 as written (Windows' console assumes its OEM code page);
// nothing to do elsewhere.
void UseUtf8Console();

} // namespace tavlik::cli
