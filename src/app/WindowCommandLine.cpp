/*
 * Scans the arguments once from left to right and returns what the caller should do: print an
 * answer, print an error, or go on with an optional language. The first help, version or faulty
 * language option ends the scan, so in "--help --lang xx" the help wins and the language is never
 * looked at. The arguments themselves are not changed.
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
    "  -h, --help       show this text\n"
    "      --version    show the version\n"
    "      --lang LANG  the window's language for this run: ru (Russian, the default)\n"
    "                   or en (English); the profile's Language key, which the language\n"
    "                   entry at the end of the mode menu sets, chooses it for every run\n"
    "\n"
    "Qt's own options (-platform NAME, -style NAME, ...) are accepted as well.\n";

constexpr std::string_view kLangOption = "--lang";

} // namespace

WindowCommandLine ParseWindowCommandLine(int argc, char** argv)
{
    WindowCommandLine parsed;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            parsed.Answer = kWindowHelp;
            return parsed;
        }
        if (argument == "--version") {
            parsed.Answer = "tavlik " TAVLIK_VERSION "\n";
            return parsed;
        }
        std::string_view code;
        if (argument == kLangOption) {
            // Without this check a trailing --lang would read past the last argument.
            if (i + 1 >= argc) {
                parsed.Error = "tavlik: --lang wants a language: ru or en\n";
                return parsed;
            }
            // Advancing i consumes the value, so the loop does not examine it again as an option.
            code = argv[++i];
        } else if (argument.starts_with("--lang=")) {
            // Skips the name and the equals sign: for "--lang=en" that is 6 + 1 characters, which
            // leaves "en".
            code = argument.substr(kLangOption.size() + 1);
        } else {
            continue;
        }
        // A repeated option overwrites the earlier choice, so the last valid one counts.
        parsed.Language = LanguageOfCode(code);
        if (!parsed.Language) {
            parsed.Error = "tavlik: --lang " + std::string(code) + ": the languages are ru and en\n";
            return parsed;
        }
    }
    return parsed;
}

} // namespace tavlik
