/*
 * Turns the command line into a RigOptions value, or into a message and exit code when there is
 * nothing to run. One pass over argv takes each argument as a flag, as an option that consumes the
 * argument after it, or as the loader file. Numbers go through ParseRigNumber, while part and
 * reset names are looked up in their tables, so unknown ones are refused here. The first bad
 * argument ends the pass through Fail. File paths are stored without being opened.
 */
#include "RigOptions.h"

#include "LineRateInput.h"
#include "RigPart.h"

#include <charconv>
#include <cstring>

namespace tavlik::avrsim {
namespace {

// %PARTS% and %RESETS% are placeholders that Usage fills from the part and reset tables, so a new
// part or reset kind shows up here by itself. A new option needs its own entry here and a branch
// in ParseRigOptions.
const char* const kUsage =
    "usage: tavlik-avrsim [OPTIONS] LOADER.elf|LOADER.hex\n"
    "Runs LOADER in a simulated AVR that starts at the loader's first address, with USART0\n"
    "on a pseudo-terminal whose path is the first line of stdout; serves until SIGTERM or\n"
    "SIGINT. Bytes from the host reach the USART at the line rate and frame the firmware\n"
    "set, and cross its RX pin bit by bit; page erase, page write, lock-bit and EEPROM writes take the datasheet's time.\n"
    "Test use only.\n"
    "  --mcu NAME                the part (default atmega644): %PARTS%\n"
    "  --frequency HZ            the core's clock (default: the firmware build's F_CPU)\n"
    "  --pace                    run no faster than real time\n"
    "  --application FILE        load a program (Intel HEX or ELF) into flash before the loader\n"
    "  --start-after KIND        the reset the chip starts from (default external): %RESETS%\n"
    "  --reset-on-open           an external reset whenever a host opens the terminal, as\n"
    "                            the DTR line of a board's USB serial adapter does\n"
    "  --deep-receive-buffer     hold the line while simavr's 64-byte receive FIFO is full,\n"
    "                            instead of the chip's two bytes and shift register, where\n"
    "                            a byte the firmware reads too late is lost (DOR0)\n"
    "  --host-line               the rate and stop bits the host set on its terminal count\n"
    "                            (two stop bits: 8E2, one: 8N1): a byte at another rate or\n"
    "                            frame is sampled from the RX pin at the USART's, and what\n"
    "                            the USART sends does not reach such a host. Without it\n"
    "                            every byte comes at the USART's own rate and frame\n"
    "  --fuses LOW,HIGH,EXTENDED fuse bytes that the loader reads (default FF, a high fuse\n"
    "                            whose boot section starts at the loader, FF)\n"
    "  --lock BYTE               the lock byte (default FF); lock-bit writes program it, and\n"
    "                            SPM cannot write a section its boot lock bits protect\n"
    "  --ignore-lock-writes      leave the lock byte as it is on a lock-bit write\n"
    "  --worn-byte ADDRESS       bit 0 of this flash byte no longer erases\n"
    "  --corrupt-on-usr1 ADDRESS invert this flash byte on every SIGUSR1\n"
    "  --control PATH            listen on this Unix socket for requests, one a line:\n"
    "                              reset KIND            reset the core (MCUSR keeps its flags)\n"
    "                              line-error N KIND     the host's byte N (from 0) arrives with\n"
    "                                                    an error: framing, parity or overrun\n"
    "                              received              how many bytes the host has sent\n"
    "                              overruns              how many bytes the receiver lost\n"
    "                              burst N               the core waits for the host's next N bytes\n"
    "                              quiet MS              answers once the line was quiet MS ms\n"
    "                              flash ADDRESS COUNT   flash bytes, in hexadecimal\n"
    "                              lock [BYTE]           the lock byte, or set it\n"
    "                              violations            how many forbidden EEPROM/SPM overlaps\n"
    "                              output-character-cycles   simavr's cycles per sent character\n"
    "Numbers are decimal or 0x... hexadecimal.\n";

std::string Usage()
{
    std::string usage = kUsage;
    // The counts 7 and 8 are the placeholders' lengths and must change with them. If a placeholder
    // were gone from the text, find would return npos and replace would throw std::out_of_range.
    usage.replace(usage.find("%PARTS%"), 7, RigPartNames());
    usage.replace(usage.find("%RESETS%"), 8, ResetKindNames());
    return usage;
}

ParsedOptions Fail(const std::string& message)
{
    return {std::nullopt, "tavlik-avrsim: " + message + "\n" + Usage(), 2};
}

} // namespace

// The whole text must be one number that fits 32 bits: 0x1F gives 31 and 010 is decimal 10, while
// 12k, -1 and 0x100000000 give nullopt.
std::optional<std::uint32_t> ParseRigNumber(std::string_view text)
{
    int base = 10;
    // from_chars takes no 0x prefix even in base 16, so it is cut off first. A bare 0x is too
    // short for this branch and fails below, since the decimal parse stops at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars reports no error when it stops at a character that is not a digit, so a stop
    // before the end means trailing text.
    if (error != std::errc() || stop != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// A repeated option overrides its earlier value, but a second loader file is an error. Help is
// returned as soon as it is met, so a bad argument before it still wins.
ParsedOptions ParseRigOptions(int argc, char** argv, std::uint32_t defaultFrequency)
{
    RigOptions options;
    options.Frequency = defaultFrequency;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // Gives nullopt for a number above 255 too, so 0x1FF is refused rather than cut to 0xFF by
        // the cast.
        const auto byteValue = [&](std::string_view text) -> std::optional<std::uint8_t> {
            const auto value = ParseRigNumber(text);
            if (!value || *value > 0xFF)
                return std::nullopt;
            return std::uint8_t(*value);
        };
        if (arg == "-h" || arg == "--help")
            return {std::nullopt, Usage(), 0};
        if (arg == "--pace") {
            options.Pace = true;
        } else if (arg == "--ignore-lock-writes") {
            options.Chip.IgnoreLockWrites = true;
        } else if (arg == "--reset-on-open") {
            options.ResetOnOpen = true;
        } else if (arg == "--deep-receive-buffer") {
            options.DeepReceiveBuffer = true;
        } else if (arg == "--host-line") {
            options.HonourHostLine = true;
        } else if (!arg.empty() && arg[0] == '-' && !hasValue) {
            // Past this branch an argument with a leading dash has a successor, so the branches
            // below may read argv[++i] unchecked. Flags without a value are matched above it
            // because they may stand last. The message is worded both ways because an unknown long
            // option is not told apart here from a known one that lacks its value.
            return Fail(arg.rfind("--", 0) == 0 ? arg + " needs a value or is unknown" : "unknown option " + arg);
        } else if (arg == "--frequency" || arg == "--corrupt-on-usr1" || arg == "--worn-byte") {
            const auto value = ParseRigNumber(argv[++i]);
            // Zero is a valid flash address but no clock rate.
            if (!value || (arg == "--frequency" && *value == 0))
                return Fail(std::string("not a valid number for ") + arg + ": " + argv[i]);
            if (arg == "--frequency")
                options.Frequency = *value;
            else if (arg == "--worn-byte")
                options.Chip.WornByte = *value;
            else
                options.CorruptAddress = *value;
        } else if (arg == "--fuses") {
            const std::string text = argv[++i];
            const std::size_t first = text.find(',');
            // With no comma at all, second is npos too. For 0xE2,0xD8,0xFD first is 4 and second
            // is 9, so the high fuse is the 4 characters from position 5.
            const std::size_t second = first == std::string::npos ? first : text.find(',', first + 1);
            const auto low = byteValue(text.substr(0, first));
            const auto high = first == std::string::npos ? std::nullopt : byteValue(text.substr(first + 1, second - first - 1));
            // Takes all the rest, so a fourth value leaves a comma in the text and ParseRigNumber
            // refuses it.
            const auto extended = second == std::string::npos ? std::nullopt : byteValue(text.substr(second + 1));
            if (!low || !high || !extended)
                return Fail("--fuses takes three bytes, LOW,HIGH,EXTENDED: " + text);
            options.Chip.LowFuse = *low;
            options.Chip.HighFuse = *high;
            options.Chip.ExtendedFuse = *extended;
            options.HighFuseGiven = true;
        } else if (arg == "--lock") {
            const auto lock = byteValue(argv[++i]);
            if (!lock)
                return Fail(std::string("not a byte for --lock: ") + argv[i]);
            options.Chip.Lock = *lock;
        } else if (arg == "--mcu") {
            options.Mcu = argv[++i];
            if (FindRigPart(options.Mcu) == nullptr)
                return Fail("no such part: " + options.Mcu + " (the rig runs " + RigPartNames() + ")");
        } else if (arg == "--start-after") {
            const auto kind = ResetKindNamed(argv[++i]);
            if (!kind)
                return Fail(std::string("no such reset: ") + argv[i] + " (" + ResetKindNames() + ")");
            options.StartAfter = *kind;
        } else if (arg == "--application") {
            options.Application = argv[++i];
        } else if (arg == "--control") {
            options.ControlPath = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            // Reached by an unknown option with an argument after it; as the last argument it has
            // already failed above.
            return Fail("unknown option " + arg);
        } else if (options.Loader.empty()) {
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
