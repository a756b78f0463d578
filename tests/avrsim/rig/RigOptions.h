#pragma once
// The command line of tavlik-avrsim.

#include "ResetCause.h"
#include "SelfProgramming.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlik::avrsim {

struct RigOptions {
    std::string Loader;      // ELF or Intel HEX of the boot loader: the reset starts there
    std::string Application; // optional Intel HEX or ELF put into flash first
    std::string Mcu = "atmega644";
    std::uint32_t Frequency = 0;
    bool Pace = false;
    std::optional<std::uint32_t> CorruptAddress; // flash byte inverted on each SIGUSR1
    std::string ControlPath;                     // the control socket, when wanted
    ResetKind StartAfter = ResetKind::External;
    bool ResetOnOpen = false; // as a board whose DTR line resets it
    bool DeepReceiveBuffer = false; // simavr's 64-byte FIFO instead of the chip's two bytes
    bool HonourHostLine = false;    // the host's rate and frame count: another one is noise
    ChipSettings Chip;
    bool HighFuseGiven = false; // otherwise it follows the loader's start
};

struct ParsedOptions {
    std::optional<RigOptions> Options; // empty on an error or for --help
    std::string Message;               // the error, or the help text
    int ExitCode = 0;
};

ParsedOptions ParseRigOptions(int argc, char** argv, std::uint32_t defaultFrequency);

// A decimal or 0x... hexadecimal number.
std::optional<std::uint32_t> ParseRigNumber(std::string_view text);

} // namespace tavlik::avrsim
