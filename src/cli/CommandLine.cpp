#include "cli/CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>

namespace tavlik::cli {
namespace {

enum LongOnly : int { kFast = 256, kYes, kForce, kTrace, kVersion, kOnlyFilePages };

constexpr option kLongOptions[] = {
    {"port", required_argument, nullptr, 'p'},
    {"baud", required_argument, nullptr, 'b'},
    {"fast", no_argument, nullptr, kFast},
    {"only-file-pages", no_argument, nullptr, kOnlyFilePages},
    {"yes", no_argument, nullptr, kYes},
    {"force", no_argument, nullptr, kForce},
    {"quiet", no_argument, nullptr, 'q'},
    {"trace", no_argument, nullptr, kTrace},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// '+': options end at the first command; ':': a missing argument is told apart.
constexpr const char* kShortOptions = "+:p:b:qh";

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
    if ((value >= kMinBaud && value <= kMaxBaud) || std::ranges::find(kFasterBauds, value) != kFasterBauds.end())
        return value;
    return std::nullopt;
}

// "2400 to 115200, or 230400, 250000, ...": for the help and the usage error.
std::string AcceptedBauds()
{
    std::string text = std::to_string(kMinBaud) + " to " + std::to_string(kMaxBaud) + ", or ";
    for (std::size_t i = 0; i < kFasterBauds.size(); ++i)
        text += (i > 0 ? ", " : "") + std::to_string(kFasterBauds[i]);
    return text;
}

// The option that getopt_long has just refused, as the user wrote it.
std::string RefusedOption(char* argv[])
{
    if (optopt > 0 && optopt < 256)
        return std::string("-") + char(optopt); // may sit inside a group such as -qx
    return argv[optind - 1];
}

std::string Quoted(const std::string& word)
{
    return "'" + word + "'";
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
        CliCommand command{entry->Kind, {}, {}};
        switch (entry->Argument) {
        case ArgumentKind::None:
            break;
        case ArgumentKind::File:
            if (i >= argc || argv[i][0] == '\0')
                return std::string(entry->Name) + ": FILE missing";
            command.File = argv[i++];
            break;
        case ArgumentKind::LockBoxes:
            while (i < argc && FindCommand(argv[i]) == nullptr) {
                const int box = LockBoxIndex(argv[i]);
                if (box < 0)
                    return std::string(entry->Name) + ": unknown box name " + Quoted(argv[i]) +
                           " (blb01, blb02, blb11, blb12)";
                command.LockBoxes[std::size_t(box)] = true;
                ++i;
            }
            break;
        }
        // The loader has left once the program runs: nothing after start would be heard.
        if (!commands.empty() && commands.back().Kind == CommandKind::Start)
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
            if (optarg[0] == '\0')
                return UsageError("empty port name");
            options.Port = optarg;
            break;
        case 'b': {
            const std::optional<int> baud = ParseBaud(optarg);
            if (!baud)
                return UsageError("bad baud rate " + Quoted(optarg) + " (" + AcceptedBauds() + ")");
            options.Baud = baud;
            break;
        }
        case kFast: options.Fast = true; break;
        case kOnlyFilePages: options.OnlyFilePages = true; break;
        case kYes: options.Yes = true; break;
        case kForce: options.Force = true; break;
        case 'q': options.Quiet = true; break;
        case kTrace: options.Trace = true; break;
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
    if (!error.empty())
        return UsageError(std::move(error));
    parsed.Outcome = ParseOutcome::Run;
    return parsed;
}

bool NeedsDevice(const CliOptions& options)
{
    for (const CliCommand& command : options.Commands) {
        if (EntryOf(command.Kind).NeedsDevice)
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
         << "start, when given, must be the last command.\n"
         << "\nOptions (before the first command):\n"
         << "  -p, --port NAME    device path, kernel name (ttyUSB0), COMn or 'virtual'; default: the profile's\n"
         << "  -b, --baud N       line speed, " << AcceptedBauds() << "; default: the profile's\n"
         << "      --fast         fast link timing: no quiet wait after a command ended with '+',\n"
         << "                     one write per request, replies taken in one read\n"
         << "      --only-file-pages  write-program and verify-program cover only the pages the\n"
         << "                     file holds data in (default: all 248 pages)\n"
         << "      --yes          answer Yes to the question of write-lock\n"
         << "      --force        let read-program and read-eeprom replace an existing FILE\n"
         << "  -q, --quiet        no progress display\n"
         << "      --trace        every byte sent and received, with its time, on stderr\n"
         << "  -h, --help         show this text\n"
         << "      --version      show the version\n"
         << "\nCommands:\n";
    for (const CommandEntry& entry : AllCommands()) {
        std::string usage = entry.Name;
        if (entry.Argument == ArgumentKind::File)
            usage += " FILE";
        else if (entry.Argument == ArgumentKind::LockBoxes)
            usage += " [BOX ...]";
        text << "  " << usage << std::string(usage.size() < 22 ? 22 - usage.size() : 1, ' ') << entry.Help << '\n';
    }
    text << "\nBOX: blb01, blb02: no writing to, no reading from the application section;\n"
         << "     blb11, blb12: the same for the boot section\n"
         << "\nThe log goes to stdout; message-only reports, progress and errors to stderr.\n"
         << "Exit status: 0 every command succeeded, 1 a command failed, 2 usage error.\n";
    return text.str();
}

} // namespace tavlik::cli
