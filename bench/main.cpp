// tavlik-bench: how fast the program is written and verified over a pseudo-terminal
// against tavlik-sim, which takes and paces every byte at the line rate, compared with
// the least possible host on the same line; and how much CPU the host spends meanwhile.
// Not a test: the standard cases take many minutes (choose cases and pages).

#include "bench/ArduinoCase.h"
#include "bench/BenchCase.h"
#include "bench/GangCase.h"
#include "bench/Link2Case.h"
#include "bench/Measures.h"
#include "bench/RigCase.h"

#include <getopt.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tavlik;
using namespace tavlik::bench;

// What several boards at once may cost against one.
constexpr double kGangRatioLimit = 1.3;
// Through the Arduino boards' loaders: tavlik-cli's whole run against avrdude's, and
// its two jobs against the least time the loader needs for them.
constexpr double kAvrdudeRatioLimit = 0.9;
constexpr double kLoaderRatioLimit = 1.10;

// SelectCases matches --cases against these names, and "all" runs them in this order. PrintUsage
// lists the names by hand, so a new case has to be added there too.
const std::vector<CaseSettings> kCases = {
    {"standard-9600", CaseKind::Jobs, LinkTiming::Standard, 9600},
    {"standard-115200", CaseKind::Jobs, LinkTiming::Standard, 115200},
    {"fast-9600", CaseKind::Jobs, LinkTiming::Fast, 9600},
    {"fast-115200", CaseKind::Jobs, LinkTiming::Fast, 115200},
    {"cli-fast-115200", CaseKind::CommandLine, LinkTiming::Fast, 115200},
    {"window-fast-115200", CaseKind::Window, LinkTiming::Fast, 115200},
    {"one-page-115200", CaseKind::OnePage, LinkTiming::Fast, 115200},
};
// What one run measures by default: the fast link at 115200 every way a user can
// take it, in minutes rather than the hour that the standard cases need.
const char* const kDefaultCases = "fast-115200,cli-fast-115200,window-fast-115200,one-page-115200";

// The arguments after the text must keep the order of its placeholders; kProgramPages comes twice,
// as the upper bound of --pages and as its default. The caller picks the stream: stdout when help
// was asked for, stderr after a mistake.
void PrintUsage(std::FILE* to)
{
    std::fprintf(to,
                 "Usage: tavlik-bench [--cases LIST] [--pages N] [--gang N] [--link2 [--rig] [--runs N]]\n"
                 "                    [--parts PARTS] [--arduino N] [--sim PATH] [--cli PATH]\n"
                 "  --cases LIST   comma-separated, of standard-9600 standard-115200 fast-9600 fast-115200\n"
                 "                 cli-fast-115200 window-fast-115200 one-page-115200, or all\n"
                 "                 (default: %s)\n"
                 "  --pages N      pages per job of the in-process cases, 1 to %d (default %d: the jobs\n"
                 "                 themselves; fewer run the same exchange over the first N pages)\n"
                 "  --gang N       also tavlik-cli writing and verifying a full program with --fast at\n"
                 "                 115200 on one tavlik-sim, then on N at once (2 to 16); fails when the run\n"
                 "                 on N takes more than %.1f times the one on one. Without --cases, alone\n"
                 "  --link2        also our loader's Link 2 against the classic commands, tavlik-cli at\n"
                 "                 115200 on fresh boards: a full write+verify of random pages each way,\n"
                 "                 the same file again, a verify alone, the job at 1152000, and avrdude\n"
                 "                 with optiboot on the rig; fails when a goal is missed. Without --cases,\n"
                 "                 alone\n"
                 "  --rig          with --link2: the board is the loader's firmware in tavlik-avrsim,\n"
                 "                 its build with Link 2 where there is one (default: tavlik-sim)\n"
                 "  --runs N       with --link2: runs of each, 1 to 21 (default 3); medians are judged\n"
                 "  --parts PARTS  also, for each part (comma-separated MCU names, or all), our loader in\n"
                 "                 tavlik-avrsim: tavlik-cli --fast writing and verifying the whole\n"
                 "                 application area it reaches, against the wire time of those bytes: the\n"
                 "                 shipped loader at the build's rate, its Link 2 build at that rate and\n"
                 "                 with the job on a faster line; on the atmega2560 also avrdude -c wiring\n"
                 "                 on the Mega's stock loader at 115200, the same program. Without --cases,\n"
                 "                 alone\n"
                 "  --arduino N    also a random program filling the application area written and verified\n"
                 "                 N times on an Uno (optiboot) and a Mega 2560 (its STK500v2 loader) on the\n"
                 "                 simulator rig, by tavlik-cli and by avrdude -c arduino / -c wiring; medians\n"
                 "                 against each other and the loader's own least time (at most %.2f times\n"
                 "                 avrdude's run, %.2f times the loader's). Without --cases, alone\n"
                 "  --sim PATH     the tavlik-sim to run (default: the one of this build)\n"
                 "  --cli PATH     the tavlik-cli to run (default: the one of this build)\n",
                 kDefaultCases, kProgramPages, kProgramPages, kGangRatioLimit, kAvrdudeRatioLimit,
                 kLoaderRatioLimit);
}

