/*
 * Measures how long writing and verifying a program takes against a simulator started for that one
 * case. RunCase starts the simulator, takes the pseudo-terminal's name from its first output line,
 * and hands it to the way of working that the case's kind selects: jobs in this process, a
 * command-line child, or the window. That step fills in the host side's figures; the simulator's
 * own CPU and wall time are read last, once it has ended. The program comes from a generator with
 * a fixed seed, so the image in memory and the files on disk hold the same bytes.
 */
#include "bench/BenchCase.h"
#include "bench/Measures.h"

#include "harness/ChildProcess.h"
#include "image/IntelHex.h"
#include "host/NullJobEvents.h"
#include "image/MemoryImages.h"
#include "jobs/Jobs.h"
#include "protocol/ClassicLoader.h"
#include "rs232/CRs232.h"
#include "line/Clock.h"
#include "rs232/DeviceFactory.h"

#include <sys/resource.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <random>

namespace tavlik::bench {
namespace {

using namespace std::chrono_literals;

// The events of a job that nobody watches; keeps the last log text.
class QuietWindow final : public NullJobEvents {
public:
    // RunJobs takes a failed job's reason from here. A result with an empty log line leaves the
    // earlier text in place.
    std::string LastLog;
    bool ReplaceExistingFile(const std::string&) override { return true; } // the run's own scratch files
    void Log(const std::string& text) override { LastLog = text; }
    void Result(const JobResult& result) override
    {
        if (!result.LogLine.empty())
            LastLog = result.LogLine;
    }
};

// Runs exchange and fills in its figures.
template <typename Exchange>
JobFigures Measure(const char* job, int pages, const LinkFloor& floor, Exchange&& exchange)
{
    JobFigures figures;
    figures.Job = job;
    figures.Pages = pages;
    figures.Floor = floor;
    // The two CPU readings enclose the two clock readings, so getrusage adds nothing to
    // WallSeconds.
    const double cpuBefore = HostCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    figures.Succeeded = exchange(figures.Failure);
    figures.WallSeconds = Seconds(std::chrono::steady_clock::now() - start);
    figures.HostCpuSeconds = HostCpuSeconds() - cpuBefore;
    return figures;
}

// The program every case writes: random bytes over the whole program range (none
// 0xFF, so that every page carries data), or one page of them.
std::unique_ptr<MemoryImages> ProgramImage(int programBytes)
{
    auto images = std::make_unique<MemoryImages>();
    std::fill(std::begin(images->FlashImage), std::end(images->FlashImage), 0xFF);
    // The default seed gives the same sequence on each call, so a one-page image equals page 0 of
    // the full one. Bytes past programBytes stay 0xFF.
    std::minstd_rand random;
    std::uniform_int_distribution<int> byte(0, 254);
    for (int i = 0; i < programBytes; ++i)
        images->FlashImage[i] = std::uint8_t(byte(random));
    return images;
}

// Times a write and then a verify through one port object, as two entries in figures.Jobs. The
// clock and the device factory are declared before the port because its environment carries their
// addresses, so they are destroyed after it. A port that does not open sets Error and leaves no
// job figures.
void RunJobs(const CaseSettings& settings, int pages, const std::string& pty, const BenchPaths& paths,
             CaseFigures& figures)
{
    SystemClock clock;
    StandardDeviceFactory devices(clock, {});
    PortEnvironment environment;
    environment.Devices = &devices;
    environment.Time = &clock;
    environment.ProfilePath = paths.Scratch + "/no-profile.INI"; // the defaults: 8E2
    environment.PortNameOverride = pty;
    environment.BaudRateOverride = settings.BaudRate;
    environment.SaveOnExit = false;
    CRs232 port(std::move(environment));
    if (!port.IsOpen()) {
        figures.Error = port.StatusText;
        return;
    }
    ClassicLink link(port, [](const std::string& report) { std::cerr << report << '\n'; }, settings.Timing);
    const auto images = ProgramImage(kProgramPages * kPageSize);
    std::minstd_rand random;
    QuietWindow window;
    ClassicLoader loader(link);
    JobContext job{loader, window, *images, random};
    const bool wholeJobs = pages == kProgramPages;

    figures.Jobs.push_back(Measure("write", pages, FloorOf(FlashJob::Write, pages, settings.Timing, settings.BaudRate),
                                   [&](std::string& failure) {
        if (wholeJobs) {
            // A job counts as done only when it returns 1. Its reason for failing reaches the
            // window, not the return value, while the page loop below gets its text from the link.
            const bool ok = WriteProgram(job) == 1;
            failure = ok ? "" : window.LastLog;
            return ok;
        }
        // Lies inside the timed exchange, so the drain counts towards WallSeconds.
        link.DrainInput();
        for (int page = 0; page < pages; ++page) {
            if (!link.PageWrite(images->FlashImage + page * kPageSize, page, &failure))
                return false;
        }
        return true;
    }));
    // Runs even when the write failed, and then has its own result.
    figures.Jobs.push_back(Measure("verify", pages,
                                   FloorOf(FlashJob::Verify, pages, settings.Timing, settings.BaudRate),
                                   [&](std::string& failure) {
        if (wholeJobs) {
            const bool ok = VerifyProgram(job) == 1;
            failure = ok ? "" : window.LastLog;
            return ok;
        }
        link.DrainInput();
        for (int page = 0; page < pages; ++page) {
            std::uint8_t* back = images->ReadBackImage + page * kPageSize;
            if (!link.ReadPage(back, page, &failure))
                return false;
            // Compares with the image in memory that the write took its pages from, so the first
            // page that differs ends the run and is named.
            if (!std::equal(back, back + kPageSize, images->FlashImage + page * kPageSize)) {
                failure = "page " + std::to_string(page) + " differs";
                return false;
            }
        }
        return true;
    }));
}

// tavlik-cli writing and verifying file on the simulator's line, timed from its start
// to its exit; its own profile directory, so that no user's settings count.
void RunCommandLine(const CaseSettings& settings, const std::string& pty, const std::string& file, int pages,
                    bool onlyFilePages, const BenchPaths& paths, CaseFigures& figures)
{
    // One process runs both commands, each followed by the file, so there is a single time for the
    // pair and one "write+verify" entry.
    std::vector<std::string> argv = {paths.CommandLine, "-p", pty, "-b", std::to_string(settings.BaudRate), "--fast",
                                     "-q"};
    if (onlyFilePages)
        argv.push_back("--only-file-pages");
    for (const char* command : {"write-program", "verify-program"}) {
        argv.push_back(command);
        argv.push_back(file);
    }
    const test::ProcessResult run = test::RunProcess(argv, {"XDG_CONFIG_HOME=" + paths.Scratch}, 120s);
    JobFigures job;
    job.Job = "write+verify";
    job.Pages = pages;
    // The floor is that of the fast timing whatever settings.Timing says, because argv carries
    // --fast. Write and verify are added since the measured time covers both.
    job.Floor = FloorOf(FlashJob::Write, pages, LinkTiming::Fast, settings.BaudRate) +
                FloorOf(FlashJob::Verify, pages, LinkTiming::Fast, settings.BaudRate);
    job.Succeeded = run.ExitCode == 0;
    job.Failure = job.Succeeded ? "" : run.Out + run.Err;
    job.WallSeconds = Seconds(run.Elapsed);
    // The child's own usage: HostCpuSeconds reads only this process and would miss it.
    job.HostCpuSeconds = CpuSeconds(run.Usage);
    figures.Jobs.push_back(job);
}

} // namespace

double HostCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return CpuSeconds(usage);
}

