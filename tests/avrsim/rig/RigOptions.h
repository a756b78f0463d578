#pragma once
// The command line of tavlik-avrsim.

#include <cstdint>
#include <optional>
#include <string>

namespace tavlik::avrsim {

struct RigOptions {
    std::string Loader;      // ELF or Intel HEX of the boot loader
    std::string Application; // optional Intel HEX put into the application section first
    std::uint32_t Frequency = 0;
    bool Pace = false;
    std::optional<std::uint32_t> CorruptAddress; // flash byte inverted on each SIGUSR1
};

struct ParsedOptions {
    std::optional<RigOptions> Options; // empty on an error or for --help
    std::string Message;               // the error, or the help text
    int ExitCode = 0;
};

ParsedOptions ParseRigOptions(int argc, char** argv, std::uint32_t defaultFrequency);

} // namespace tavlik::avrsim
