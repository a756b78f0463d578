/*
 * Turns the command line of tavlik-sim into a SimOptions and holds the matching help text.
 * ParseSimOptions walks the arguments with getopt_long; numbers and bytes pass through ParseNumber
 * or ParseByte, which check form and range, while the two paths are taken as written. OptionName
 * supplies the name used in error messages. getopt_long keeps its position in globals, so one
 * parse must finish before another begins.
 */
#include "sim/SimOptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <getopt.h>

namespace tavlik::sim {
namespace {

// Starting at 1000 keeps these ids clear of 'h', ':' and '?', which getopt_long returns as
// characters, and lets OptionName tell a long option's id in optopt from a short option.
enum OptionId {
    kLink = 1000, kState, kBaud, kInstant, kClassic, kVersion, kSilent, kTruncate, kDropEvery, kWrongCode,
    kWrongStatus, kBadChecksum, kCorruptByte, kStray, kStrayByte, kCompareMismatch, kBabble, kEepromDelay,
    kSlowEeprom,
};

constexpr int kMaxCount = 65536; // for counts: far beyond any reply

// Accepts the text only if strtol consumed all of it: an empty text fails at end != text, "12x" at
// *end. Base 0 lets the prefix choose the base, so "0x58" is 88 and "010" is 8. value is
// overwritten even when the result is false.
bool ParseNumber(const char* text, long low, long high, long& value)
{
    // strtol reports overflow through errno and does not clear it on success, so an older error
    // would make a good number fail.
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text, &end, 0);
    return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

// One character stands for itself ("X"); anything longer is a number ("88", "0x58").
bool ParseByte(const char* text, long low, std::uint8_t& byte)
{
    long value = 0;
    // The single character is tested first, so "8" gives 56, its character code; the number 8 has
    // to be written "0x8" or "010". The cast keeps characters above 127 positive where char is
    // signed.
    if (text[0] != '\0' && text[1] == '\0')
        value = static_cast<unsigned char>(text[0]);
    else if (!ParseNumber(text, 0, 255, value))
        return false;
    // With a low of 1 this refuses "0x0" but not "0", which is the character 48. byte is untouched
    // on failure.
    if (value < low)
        return false;
    byte = std::uint8_t(value);
    return true;
}

// The option as written, without its "=value"; call right after getopt_long.
std::string OptionName(const option* longOptions, int index, char** argv)
{
    // The index is set only once a long option has been accepted, and the table then gives its
    // full name: --trunc is reported as --truncate-after.
    if (index >= 0)
        return std::string("--") + longOptions[index].name;
    // In a group such as "-xh" optind has not yet moved past the word when 'x' is refused, so
    // argv[optind - 1] would name the wrong argument; optopt holds the letter itself.
    if (optopt > 0 && optopt < 256)
        return std::string("-") + char(optopt); // a short option
    const std::string written = argv[optind - 1];
    return written.substr(0, written.find('='));
}

} // namespace

// The text ends with a newline, so it is printed as it stands. Options, ranges and the 1000 ms of
// --slow-eeprom are spelled out by hand and must be changed together with the parser.
std::string SimUsage()
{
    return "Usage: tavlik-sim [--link PATH] [--state FILE] [--baud N] [--instant] [--classic] [FAULT OPTIONS]\n"
           "Puts the virtual device on a pseudo-terminal and prints its path as the first line.\n"
           "\n"
           "  --link PATH            also make a symbolic link PATH to the pseudo-terminal\n"
           "  --state FILE           load the device's memories from FILE, save them after each change\n"
           "  --baud N               pace replies at N bits/s (default: the rate the host sets)\n"
           "  --instant              no pacing: replies as soon as processed\n"
           "  --classic              only the twelve classic commands, without our loader's\n"
           "                         extended protocol (Link 2)\n"
           "  -h, --help             this text\n"
           "      --version          the version\n"
           "\n"
           "Fault options (BYTE is one character, X, or a number, 88 or 0x58):\n"
           "  --silent               answer nothing and carry nothing out\n"
           "  --truncate-after N     send only the first N bytes of each reply\n"
           "  --drop-every N         lose every Nth reply byte\n"
           "  --wrong-code BYTE      send BYTE in place of every code byte\n"
           "  --wrong-status BYTE    send BYTE in place of every status byte\n"
           "  --bad-checksum         send every data block with a wrong checksum\n"
           "  --corrupt-byte K       flip data byte K of every data block, checksum kept right\n"
           "  --stray N              send N stray bytes after every reply\n"
           "  --stray-byte BYTE      the value of the stray bytes (default ~)\n"
           "  --compare-mismatch     answer every compare with 'E' (data differ)\n"
           "  --babble               send bytes without end: a line that never goes quiet\n"
           "  --eeprom-delay MS      add MS milliseconds to every EEPROM block write\n"
           "  --slow-eeprom          add 1000 ms: the code byte of 'E' comes in the host's fourth read\n";
}

// Writes into options as it goes and resets nothing first, so the caller passes a fresh SimOptions
// and ignores it after a false result. A repeated option overrides the earlier one. Help and
// Version do not end the parse: an error later on the line still wins over them.
bool ParseSimOptions(int argc, char** argv, SimOptions& options, std::string& error)
{
    static const option longOptions[] = {
        {"link", required_argument, nullptr, kLink},
        {"state", required_argument, nullptr, kState},
        {"baud", required_argument, nullptr, kBaud},
        {"instant", no_argument, nullptr, kInstant},
        {"classic", no_argument, nullptr, kClassic},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, kVersion},
        {"silent", no_argument, nullptr, kSilent},
        {"truncate-after", required_argument, nullptr, kTruncate},
        {"drop-every", required_argument, nullptr, kDropEvery},
        {"wrong-code", required_argument, nullptr, kWrongCode},
        {"wrong-status", required_argument, nullptr, kWrongStatus},
        {"bad-checksum", no_argument, nullptr, kBadChecksum},
        {"corrupt-byte", required_argument, nullptr, kCorruptByte},
        {"stray", required_argument, nullptr, kStray},
        {"stray-byte", required_argument, nullptr, kStrayByte},
        {"compare-mismatch", no_argument, nullptr, kCompareMismatch},
        {"babble", no_argument, nullptr, kBabble},
        {"eeprom-delay", required_argument, nullptr, kEepromDelay},
        {"slow-eeprom", no_argument, nullptr, kSlowEeprom},
        {nullptr, 0, nullptr, 0},
    };
    emulator::DeviceFaults& faults = options.Faults;
    optind = 0; // full re-initialisation, so that the parser can run more than once
    opterr = 0;
    for (;;) {
        // Reset on each round, or a refused option would be reported under the name of the
        // previous long one.
        int index = -1;
        // The leading ':' makes a missing value come back as ':' instead of '?', which gives it a
        // message of its own.
        const int id = getopt_long(argc, argv, ":h", longOptions, &index);
        if (id == -1)
            break;
        const std::string name = OptionName(longOptions, index, argv);
        const char* value = optarg;
        long number = 0;
        // Returns false so that a case can report and leave in one statement. It reads value,
        // which is null for options without an argument, so only cases with a required argument
        // may call it.
        auto bad = [&](const char* expected) {
            error = "invalid value '" + std::string(value) + "' for " + name + ": " + expected;
            return false;
        };
        switch (id) {
        case 'h': options.Help = true; break;
        case kVersion: options.Version = true; break;
        case kLink: options.LinkPath = value; break;
        case kState: options.StateFile = value; break;
        case kBaud:
            if (!ParseNumber(value, 50, 4'000'000, number))
                return bad("a rate from 50 to 4000000");
            options.Baud = int(number);
            break;
        case kInstant: options.Pacing = false; break;
        case kClassic: options.Link2 = false; break;
        case kSilent: faults.Silent = true; break;
        case kTruncate:
            if (!ParseNumber(value, 0, kMaxCount, number))
                return bad("a count from 0 to 65536");
            faults.TruncateReplyAfter = int(number);
            break;
        case kDropEvery:
            // Starts at 1, which loses every byte; there is no "every 0th" byte to count to.
            if (!ParseNumber(value, 1, kMaxCount, number))
                return bad("a count from 1 to 65536");
            faults.DropEveryNthByte = int(number);
            break;
        case kWrongCode:
            if (!ParseByte(value, 1, faults.WrongCodeByte))
                return bad("a character or a number from 1 to 255");
            break;
        case kWrongStatus:
            if (!ParseByte(value, 1, faults.WrongStatusByte))
                return bad("a character or a number from 1 to 255");
            break;
        case kBadChecksum: faults.BadChecksum = true; break;
        case kCorruptByte:
            if (!ParseNumber(value, 0, 255, number))
                return bad("a byte position from 0 to 255");
            faults.CorruptDataByte = int(number);
            break;
        case kStray:
            if (!ParseNumber(value, 0, kMaxCount, number))
                return bad("a count from 0 to 65536");
            faults.StrayBytesAfterReply = int(number);
            break;
        case kStrayByte:
            if (!ParseByte(value, 0, faults.StrayByte))
                return bad("a character or a number from 0 to 255");
            break;
        case kCompareMismatch: faults.CompareMismatch = true; break;
        case kBabble: faults.Babble = true; break;
        case kEepromDelay:
            if (!ParseNumber(value, 0, 60'000, number))
                return bad("milliseconds from 0 to 60000");
            // Widened before the multiplication; the upper limit of 60000 ms becomes 60000000
            // microseconds.
            faults.ExtraEepromDelayMicros = std::int64_t(number) * 1000;
            break;
        // Shares its field with --eeprom-delay, so whichever comes last on the line decides; the
        // two do not add up.
        case kSlowEeprom: faults.ExtraEepromDelayMicros = emulator::kFourthAttemptEepromDelayMicros; break;
        case ':':
            error = "option " + name + " needs a value";
            return false;
        default:
            error = "unknown option " + name;
            return false;
        }
    }
    // GNU getopt_long moves plain arguments behind the options by default, so in "foo --instant"
    // the option is still applied before foo is refused here. Only the first such argument is
    // named.
    if (optind < argc) {
        error = "unexpected argument '" + std::string(argv[optind]) + "'";
        return false;
    }
    return true;
}

} // namespace tavlik::sim
