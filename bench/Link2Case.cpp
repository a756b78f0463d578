/*
 * Times write and verify runs of the command-line tool over several kinds of link, and of avrdude
 * with optiboot, and holds the medians against fixed goals. A first board is asked for its
 * version, which settles how many pages the program file gets. Each round then starts new boards,
 * and every timed process goes through Run into a Series, which keeps the wall times, CPU sums and
 * first failure. After the last round the table and the goals are printed from those series, and
 * the result is true only if nothing failed and no goal was missed.
 */
#include "bench/Link2Case.h"
#include "bench/Measures.h"

#include "harness/ChildProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace tavlik::bench {
namespace {

using namespace std::chrono_literals;

constexpr int kBaud = 115200;
constexpr int kJobBaud = 1'152'000;
// The program's bytes alone on the wire: 12 bits each (8E2), or 10 (8N1).
double WireSeconds(int bytes) { return bytes * 12.0 / kBaud; }
// For the full 248 pages, 63,488 bytes, this gives 5.51 s, against 6.61 s for the 12-bit
// characters of WireSeconds.
double PlainWireSeconds(int bytes) { return bytes * 10.0 / kBaud; }
// optiboot's ATmega328P: 32 KB of flash less its 512-byte section.
constexpr int kOptibootBytes = 32 * 1024 - 512;
// Our loader's: less its 2048-byte section.
constexpr int kUnoBytes = 32 * 1024 - 2048;
constexpr std::uint32_t kUnoClock = 16'000'000;
// The line of optiboot's "115200" at 16 MHz: UBRR 16 with double speed, 117,647 bit/s,
// which the rig paces avrdude's bytes at.
constexpr int kOptibootLine = 117'647;

// The goals.
constexpr double kWireRatioLimit = 1.15;
constexpr double kClassicRatioLimit = 0.45;
// This limit and the next two are seconds, not ratios, so they do not scale with the size of the
// program.
constexpr double kAgainLimit = 0.5;
constexpr double kVerifyLimit = 0.5;
constexpr double kFasterLineLimit = 1.5;
// A lower bound, while PrintLimit knows only upper ones: it is applied as its inverse, 1/3, to our
// time per byte over avrdude's.
constexpr double kAvrdudeFactor = 3.0;
// A fraction, printed and compared as 2 %.
constexpr double kCpuShareLimit = 0.02;

// A fresh board on a pseudo-terminal, erased, until it goes out of scope.
struct Board {
    // Owns the simulator, so a Board has to outlive the runs that use its Pty.
    std::unique_ptr<test::ChildProcess> Process;
    std::string Pty;
};

// An empty Pty is the only sign that the board did not start; callers check it.
Board StartBoard(const std::vector<std::string>& argv, const BenchPaths& paths)
{
    Board board;
    board.Process = std::make_unique<test::ChildProcess>(argv, std::vector<std::string>{"XDG_RUNTIME_DIR=" + paths.Scratch});
    if (board.Process->Started())
        board.Pty = board.Process->ReadLine(10s).value_or("");
    return board;
}

struct Timed {
    bool Succeeded = false;
    double Wall = 0;
    double Cpu = 0;
    std::string Out; // stdout and stderr, for the checks and a failure
};

// Succeeded means exit code 0 within the time limit's run. Both output streams are joined, so a
// text that Series::Add looks for may stand in either.
Timed Run(const std::vector<std::string>& argv, const BenchPaths& paths)
{
    const test::ProcessResult run = test::RunProcess(argv, {"XDG_CONFIG_HOME=" + paths.Scratch}, 180s);
    return {run.ExitCode == 0, Seconds(run.Elapsed), CpuSeconds(run.Usage), run.Out + run.Err};
}

// The figures of one kind of run over all runs.
struct Series {
    explicit Series(const char* name) : Name(name) {}
    const char* Name;
    std::vector<double> Walls;
    double Wall = 0; // all runs
    double Cpu = 0;
    std::string Failure;