// The whole of text as a number from least to most into value; otherwise says which
// numbers the option takes and gives false.
bool CountOption(const char* name, const char* text, int least, int most, int& value)
{
    // end shows where the number stopped: at text itself when there were no digits, before the x
    // in "12x". A number too large for long comes back as the largest or smallest long and so
    // fails the range test. value is left alone on failure.
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < least || n > most) {
        std::fprintf(stderr, "tavlik-bench: --%s takes %d to %d\n", name, least, most);
        return false;
    }
    value = int(n);
    return true;
}

// Adds the named cases to chosen, so a second --cases extends the first and a name given twice
// runs twice; "all" replaces what was there. An empty name, as between two commas, matches no case
// and gives false, while a comma at the end is harmless. On an unknown name chosen keeps the cases
// found before it, so a caller must not go on with it.
bool SelectCases(const std::string& list, std::vector<CaseSettings>& chosen)
{
    if (list == "all") {
        chosen = kCases;
        return true;
    }
    std::istringstream names(list);
    for (std::string name; std::getline(names, name, ',');) {
        const auto found = std::find_if(kCases.begin(), kCases.end(), [&](const CaseSettings& c) { return c.Name == name; });
        if (found == kCases.end())
            return false;
        chosen.push_back(*found);
    }
    // An empty list never enters the loop; it counts as a mistake unless an earlier --cases
    // already chose something.
    return !chosen.empty();
}

bool PrintGang(const GangFigures& figures)
{
    // The times mean something only after a run that succeeded, so this test has to stay ahead of
    // the division.
    if (!figures.Succeeded) {
        std::printf("gang-%d could not run: %s\n", figures.Boards, figures.Error.c_str());
        return false;
    }
    const double ratio = figures.GangSeconds / figures.OneBoardSeconds;
    // With 50 s for one board, 60 s for the gang is a ratio of 1.2 and passes, while 70 s is 1.4
    // and fails the whole run.
    const bool within = ratio <= kGangRatioLimit;
    std::printf("gang-%d: write and verify of %d pages, --fast at 115200: one board %.2f s, %d boards at once"
                " %.2f s, ratio %.3f (at most %.1f): %s\n",
                figures.Boards, kProgramPages, figures.OneBoardSeconds, figures.Boards, figures.GangSeconds, ratio,
                kGangRatioLimit, within ? "ok" : "TOO SLOW");
    std::fflush(stdout);
    return within;
}

