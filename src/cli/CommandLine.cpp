#include "cli/CommandLine.h"

#include "rs232/CRs232.h"
#include "portnames/PortNames.h"
#include "portnames/PortResolver.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace tavlik::cli {
namespace {

enum LongOnly : int {
    kFast = 256,
    kYes,
    kForce,
    kTrace,
    kVersion,
    kOnlyFilePages,
    kReset,
    kResetPulse,
    kResetSettle,
    kWait,
    kWaitPort,
    kJson,
    kLog,
    kPart,
    kLoader,
    kProtocol,
    kJobBaud,
};

constexpr option kLongOptions[] = {
    {"port", required_argument, nullptr, 'p'},
    {"baud", required_argument, nullptr, 'b'},
    {"fast", no_argument, nullptr, kFast},
    {"protocol", required_argument, nullptr, kProtocol},
    {"job-baud", required_argument, nullptr, kJobBaud},
    {"only-file-pages", no_argument, nullptr, kOnlyFilePages},
    {"yes", no_argument, nullptr, kYes},
    {"force", no_argument, nullptr, kForce},
    {"quiet", no_argument, nullptr, 'q'},
    {"trace", no_argument, nullptr, kTrace},
    {"loader", required_argument, nullptr, kLoader},
    {"reset", required_argument, nullptr, kReset},
    {"reset-pulse", required_argument, nullptr, kResetPulse},
    {"reset-settle", required_argument, nullptr, kResetSettle},
    {"wait", required_argument, nullptr, kWait},
    {"wait-port", required_argument, nullptr, kWaitPort},
    {"json", no_argument, nullptr, kJson},
    {"log", required_argument, nullptr, kLog},
    {"part", required_argument, nullptr, kPart},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// '+': options end at the first command; ':': a missing argument is told apart.
constexpr const char* kShortOptions = "+:p:b:qh";

// Starts from a fresh result, so options read before the error do not reach the caller.
ParsedCommandLine UsageError(std::string error)
{
    ParsedCommandLine parsed;
    parsed.Outcome = ParseOutcome::UsageError;
    parsed.Error = std::move(error);
    return parsed;
}

std::optional<int> ParseBaud(const char* text)
{
    int value = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end || stop == text)
        return std::nullopt;
    if (IsAcceptedLineRate(value))
        return value;
    return std::nullopt;
}

std::string Quoted(const std::string& word)
{
    return "'" + word + "'";
}

// A whole number from 0 to max.
std::optional<int> ParseWhole(const char* text, int max)
{
    int value = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end || stop == text || value < 0 || value > max)
        return std::nullopt;
    return value;
}

// Seconds, with a fraction if wanted ("2.5"), from 0 to an hour, as milliseconds.
std::optional<int> ParseSeconds(const char* text)
{
    double value = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value);
    // The range test is written as a negated "inside" because from_chars also reads "nan": both
    // comparisons are false for it, so it is refused here, while a test for "outside" would let it
    // through.
    if (error != std::errc() || stop != end || stop == text || !(value >= 0 && value <= 3600))
        return std::nullopt;
    // Adding 0.5 before the cut rounds to the nearest millisecond: 2.5 gives 2500, and 2.0006
    // gives 2001. The limit of 3600 seconds gives 3600000, which fits an int.
    return int(value * 1000 + 0.5);
}

std::optional<unsigned> ParseResetLines(const std::string& text)
{
    if (text == "dtr")
        return kModemDtr;
    if (text == "rts")
        return kModemRts;
    if (text == "both")
        return kModemDtr | kModemRts;
    if (text == "none")
        return 0u;
    return std::nullopt;
}

// An item of a comma list without the blanks around it ("a, b" as a person writes it).
std::string WithoutBlanks(const std::string& item)
{
    const std::size_t first = item.find_first_not_of(" \t");
    // An item of blanks alone becomes empty, which AddPorts reports. Without this return, substr
    // would throw on the position npos.
    if (first == std::string::npos)
        return {};
    // For "  ab " first is 2 and the last non-blank is 3, so the length is 3 - 2 + 1 = 2. Blanks
    // inside the item stay.
    return item.substr(first, item.find_last_not_of(" \t") - first + 1);
}