// RunCase names its files by page count alone, so a later case may find the file already there;
// the window's yes to replacing it lets the save go on.
bool WriteProgramFile(const std::string& path, int pages)
{
    QuietWindow window;
    const auto images = ProgramImage(pages * kPageSize);
    return SaveHexFile(path, images->FlashImage, pages * kPageSize, window) != 0;
}

CaseFigures RunCase(const CaseSettings& settings, int pages, const BenchPaths& paths)
{
    CaseFigures figures;
    // Its own runtime directory: the benchmark's simulator is nobody else's port.
    test::ChildProcess simulator({paths.Simulator}, {"XDG_RUNTIME_DIR=" + paths.Scratch});
    const std::string pty = simulator.Started() ? simulator.ReadLine(5s).value_or("") : "";
    if (pty.empty()) {
        figures.Error = "tavlik-sim did not start: " + paths.Simulator + " " + simulator.Error();
        return figures;
    }

    const int filePages = settings.Kind == CaseKind::OnePage ? 1 : kProgramPages;
    const std::string file = paths.Scratch + "/program-" + std::to_string(filePages) + ".hex";
    // The Jobs kind builds its image in memory and needs no file.
    if (settings.Kind != CaseKind::Jobs && !WriteProgramFile(file, filePages)) {
        figures.Error = "cannot write " + file;
        return figures;
    }
    switch (settings.Kind) {
    case CaseKind::Jobs: RunJobs(settings, pages, pty, paths, figures); break;
    case CaseKind::CommandLine: RunCommandLine(settings, pty, file, kProgramPages, false, paths, figures); break;
    case CaseKind::OnePage: RunCommandLine(settings, pty, file, 1, true, paths, figures); break;
    case CaseKind::Window: RunWindowCase(pty, file, paths, figures); break;
    }

    // Has to come after the case's work, as the usage is complete only when the process has ended.
    // The early returns above leave both simulator figures at 0.
    const test::ProcessResult ended = simulator.Wait(0ms); // stops it
    figures.SimulatorCpuSeconds = CpuSeconds(ended.Usage);
    figures.SimulatorWallSeconds = Seconds(ended.Elapsed);
    return figures;
}

} // namespace tavlik::bench
