/*
 * Turns the argument list into RigOptions, or into a message with an exit code when there is
 * nothing to run. ParseRigOptions walks the arguments once and returns at the first one it can't
 * accept, so Options is filled only after the whole line has passed and a loader was named. Errors
 * go through Fail, which adds the usage text and exit code 2, while help ends with 0.
 */
#include "RigOptions.h"

#include <charconv>
#include <cstring>

namespace tavlik::avrsim {
namespace {

const char* const kUsage =
    "usage: tavlik-avrsim [--pace] [--frequency HZ] [--application FILE.hex]\n"
    "                     [--corrupt-on-usr1 ADDRESS] LOADER.elf|LOADER.hex\n"
    "Runs LOADER in a simulated ATmega644 that starts at the boot section (0xF800), with\n"
    "USART0 on a pseudo-terminal whose path is the first line of stdout; serves until\n"
    "SIGTERM or SIGINT. Bytes from the host reach the USART at the line rate and frame\n"
    "the firmware set. Test use only.\n"
    "  --pace                    run no faster than real time\n"
    "  --frequency HZ            the core's clock (default: the firmware build's F_CPU)\n"
    "  --application FILE.hex    load an application into flash before the start\n"
    "  --corrupt-on-usr1 ADDRESS invert this flash byte on every SIGUSR1 (0x... or decimal)\n";

std::optional<std::uint32_t> Number(const char* text)
{
    int base = 10;
    // from_chars takes no 0x prefix, so it is skipped here and only selects the base.
    if (std::strncmp(text, "0x", 2) == 0 || std::strncmp(text, "0X", 2) == 0) {
        text += 2;
        base = 16;
    }
    std::uint32_t value = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value, base);
    // The whole text must be digits: "0x1F" gives 31, while "12k" stops at the k, "0x" leaves
    // nothing to read and a value above 32 bits sets the error.
    if (error != std::errc() || stop != end || text == end)
        return std::nullopt;
    return value;
}

ParsedOptions Fail(const std::string& message)
{
    return {std::nullopt, "tavlik-avrsim: " + message + "\n" + kUsage, 2};
}

} // namespace

ParsedOptions ParseRigOptions(int argc, char** argv, std::uint32_t defaultFrequency)
{
    RigOptions options;
    options.Frequency = defaultFrequency;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "-h" || arg == "--help")
            return {std::nullopt, kUsage, 0};
        if (arg == "--pace") {
            options.Pace = true;
        } else if (arg == "--frequency" || arg == "--corrupt-on-usr1") {
            if (!hasValue)
                return Fail(arg + " needs a number");
            const auto value = Number(argv[++i]);
            // The index already stands on the value here, so argv[i] is the text that was refused.
            if (!value || (arg == "--frequency" && *value == 0))
                return Fail(std::string("not a valid number for ") + arg + ": " + argv[i]);
            if (arg == "--frequency")
                options.Frequency = *value;
            else if (*value > 0xFFFF)
                return Fail("the flash ends at 0xFFFF");
            else
                options.CorruptAddress = *value;
        } else if (arg == "--application") {
            if (!hasValue)
                return Fail("--application needs a file");
            options.Application = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return Fail("unknown option " + arg);
        } else if (options.Loader.empty()) {
            // An empty argument also lands here and leaves Loader empty, so it counts as no loader
            // at all.
            options.Loader = arg;
        } else {
            return Fail("one loader file only");
        }
    }
    if (options.Loader.empty())
        return Fail("no loader file given");
    return {options, "", 0};
}

} // namespace tavlik::avrsim
