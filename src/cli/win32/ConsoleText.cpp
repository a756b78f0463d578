/*
 * Reads the arguments from the wide command line, as argv need not be UTF-8, and switches console
 * output to UTF-8.
 */
#include "cli/ConsoleText.h"

#include "line/win32/WideText.h"

#include <windows.h>
#include <shellapi.h>

namespace tavlik::cli {

std::vector<std::string> Utf8Arguments(int argc, char* argv[])
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Without the wide list, argv is passed on as it came.
    if (wide == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Utf8FromWide(wide[i]));
    LocalFree(wide);
    return arguments;
}

void UseUtf8Console()
{
    SetConsoleOutputCP(CP_UTF8);
}

} // namespace tavlik::cli