// Prints one line for a part and way. The result says only whether the case ran: a missed time
// goal shows in the text and does not change the exit status.
bool PrintRig(const RigFigures& figures)
{
    if (!figures.Succeeded) {
        std::printf("parts-%s could not run: %s\n", figures.Mcu.c_str(), figures.Error.c_str());
        return false;
    }
    const char* way = figures.Way == RigWay::Shipped ? "" : figures.Way == RigWay::Link2 ? "-link2" : "-link2-faster";
    // The goals on the faster line: the 644's application area in 1.5 s, the 2560's in 8.
    std::string goal = figures.Way == RigWay::Link2 ? " (at most 1.2)" : "";
    // On the faster line the goal is a time and only these two parts have one; for other parts
    // goal stays empty. At the build's own rate the text gives a ratio to compare with the one
    // printed just before it.
    if (figures.Way == RigWay::Link2Faster && figures.Mcu == "atmega644")
        goal = figures.WriteVerifySeconds <= 1.5 ? " (at most 1.5 s: ok)" : " (at most 1.5 s: MISSED)";
    if (figures.Way == RigWay::Link2Faster && figures.Mcu == "atmega2560")
        goal = figures.WriteVerifySeconds <= 8.0 ? " (at most 8 s: ok)" : " (at most 8 s: MISSED)";
    std::printf("parts-%s%s: %s at %d, %d bytes: write and verify %.2f s, the bytes' wire time %.2f s, ratio %.3f%s",
                figures.Mcu.c_str(), way, figures.Protocol.c_str(), figures.Rate, figures.Bytes,
                figures.WriteVerifySeconds, figures.WireSeconds, figures.WriteVerifySeconds / figures.WireSeconds,
                goal.c_str());
    // Stays 0 unless RunRigCase got as far as running avrdude, which it does only for the
    // atmega2560 in the shipped way, so it also serves as the flag for this part of the line.
    if (figures.AvrdudeSeconds > 0)
        std::printf("; avrdude on the stock loader at 115200, %d bytes of the same program, %.2f s",
                    figures.AvrdudeBytes, figures.AvrdudeSeconds);
    std::printf("\n");
    std::fflush(stdout);
    return true;
}

// Prints a table with one row per board, built from the medians of its runs. One board that is too
// slow or could not run makes the result false, but the others are still printed.
bool PrintArduino(const std::vector<ArduinoFigures>& boards)
{
    std::printf("least: the loader's start-up after the reset, its bytes in its own framing (the host's at\n"
                "117,647 baud, the chip's at the rig's character time) and its page erase and write times\n\n");
    std::printf("%-5s %7s %4s %10s %9s %10s %8s %11s %10s %9s\n", "board", "bytes", "runs", "tavlik s", "jobs s",
                "avrdude s", "least s", "vs avrdude", "vs least", "jobs/least");
    bool within = true;
    for (const ArduinoFigures& board : boards) {
        if (!board.Error.empty()) {
            std::printf("%-5s could not run: %s\n", board.Board.c_str(), board.Error.c_str());
            within = false;
            continue;
        }
        const double tavlik = Median(board.TavlikSeconds);
        const double jobs = Median(board.JobSeconds);
        const double avrdude = Median(board.AvrdudeSeconds);
        // Two limits hold together: the whole tavlik-cli run against avrdude's, and the jobs alone
        // against the loader's least time. With avrdude at 20 s and a least time of 10 s, a run of
        // 17 s (0.85) with jobs of 10.8 s (1.08) passes; with jobs of 11.5 s (1.15) it fails,
        // though the run still beats avrdude by enough.
        const bool fast = tavlik / avrdude <= kAvrdudeRatioLimit && jobs / board.LeastSeconds <= kLoaderRatioLimit;
        std::printf("%-5s %7d %4zu %10.2f %9.2f %10.2f %8.2f %11.3f %10.3f %9.3f  %s\n", board.Board.c_str(),
                    board.ProgramBytes, board.TavlikSeconds.size(), tavlik, jobs, avrdude, board.LeastSeconds,
                    tavlik / avrdude, tavlik / board.LeastSeconds, jobs / board.LeastSeconds,
                    fast ? "ok" : "TOO SLOW");
        within = within && fast;
    }
    std::fflush(stdout);
    return within;
}

// The figures the goals are judged by, gathered over the cases of the run.
struct Summary {
    // Wall time of the last job printed for a command line case; 0 until there is one.
    double CommandLineSeconds = 0;
    // The same for a window case. main prints the ratio of the two only when both are above 0.
    double WindowSeconds = 0;
};