    // Counts a run only if it succeeded and its output contains mustSay. The text guards against a
    // run that ends well but by another way than the one to be measured, such as another protocol.
    // Only the first failure is kept, being the one printed.
    void Add(const Timed& timed, const std::string& mustSay = {})
    {
        if (!timed.Succeeded || (!mustSay.empty() && timed.Out.find(mustSay) == std::string::npos)) {
            if (Failure.empty())
                Failure = timed.Succeeded ? "its log lacks \"" + mustSay + "\": " + timed.Out : timed.Out;
            return;
        }
        Walls.push_back(timed.Wall);
        Wall += timed.Wall;
        Cpu += timed.Cpu;
    }
    // One failure in any round rules out the whole series, even if its other runs were good.
    bool Measured() const { return Failure.empty() && !Walls.empty(); }
    double Seconds() const { return Median(Walls); }
};

// A value equal to the limit is within it. allWithin can only go from true to false here, so one
// miss stays in the result whatever follows.
void PrintLimit(const char* what, double value, const char* unit, double limit, bool& allWithin)
{
    const bool within = value <= limit;
    allWithin = allWithin && within;
    std::printf("  %-58s %8.3f%s (at most %.2f%s): %s\n", what, value, unit, limit, unit, within ? "ok" : "MISSED");
}

// The pages below the loader's section, from the part line of `version` ("..., boot
// section at 0xF000, ..."); nothing when the loader names no part.
std::optional<int> ApplicationPages(const std::string& versionOut)
{
    const std::string marker = "boot section at 0x";
    const std::size_t at = versionOut.find(marker);
    if (at == std::string::npos)
        return std::nullopt;
    // The digits start right after the marker, and strtol stops at the first character that is not
    // hexadecimal: "0xF000, ..." gives 61,440, which is 240 pages of 256 bytes.
    const long start = std::strtol(versionOut.c_str() + at + marker.size(), nullptr, 16);
    // Refuses 0, which strtol also returns when there are no digits, an address inside a page, and
    // one above 0xF800, the end of the 248 pages that the program image fills.
    if (start <= 0 || start % 256 != 0 || start / 256 > kProgramPages)
        return std::nullopt;
    return int(start / 256);
}

} // namespace

