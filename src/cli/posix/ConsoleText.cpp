/*
 * Hands the arguments on byte for byte; the console needs no setup.
 */
#include "cli/ConsoleText.h"

namespace tavlik::cli {

std::vector<std::string> Utf8Arguments(int argc, char* argv[]) { return std::vector<std::string>(argv, argv + argc); }

void UseUtf8Console() {}

} // namespace tavlik::cli