// Prints a case's rows under the heading that main has already written, so widths and order of the
// columns must match there. It also leaves the times of the command line and window cases in
// summary for the closing ratio; a case with an error adds nothing to it.
void PrintFigures(const CaseSettings& settings, const CaseFigures& figures, Summary& summary)
{
    if (!figures.Error.empty()) {
        std::printf("%-19s could not run: %s\n", settings.Name.c_str(), figures.Error.c_str());
        return;
    }
    for (const JobFigures& job : figures.Jobs) {
        // The floor without its quiet waits, so even a host that keeps only the waits the protocol
        // asks for shows a ratio above 1. A wall time of 42 s against a least of 40 s prints
        // 1.050, and 0.84 s of CPU in those 42 s prints 2.00%.
        const double least = job.Floor.LeastHost();
        std::printf("%-19s %-12s %5d %8.3f %8.3f %6.3f %8.2f%%  %s\n", settings.Name.c_str(), job.Job.c_str(),
                    job.Pages, job.WallSeconds, least, job.WallSeconds / least,
                    100.0 * job.HostCpuSeconds / job.WallSeconds,
                    job.Succeeded ? "ok" : ("FAILED: " + job.Failure).c_str());
        if (settings.Kind == CaseKind::CommandLine)
            summary.CommandLineSeconds = job.WallSeconds;
        if (settings.Kind == CaseKind::Window)
            summary.WindowSeconds = job.WallSeconds;
    }
    // A case without simulator figures leaves this at 0; the test drops the line and avoids
    // dividing by zero.
    if (figures.SimulatorWallSeconds > 0)
        std::printf("%-19s tavlik-sim CPU %.2f%% of its %.1f s\n", settings.Name.c_str(),
                    100.0 * figures.SimulatorCpuSeconds / figures.SimulatorWallSeconds, figures.SimulatorWallSeconds);
    // The cases are slow, and output into a pipe or file is buffered; flushing shows each result
    // as soon as it is there.
    std::fflush(stdout);
}

} // namespace