// -p NAME or -p NAME,NAME,...: appends the names; the error when one is empty or repeated.
std::string AddPorts(const std::string& list, std::vector<std::string>& ports)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        // At the last item comma is npos, and the huge length is cut by substr to the rest of the
        // list. For "a," start is then 2, the list's own length, which still gives an empty item
        // and so the error below.
        const std::string name = WithoutBlanks(list.substr(start, comma - start));
        if (name.empty())
            return "empty port name";
        if (const std::string error = UsbPortNameError(name); !error.empty())
            return error;
        // ports also holds the names from earlier -p options, so "-p a -p a" is caught like "-p
        // a,a". Only the spelling is compared here; SameDeviceTwice looks at the devices behind
        // the names.
        if (std::find(ports.begin(), ports.end(), name) != ports.end())
            return "port " + Quoted(name) + " given twice";
        ports.push_back(name);
        if (comma == std::string::npos)
            return {};
        start = comma + 1;
    }
}

// Two names of one device ("ttyUSB0" and "/dev/ttyUSB0", a link and its target) would
// fight over the port.
std::string SameDeviceTwice(const std::vector<std::string>& ports)
{
    // Gets exactly one entry per name, so an index here is also the index in ports.
    std::vector<std::string> devices;
    for (const std::string& name : ports) {
        std::string device = DevicePathForPort(name);
        // A name without a device path stands for itself, which keeps the two lists in step.
        if (device.empty())
            device = name;
        // With an error code, canonical does not throw for a device that is not there, as may be
        // when --wait-port is given; the path is then compared as it stands.
        std::error_code error;
        const std::filesystem::path canonical = std::filesystem::canonical(device, error);
        if (!error)
            device = canonical.string();
        const auto earlier = std::find(devices.begin(), devices.end(), device);
        if (earlier != devices.end())
            return "ports " + Quoted(ports[std::size_t(earlier - devices.begin())]) + " and " + Quoted(name) +
                   " are the same port";
        devices.push_back(device);
    }
    return {};
}

// Every board of a gang would write the same FILE.
std::string OneFilePerPort(const std::vector<CliCommand>& commands)
{
    for (const CliCommand& command : commands) {
        if (command.Entry->SavesFile)
            return std::string(command.Entry->CommandName) + " writes one FILE: it runs on one port at a time";
    }
    return {};
}

// The option that getopt_long has just refused, as the user wrote it.
std::string RefusedOption(char* argv[])
{
    // optopt is 0 for an unknown long option and 256 or more for a long-only option given an
    // argument it does not take, such as --fast=1. In both cases the word just scanned is the one
    // before optind.
    if (optopt > 0 && optopt < 256)
        return std::string("-") + char(optopt); // may sit inside a group such as -qx
    return argv[optind - 1];
}

// Reads the commands from argv[first] on; fills commands or returns the error.
std::string ParseCommands(int first, int argc, char* argv[], std::vector<CliCommand>& commands)
{
    int i = first;
    while (i < argc) {
        const std::string word = argv[i++];
        const CommandEntry* entry = FindCommand(word);
        if (entry == nullptr) {
            if (!word.empty() && word[0] == '-')
                return "options go before the first command: " + Quoted(word);
            return "unknown command " + Quoted(word);
        }
        CliCommand command{entry, {}, {}};
        switch (entry->Argument) {
        case ArgumentKind::None:
            break;
        case ArgumentKind::File:
            if (i >= argc || argv[i][0] == '\0')
                return std::string(entry->CommandName) + ": FILE missing";
            command.File = argv[i++];
            break;
        case ArgumentKind::LockBoxes:
            while (i < argc && FindCommand(argv[i]) == nullptr) {
                const int box = LockBoxIndex(argv[i]);
                if (box < 0)
                    return std::string(entry->CommandName) + ": unknown box name " + Quoted(argv[i]) +
                           " (blb01, blb02, blb11, blb12)";
                command.LockBoxes[std::size_t(box)] = true;
                ++i;
            }
            break;
        }
        // The loader has left once the program runs: nothing after start would be heard.
        if (!commands.empty() && commands.back().Entry->Kind == CommandKind::Start)
            return "start must be the last command: nothing after it reaches the loader (" +
                   Quoted(word) + " follows it)";
        commands.push_back(std::move(command));
    }
    if (commands.empty())
        return "no command given";
    return {};
}

} // namespace

