#pragma once
// The command line of tavlik-cli: options, then commands with their arguments.

#include "cli/Commands.h"
#include "parts/PartTable.h"
#include "protocol/LoaderChoice.h"
#include "rs232/CRs232.h"
#include "rs232/ResetPulse.h"
#include "version/TavlikVersion.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tavlik::cli {

// Beyond the range: rates that AVR clocks reach exactly and USB adapters carry.
inline constexpr std::array<int, 5> kFasterBauds = {230400, 250000, 460800, 500000, 1000000};
inline constexpr int kMaxResetMillis = 10000;
// --job-baud: what a USART and a USB adapter may make.
inline constexpr int kMinJobBaud = kMinBaudRate;
inline constexpr int kMaxJobBaud = 4'000'000;

struct CliCommand {
    // The command's row of the job table: its name, argument, loader and job.
    const CommandEntry* Entry = nullptr;
    std::string File;                // for the commands that take a FILE
    std::array<bool, 4> LockBoxes{}; // write-lock: blb01, blb02, blb11, blb12 named
    bool operator==(const CliCommand&) const = default;
};

struct CliOptions {
    // Every -p name in order; empty: the profile's port. Several run at once.
    std::vector<std::string> Ports;
    std::optional<int> Baud;
    bool Fast = false;
    ProtocolChoice Protocol = ProtocolChoice::Auto; // --protocol
    int JobBaud = 0;                                // --job-baud; 0: none
    bool OnlyFilePages = false;
    bool Yes = false;
    bool Force = false;
    bool Quiet = false;
    bool Trace = false;
    LoaderKind Loader = LoaderKind::Classic; // --loader
    ResetPulse Reset;           // --reset, --reset-pulse, --reset-settle
    bool ResetChosen = false;   // --reset given (else the loader's own default)
    int WaitMillis = 0;         // --wait: retry the version query this long; 0: no retry
    int WaitPortMillis = 0;     // --wait-port: wait this long for the port to appear
    bool Json = false;          // JSON Lines on stdout instead of the log text
    std::string LogFile;        // --log; empty: none
    const Part* NamedPart = nullptr; // --part; null: the classic part, or the loader's
    std::vector<CliCommand> Commands;
};

enum class ParseOutcome { Run, Help, Version, UsageError };

struct ParsedCommandLine {
    ParseOutcome Outcome = ParseOutcome::UsageError;
    CliOptions Options;
    std::string Error; // for UsageError: what is wrong, in one line
};

// argv as main receives it (argv[0] is the program). Uses getopt_long, which keeps its
// state in the C library; every call starts it afresh.
ParsedCommandLine ParseCommandLine(int argc, char* argv[]);

// The lines pulsed before the loader is spoken to: --reset's, else the loader's own
// (the Arduino loaders: both, since their boards reset on DTR or RTS).
ResetPulse EffectiveReset(const CliOptions& options);

// True when at least one command talks to the device.
bool NeedsDevice(const CliOptions& options);

inline constexpr const char* kProgramName = "tavlik-cli";
inline constexpr const char* kVersionText = "tavlik-cli " TAVLIK_VERSION;
// The usage line and the hint given after a usage error.
std::string ShortUsage();
// The --help text: every option and command on a line of its own.
std::string HelpText();

} // namespace tavlik::cli
