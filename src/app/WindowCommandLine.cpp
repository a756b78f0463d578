/*
 * Compares each argument with the exact spellings of the program's own options and returns the
 * matching text, leaving the printing and the exit to the caller.
 */
#include "app/WindowCommandLine.h"

#include "version/TavlikVersion.h"

#include <string_view>

namespace tavlik {

namespace {

constexpr const char* kWindowHelp =
    "Usage: tavlik [OPTION]\n"
    "Opens the Tavlik window, which writes, verifies and reads back the program and the\n"
    "EEPROM of an AVR microcontroller through its resident serial bootloader, reads its\n"
    "fuse and lock bytes and starts its program. \"SetCom\" on the menu bar chooses the\n"
    "port and the line speed; the port name \"virtual\" is a built-in virtual device.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text\n"
    "      --version  show the version\n"
    "\n"
    "Qt's own options (-platform NAME, -style NAME, ...) are accepted as well.\n";

} // namespace

std::optional<std::string> WindowCommandLineAnswer(int argc, char** argv)
{
    // Starts at 1, past the program name. The first match decides: "--version --help" shows the
    // version.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help")
            return std::string(kWindowHelp);
        // TAVLIK_VERSION has to be a string literal, because it is joined with its neighbours at
        // compile time.
        if (argument == "--version")
            return std::string("tavlik " TAVLIK_VERSION "\n");
    }
    return std::nullopt;
}

} // namespace tavlik