ParsedCommandLine ParseCommandLine(int argc, char* argv[])
{
    ParsedCommandLine parsed;
    CliOptions& options = parsed.Options;
    bool help = false;
    bool version = false;

    optind = 0; // 0, not 1: glibc then also forgets what an earlier scan left behind
    opterr = 0; // the messages are ours
    for (;;) {
        const int c = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
        if (c == -1)
            break;
        switch (c) {
        case 'p':
            if (std::string error = AddPorts(optarg, options.Ports); !error.empty())
                return UsageError(std::move(error));
            break;
        case 'b': {
            const std::optional<int> baud = ParseBaud(optarg);
            if (!baud)
                return UsageError("bad baud rate " + Quoted(optarg) + " (" + AcceptedLineRates() + ")");
            options.Baud = baud;
            break;
        }
        case kFast: options.Fast = true; break;
        case kProtocol:
            if (!ParseProtocolChoice(optarg, options.Protocol))
                return UsageError("bad --protocol " + Quoted(optarg) + " (classic or auto)");
            break;
        case kJobBaud: {
            const std::optional<int> baud = ParseWhole(optarg, kMaxJobBaud);
            if (!baud || *baud < kMinJobBaud)
                return UsageError("bad --job-baud " + Quoted(optarg) + " (" + std::to_string(kMinJobBaud) + " to " +
                                  std::to_string(kMaxJobBaud) + ")");
            options.JobBaud = *baud;
            break;
        }
        case kOnlyFilePages: options.OnlyFilePages = true; break;
        case kYes: options.Yes = true; break;
        case kForce: options.Force = true; break;
        case 'q':
            options.ResultsOnly = options.Quiet;
            options.Quiet = true;
            break;
        case kTrace: options.Trace = true; break;
        case kReset: {
            const std::optional<unsigned> lines = ParseResetLines(optarg);
            if (!lines)
                return UsageError("bad --reset " + Quoted(optarg) + " (dtr, rts, both or none)");
            options.Reset.Lines = *lines;
            options.ResetChosen = true;
            break;
        }
        case kLoader: {
            const std::optional<LoaderKind> loader = LoaderKindNamed(optarg);
            if (!loader)
                return UsageError("unknown loader " + Quoted(optarg) + " (" + LoaderNameList() + ")");
            options.Loader = *loader;
            break;
        }
        case kResetPulse:
        case kResetSettle: {
            const std::optional<int> millis = ParseWhole(optarg, kMaxResetMillis);
            if (!millis)
                return UsageError("bad " + std::string(c == kResetPulse ? "--reset-pulse " : "--reset-settle ") +
                                  Quoted(optarg) + " (milliseconds, 0 to " + std::to_string(kMaxResetMillis) + ")");
            (c == kResetPulse ? options.Reset.PulseMillis : options.Reset.SettleMillis) = *millis;
            break;
        }
        case kWait:
        case kWaitPort: {
            const std::optional<int> millis = ParseSeconds(optarg);
            if (!millis)
                return UsageError("bad " + std::string(c == kWait ? "--wait " : "--wait-port ") + Quoted(optarg) +
                                  " (seconds, 0 to 3600)");
            (c == kWait ? options.WaitMillis : options.WaitPortMillis) = *millis;
            break;
        }
        case kJson: options.Json = true; break;
        case kLog:
            if (optarg[0] == '\0')
                return UsageError("empty --log file name");
            options.LogFile = optarg;
            break;
        case kPart:
            options.NamedPart = FindPart(optarg);
            if (options.NamedPart == nullptr)
                return UsageError("unknown part " + Quoted(optarg) + " (" + PartNames() + ")");
            break;
        case 'h': help = true; break;
        case kVersion: version = true; break;
        case ':':
            return UsageError("option " + Quoted(argv[optind - 1]) + " needs an argument");
        default:
            return UsageError("unknown option " + Quoted(RefusedOption(argv)));
        }
    }
    // Asking for help or the version runs nothing, whatever else the line holds.
    if (help) {
        parsed.Outcome = ParseOutcome::Help;
        return parsed;
    }
    if (version) {
        parsed.Outcome = ParseOutcome::Version;
        return parsed;
    }
    std::string error = ParseCommands(optind, argc, argv, options.Commands);
    if (error.empty())
        error = SameDeviceTwice(options.Ports);
    if (error.empty() && options.Ports.size() > 1)
        error = OneFilePerPort(options.Commands);
    if (!error.empty())
        return UsageError(std::move(error));
    parsed.Outcome = ParseOutcome::Run;
    return parsed;
}

ResetPulse EffectiveReset(const CliOptions& options)
{
    ResetPulse reset = options.Reset;
    if (!options.ResetChosen && ResetsBoardItself(options.Loader))
        reset.Lines = kModemDtr | kModemRts;
    return reset;
}

bool NeedsDevice(const CliOptions& options)
{
    for (const CliCommand& command : options.Commands) {
        if (command.Entry->NeedsDevice)
            return true;
    }
    return false;
}

std::string ShortUsage()
{
    return std::string("Usage: ") + kProgramName + " [OPTIONS] COMMAND [ARG] [COMMAND [ARG] ...]\n" +
           "Try '" + kProgramName + " --help' for the options and commands.\n";
}