// Returns false without any table if the first board does not answer or the files cannot be
// written. Later failures are noted in their series, and the other series go on.
bool RunLink2Bench(const Link2BenchSettings& settings, const BenchPaths& paths)
{
    const bool onRig = !settings.Firmware.empty();
    const std::vector<std::string> boardArgv =
        onRig ? std::vector<std::string>{settings.Avrsim, "--pace", settings.Firmware}
              : std::vector<std::string>{paths.Simulator};
    // The board's part: a loader whose section is larger than the classic part's has
    // fewer pages, and every job then covers the file's pages only.
    int pages = kProgramPages;
    {
        // The block ends this board before the timed runs begin; they start boards of their own.
        const Board board = StartBoard(boardArgv, paths);
        const Timed version = Run({paths.CommandLine, "-q", "-p", board.Pty, "-b", std::to_string(kBaud), "version"},
                                  paths);
        if (board.Pty.empty() || !version.Succeeded) {
            std::printf("link2 could not run: the board did not answer: %s\n", version.Out.c_str());
            return false;
        }
        // A version output without a usable boot section counts as the full 248 pages.
        pages = ApplicationPages(version.Out).value_or(kProgramPages);
    }
    const int programBytes = pages * 256;
    const std::string file = paths.Scratch + "/link2-program.hex";
    const std::string smallFile = paths.Scratch + "/link2-optiboot.hex";
    const std::string unoFile = paths.Scratch + "/link2-uno.hex";
    // 32,256 bytes make 126 pages for optiboot and 30,720 make 120 for our loader on the Uno. Both
    // sizes are whole pages, so the divisions lose nothing.
    if (!WriteProgramFile(file, pages) || !WriteProgramFile(smallFile, kOptibootBytes / 256) ||
        !WriteProgramFile(unoFile, kUnoBytes / 256)) {
        std::printf("link2 could not run: cannot write its files in %s\n", paths.Scratch.c_str());
        return false;
    }
    // Puts the options before the commands. With verifyOnly the write is left out, and the flash
    // must already hold the file.
    const auto cli = [&](std::vector<std::string> options, bool verifyOnly = false) {
        std::vector<std::string> argv = {paths.CommandLine, "-q", "--fast", "-b", std::to_string(kBaud)};
        if (pages < kProgramPages)
            argv.push_back("--only-file-pages");
        argv.insert(argv.end(), options.begin(), options.end());
        if (!verifyOnly)
            argv.insert(argv.end(), {"write-program", file});
        argv.insert(argv.end(), {"verify-program", file});
        return argv;
    };

    Series classic{"classic --fast: write+verify"};
    Series link2{"Link 2: write+verify"};
    Series again{"Link 2: the same file again"};
    Series verify{"Link 2: verify alone"};
    Series faster{"Link 2 at 1152000: write+verify"};
    Series plain{"Link 2 in 8N1 at 115200: write+verify"};
    Series uno{"Link 2 on the Uno's 328P at 117647: write+verify"};
    Series avrdude{"avrdude -c arduino, optiboot: write+verify"};
    std::string avrdudeMissing;
    // A text here also rules out the Uno series, whose result is only compared with avrdude's.
    if (settings.Optiboot.empty() || settings.Avrdude.empty() || settings.Avrsim.empty())
        avrdudeMissing = "no avrdude, optiboot or tavlik-avrsim in this build";

    std::printf("link2: %d runs on %s, at %d bit/s, a file of %d random pages; medians\n", settings.Runs,
                onRig ? settings.Firmware.c_str() : "tavlik-sim", kBaud, pages);
    // With 248 pages the text is "Skipped 248 of 248 pages"; a second write that sends even one
    // page does not count for its series.
    const std::string allSkipped = "Skipped " + std::to_string(pages) + " of " + std::to_string(pages) + " pages";
    std::fflush(stdout);
    for (int run = 0; run < settings.Runs; ++run) {
        // A board that already held the program would let the write skip pages, so each full write
        // needs a new one.
        const auto fresh = [&]() -> std::optional<Board> {
            Board board = StartBoard(boardArgv, paths);
            if (board.Pty.empty())
                return std::nullopt;
            return board;
        };
        if (auto board = fresh()) {
            std::vector<std::string> options = {"-p", board->Pty, "--protocol", "classic"};
            classic.Add(Run(cli(options), paths));
        } else {
            classic.Failure = "the board did not start: " + boardArgv.front();
        }
        // These three runs share one board and depend on their order: the first fills the flash,
        // the second finds every page in place, and the third verifies what the first wrote.
        if (auto board = fresh()) {
            const std::vector<std::string> options = {"-p", board->Pty};
            link2.Add(Run(cli(options), paths), "Protocol: Link 2");
            again.Add(Run(cli(options), paths), allSkipped);
            verify.Add(Run(cli(options, true), paths), "Protocol: Link 2");
        } else {
            link2.Failure = "the board did not start: " + boardArgv.front();
        }
        if (auto board = fresh()) {
            const std::vector<std::string> options = {"-p", board->Pty, "--job-baud", std::to_string(kJobBaud)};
            // The expected text shows that the job really changed its line rate.
            faster.Add(Run(cli(options), paths), "Line rate for the job: " + std::to_string(kJobBaud));
        } else {
            faster.Failure = "the board did not start: " + boardArgv.front();
        }
        if (auto board = fresh()) {
            // The same rate again: the switch only to 8N1.
            const std::vector<std::string> options = {"-p", board->Pty, "--job-baud", std::to_string(kBaud)};
            plain.Add(Run(cli(options), paths), "Line rate for the job: " + std::to_string(kBaud));
        } else {
            plain.Failure = "the board did not start: " + boardArgv.front();
        }
        if (avrdudeMissing.empty() && !settings.UnoFirmware.empty()) {
            // Our loader on the Uno, found at its own rate, the job on optiboot's line, on a
            // rig that honours the host's line.
            Board board = StartBoard({settings.Avrsim, "--pace", "--host-line", "--mcu", "atmega328p", "--frequency",
                                      std::to_string(kUnoClock), settings.UnoFirmware},
                                     paths);
            if (board.Pty.empty())
                uno.Failure = "the Uno board did not start";
            else if (settings.UnoRate == 0)
                uno.Failure = "no firmware build for the atmega328p in " + std::string(TAVLIK_FIRMWARE_BUILDS);
            else
                uno.Add(Run({paths.CommandLine, "-q", "--fast", "-b", std::to_string(settings.UnoRate), "--job-baud",
                             std::to_string(kOptibootLine), "-p", board.Pty, "--only-file-pages", "write-program",
                             unoFile, "verify-program", unoFile},
                            paths),
                        "Line rate for the job: " + std::to_string(kOptibootLine));
        }
        // avrdude gets a new rig as well. Its -D leaves out the chip erase, and it verifies by
        // itself after the write, so its time covers the same two steps as ours.
        if (avrdudeMissing.empty()) {
            Board board = StartBoard({settings.Avrsim, "--pace", "--reset-on-open", "--mcu", "atmega328p",
                                      "--frequency", "16000000", settings.Optiboot},
                                     paths);
            if (board.Pty.empty())
                avrdude.Failure = "the optiboot board did not start";
            else
                avrdude.Add(Run({settings.Avrdude, "-q", "-q", "-c", "arduino", "-p", "m328p", "-P", board.Pty, "-b",
                                 std::to_string(kBaud), "-D", "-U", "flash:w:" + smallFile + ":i"},
                                paths));
        }
        std::printf("  run %d of %d done\n", run + 1, settings.Runs);
        std::fflush(stdout);
    }

    bool allWithin = true;
    std::printf("\n  %-44s %9s %11s\n", "", "median s", "host CPU");
    for (const Series* series : {&classic, &link2, &again, &verify, &faster, &plain, &uno, &avrdude}) {
        // Tools that are not there give a line in the table but do not make the result false; a
        // series that failed does.
        if ((series == &avrdude || series == &uno) && !avrdudeMissing.empty()) {
            std::printf("  %-44s not measured: %s\n", series->Name, avrdudeMissing.c_str());
            continue;
        }
        if (!series->Measured()) {
            std::printf("  %-44s FAILED: %s\n", series->Name, series->Failure.c_str());
            allWithin = false;
            continue;
        }
        // The share is taken over the sums of all runs, the time beside it is the median. Measured
        // guarantees at least one run, so there is a wall time to divide by.
        std::printf("  %-44s %9.3f %10.2f%%\n", series->Name, series->Seconds(),
                    100.0 * series->Cpu / series->Wall);
    }
    std::printf("\n");
    if (link2.Measured()) {
        char wire[96];
        // Both write and verify have to fit into 1.15 times the wire time of the program sent
        // once: for 248 pages 6.61 s, so at most about 7.61 s.
        std::snprintf(wire, sizeof wire, "Link 2 write+verify / the program's wire time %.2f s",
                      WireSeconds(programBytes));
        PrintLimit(wire, link2.Seconds() / WireSeconds(programBytes), " x", kWireRatioLimit, allWithin);
        if (classic.Measured())
            PrintLimit("Link 2 write+verify / classic --fast write+verify", link2.Seconds() / classic.Seconds(), " x",
                       kClassicRatioLimit, allWithin);
    }
    if (plain.Measured()) {
        char wire[96];
        std::snprintf(wire, sizeof wire, "Link 2 in 8N1 write+verify / the 8N1 wire time %.2f s",
                      PlainWireSeconds(programBytes));
        PrintLimit(wire, plain.Seconds() / PlainWireSeconds(programBytes), " x", kWireRatioLimit, allWithin);
    }
    if (again.Measured())
        PrintLimit("the same file written and verified again", again.Seconds(), " s", kAgainLimit, allWithin);
    if (verify.Measured())
        PrintLimit("verify alone of a matching flash", verify.Seconds(), " s", kVerifyLimit, allWithin);
    if (faster.Measured())
        PrintLimit("write+verify on the faster line", faster.Seconds(), " s", kFasterLineLimit, allWithin);
    if (link2.Measured() && avrdude.Measured()) {
        // The two programs differ in size, 63,488 bytes at 248 pages against 32,256, so only the
        // times per byte can be compared.
        const double ours = link2.Seconds() / programBytes;
        const double theirs = avrdude.Seconds() / kOptibootBytes;
        std::printf("  per byte: Link 2 %.1f us, classic %.1f us, avrdude with optiboot %.1f us\n", ours * 1e6,
                    classic.Measured() ? classic.Seconds() / programBytes * 1e6 : 0.0, theirs * 1e6);
        PrintLimit("avrdude's time per byte / Link 2's, at least 3 (shown inverted)", ours / theirs, " x",
                   1.0 / kAvrdudeFactor, allWithin);
    }
    if (uno.Measured() && avrdude.Measured()) {
        // The same chip, rig and rate: our loader's application area against optiboot's.
        const double ours = uno.Seconds() / kUnoBytes;
        const double theirs = avrdude.Seconds() / kOptibootBytes;
        std::printf("  per byte on the Uno's 328P: Link 2 %.1f us, avrdude with optiboot %.1f us (%.2f x)\n",
                    ours * 1e6, theirs * 1e6, theirs / ours);
        // Our 20 us per byte against 60 us would give 0.333 and just meet the goal; a smaller
        // value is better.
        PrintLimit("on the Uno, avrdude's time per byte / Link 2's, at least 3 (inverted)", ours / theirs, " x",
                   1.0 / kAvrdudeFactor, allWithin);
    }
    // Over every Link 2 run: a run of a third of a second spends most of its CPU time
    // on starting the program.
    double cpu = 0;
    double wall = 0;
    // The classic, Uno and avrdude series are not in this sum. Add leaves failed runs out, so a
    // series with a failure still brings in its good ones.
    for (const Series* series : {&link2, &again, &verify, &faster, &plain}) {
        cpu += series->Cpu;
        wall += series->Wall;
    }
    // With no successful run there is nothing to divide by, and the goal is not printed.
    if (wall > 0)
        PrintLimit("host CPU over wall time, every Link 2 run", 100.0 * cpu / wall, " %", 100 * kCpuShareLimit,
                   allWithin);
    std::fflush(stdout);
    return allWithin;
}

} // namespace tavlik::bench