// Reads the options, then runs what was asked for in a fixed order: gang, Link 2, parts, Arduino
// boards, and the table of cases last. A failure in one does not keep the later ones from running.
// The exit status is 2 for a bad command line, 1 when the set-up or a measurement failed, and 0
// otherwise, also after --help.
int main(int argc, char* argv[])
{
    std::vector<CaseSettings> cases;
    // Goes only to RunCase; the gang, Link 2, parts and Arduino runs do not receive it.
    int pages = kProgramPages;
    BenchPaths paths;
    paths.Simulator = std::string(TAVLIK_BINARY_DIR) + "/src/sim/tavlik-sim";
    paths.CommandLine = std::string(TAVLIK_BINARY_DIR) + "/src/cli/tavlik-cli";
    // 0 means not asked for. The least value CountOption accepts for --gang is 2, and for
    // --arduino 1, so a given number cannot be mistaken for it.
    int gang = 0;
    bool link2 = false;
    bool rig = false;
    Link2BenchSettings link2Settings;
    std::string partList;
    int arduinoRuns = 0;
    ArduinoPaths arduino;
    arduino.Rig = std::string(TAVLIK_BINARY_DIR) + "/tests/avrsim/tavlik-avrsim";
    // The shipped optiboot where it fits its section, as the rig tests choose it.
    arduino.Optiboot = std::string(TAVLIK_BINARY_DIR) + "/tests/avrsim/optiboot/optiboot_atmega328.hex";
    if (!std::filesystem::exists(arduino.Optiboot))
        arduino.Optiboot = std::string(TAVLIK_ARDUINO_LOADERS) + "/optiboot/optiboot_atmega328.hex";
    arduino.MegaLoader = std::string(TAVLIK_ARDUINO_LOADERS) + "/stk500v2/stk500boot_v2_mega2560.hex";
    arduino.Avrdude = TAVLIK_AVRDUDE_PATH;

    // The last member is what getopt_long returns and the switch below tests. These letters are
    // not short options, except h, which the option string names. The row of zeros ends the table
    // and must stay last.
    const option longOptions[] = {
        {"cases", required_argument, nullptr, 'c'},
        {"pages", required_argument, nullptr, 'n'},
        {"sim", required_argument, nullptr, 's'},
        {"cli", required_argument, nullptr, 'l'},
        {"gang", required_argument, nullptr, 'g'},
        {"link2", no_argument, nullptr, '2'},
        {"rig", no_argument, nullptr, 'r'},
        {"runs", required_argument, nullptr, 'u'},
        {"parts", required_argument, nullptr, 'p'},
        {"arduino", required_argument, nullptr, 'a'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    for (int c; (c = getopt_long(argc, argv, "h", longOptions, nullptr)) != -1;) {
        switch (c) {
        case 'c':
            if (!SelectCases(optarg, cases)) {
                std::fprintf(stderr, "tavlik-bench: unknown case in '%s'\n", optarg);
                return 2;
            }
            break;
        case 'n':
            if (!CountOption("pages", optarg, 1, kProgramPages, pages))
                return 2;
            break;
        case 's': paths.Simulator = optarg; break;
        case 'l': paths.CommandLine = optarg; break;
        case 'g':
            if (!CountOption("gang", optarg, 2, 16, gang))
                return 2;
            break;
        case '2': link2 = true; break;
        case 'r': rig = true; break;
        case 'u':
            if (!CountOption("runs", optarg, 1, 21, link2Settings.Runs))
                return 2;
            break;
        case 'p': partList = optarg; break;
        case 'a':
            if (!CountOption("arduino", optarg, 1, 20, arduinoRuns))
                return 2;
            break;
        case 'h': PrintUsage(stdout); return 0;
        // getopt_long has already printed its own message for an unknown option or a missing
        // argument.
        default: PrintUsage(stderr); return 2;
        }
    }
    // Whatever is left after the options is a stray argument, as the program takes none.
    if (optind < argc) {
        PrintUsage(stderr);
        return 2;
    }
    // Checked after the loop so that --rig and --link2 may come in either order.
    if (rig && !link2) {
        std::fprintf(stderr, "tavlik-bench: --rig goes with --link2\n");
        return 2;
    }
    // The default cases run only when nothing at all was chosen; that is how --gang, --link2,
    // --parts and --arduino run alone without --cases. The result is not looked at, so
    // kDefaultCases must name only entries of kCases.
    if (cases.empty() && gang == 0 && !link2 && partList.empty() && arduinoRuns == 0)
        SelectCases(kDefaultCases, cases);

    // mkdtemp creates the directory and writes its real name over the six X's in place, so scratch
    // has to be a writable string and is used as a path only after the call.
    std::string scratch = (std::filesystem::temp_directory_path() / "tavlik-bench-XXXXXX").string();
    if (mkdtemp(scratch.data()) == nullptr) {
        std::perror("tavlik-bench: mkdtemp");
        return 1;
    }
    paths.Scratch = scratch;
    bool allSucceeded = true;
    if (gang > 0)
        allSucceeded = PrintGang(RunGangCase(gang, paths));
    if (link2) {
        const std::string built = TAVLIK_BINARY_DIR;
        // Gives the path when the file can be read and an empty string otherwise, which is how
        // Link2BenchSettings is told that a part of the comparison is to be skipped.
        const auto existing = [](const std::string& path) { return access(path.c_str(), R_OK) == 0 ? path : ""; };
        link2Settings.Avrsim = existing(built + "/tests/avrsim/tavlik-avrsim");
        link2Settings.Optiboot = existing(built + "/tests/avrsim/optiboot/optiboot_atmega328.hex");
        link2Settings.Avrdude = existing("/usr/bin/avrdude");
        link2Settings.UnoFirmware = existing(built + "/firmware/tavlik-boot-atmega328p.elf");
        link2Settings.UnoRate = BuildRate(TAVLIK_FIRMWARE_BUILDS, "atmega328p");
        // Firmware stays empty without --rig, and then the board is tavlik-sim. With --rig a
        // missing simulator or loader ends the run, rather than measuring another board than the
        // one asked for.
        if (rig) {
            link2Settings.Firmware = existing(built + "/firmware/tavlik-boot-atmega644.elf");
            if (link2Settings.Avrsim.empty() || link2Settings.Firmware.empty()) {
                std::fprintf(stderr, "tavlik-bench: --rig needs tavlik-avrsim and the firmware of this build\n");
                return 1;
            }
        }
        // The call stands on the left of && so that it runs even when something failed earlier;
        // the other way round it would be skipped. The same holds for the parts and Arduino runs
        // below.
        allSucceeded = RunLink2Bench(link2Settings, paths) && allSucceeded;
    }
    if (!partList.empty()) {
        const std::string built = TAVLIK_BINARY_DIR;
        RigPaths rigPaths;
        // Left empty without an executable simulator; RunRigCase then reports that for each part
        // instead of trying to start it.
        rigPaths.Rig = access((built + "/tests/avrsim/tavlik-avrsim").c_str(), X_OK) == 0
                           ? built + "/tests/avrsim/tavlik-avrsim"
                           : "";
        rigPaths.FirmwareDir = built + "/firmware";
        rigPaths.FirmwareBuilds = TAVLIK_FIRMWARE_BUILDS;
        rigPaths.CommandLine = paths.CommandLine;
        rigPaths.MegaStockLoader =
            "/usr/share/arduino/hardware/arduino/avr/bootloaders/stk500v2/stk500boot_v2_mega2560.hex";
        // The comparison needs both the program and the stock loader, so Avrdude stays empty when
        // either is missing, and RunRigCase leaves it out.
        if (access("/usr/bin/avrdude", X_OK) == 0 && access(rigPaths.MegaStockLoader.c_str(), R_OK) == 0)
            rigPaths.Avrdude = "/usr/bin/avrdude";
        rigPaths.Scratch = scratch;
        std::vector<std::string> parts;
        std::istringstream names(partList);
        for (std::string name; std::getline(names, name, ',');)
            parts.push_back(name);
        // "all" was first split like any list and is replaced here by the parts of the firmware
        // builds. Other names are not checked; one without a build comes back from RunRigCase as
        // an error.
        if (partList == "all")
            parts = RigParts(rigPaths);
        for (const std::string& part : parts)
            for (const RigWay way : {RigWay::Shipped, RigWay::Link2, RigWay::Link2Faster})
                allSucceeded = PrintRig(RunRigCase(part, way, rigPaths)) && allSucceeded;
    }
    if (arduinoRuns > 0)
        allSucceeded = PrintArduino(RunArduinoCases(arduinoRuns, paths, arduino)) && allSucceeded;
    // Without cases there is no table to print, so the run cleans up and ends here.
    if (cases.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
        return allSucceeded ? 0 : 1;
    }
    std::printf("least host: no waits at all, every character at the line rate both ways (8E2, 12 bits),\n"
                "and the device's programming time; CPU: the host's process, user and system, over wall time\n\n");
    std::printf("%-19s %-12s %5s %8s %8s %6s %9s\n", "case", "job", "pages", "wall s", "least s", "ratio",
                "host CPU");
    Summary summary;
    for (const CaseSettings& settings : cases) {
        const CaseFigures figures = RunCase(settings, pages, paths);
        PrintFigures(settings, figures, summary);
        // A case can fail as a whole, with Error set, or in single jobs; either one makes the exit
        // status 1. A slow ratio in the table does not.
        allSucceeded = allSucceeded && figures.Error.empty();
        for (const JobFigures& job : figures.Jobs)
            allSucceeded = allSucceeded && job.Succeeded;
    }
    // Needs both the command line and the window case in the same run, as in the default list.
    if (summary.CommandLineSeconds > 0 && summary.WindowSeconds > 0)
        std::printf("\nwindow with FastLink=1 / tavlik-cli --fast: %.4f\n",
                    summary.WindowSeconds / summary.CommandLineSeconds);
    // With an error_code remove_all reports a failure there instead of throwing, so a leftover
    // file cannot change the result of the bench.
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return allSucceeded ? 0 : 1;
}