std::string HelpText()
{
    std::ostringstream text;
    text << "Usage: " << kProgramName << " [OPTIONS] COMMAND [ARG] [COMMAND [ARG] ...]\n"
         << "Runs the commands in order on one port; the first that fails ends the run.\n"
         << "With several ports the commands run on each at once, every line begins with its\n"
         << "port, and a summary line per port ends the run.\n"
         << "start, when given, must be the last command.\n"
         << "\nOptions (before the first command):\n"
         << "  -p, --port NAME    device path, kernel name (ttyUSB0), COMn, /dev/serial/by-id path,\n"
         << "                     usb:VID:PID[:SERIAL], rfc2217://HOST:PORT[?connect-timeout=SECONDS]\n"
         << "                     (a port served on another machine) or 'virtual'; default: the\n"
         << "                     profile's. Repeat it, or give NAME,NAME,..., to run on several\n"
         << "                     ports at once\n"
         << "  -b, --baud N       line speed, " << AcceptedLineRates() << ";\n"
         << "                     default: the profile's\n"
         << "      --fast         fast link timing: no quiet wait after a command ended with '+',\n"
         << "                     one write per request, replies taken in one read\n"
         << "      --protocol classic|auto  auto: our loader's extended protocol (Link 2) where the\n"
         << "                     loader answers its probe; classic: never asked (default auto)\n"
         << "      --job-baud N   with Link 2, run each job at N bit/s (1152000 at 18.432 MHz) and\n"
         << "                     return to -b's rate at its end; a rate that does not answer falls back\n"
         << "      --only-file-pages  write-program and verify-program cover only the pages the\n"
         << "                     file holds data in (default: all 248 pages; the Arduino\n"
         << "                     loaders always)\n"
         << "      --yes          answer Yes to the question of write-lock\n"
         << "      --force        let read-program and read-eeprom replace an existing FILE\n"
         << "      --loader classic|arduino|wiring|auto  the loader on the board: classic (default);\n"
         << "                     arduino: optiboot, STK500v1 (Uno, Nano, Pro Mini); wiring:\n"
         << "                     the Mega 2560's, STK500v2; auto: whichever answers, the part\n"
         << "                     from the board. Also optiboot, stk500v1, stk500v2\n"
         << "      --reset dtr|rts|both|none  pulse these lines once after open, to reset the\n"
         << "                     board into its loader (default: the lines stay inactive; with\n"
         << "                     arduino, wiring and auto both, before every session)\n"
         << "      --reset-pulse MS   how long the lines stay active (default " << ResetPulse{}.PulseMillis
         << ")\n"
         << "      --reset-settle MS  the wait after the pulse (default " << ResetPulse{}.SettleMillis << ")\n"
         << "      --wait SECONDS     after open (and reset), retry the version query until the\n"
         << "                     loader answers (arduino, wiring: keep synchronising so long;\n"
         << "                     auto: try again, after a reset, so long)\n"
         << "      --wait-port SECONDS  wait for a port that is not there yet\n"
         << "      --json         results as JSON Lines on stdout instead of the log text\n"
         << "      --log FILE     append every stdout line, time-stamped, with its port, to FILE\n"
         << "      --part PART    the part, where no loader tells it: the files load for it,\n"
         << "                     and a loader that names its part must name this one; one of\n"
         << "                     " << PartNames() << "\n"
         << "                     (any case, or avrdude's m328p; default: the classic part;\n"
         << "                     with arduino, wiring and auto, the board's)\n"
         << "  -q, --quiet        no progress display; given twice (-qq), only each command's\n"
         << "                     result line: not the files' reports, the loader or page\n"
         << "                     lines; a command that fails shows all its lines\n"
         << "      --trace        every byte sent and received, with its time, on stderr\n"
         << "  -h, --help         show this text\n"
         << "      --version      show the version\n"
         << "\nCommands:\n";
    for (const CommandEntry& entry : AllCommands()) {
        std::string usage = entry.CommandName;
        if (entry.Argument == ArgumentKind::File)
            usage += " FILE";
        else if (entry.Argument == ArgumentKind::LockBoxes)
            usage += " [BOX ...]";
        text << "  " << usage << std::string(usage.size() < 22 ? 22 - usage.size() : 1, ' ') << entry.Help << '\n';
    }
    text << "\nBOX: blb01, blb02: no writing to, no reading from the application section;\n"
         << "     blb11, blb12: the same for the boot section\n"
         << "\nThe log goes to stdout; message-only reports, progress and errors to stderr.\n"
         << "Exit status: 0 every command succeeded (on every port), 1 a command failed, 2 usage\n"
         << "error, 128 + N signal N stopped the run.\n";
    return text.str();
}

} // namespace tavlik::cli
