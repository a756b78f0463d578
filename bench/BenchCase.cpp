#include "bench/BenchCase.h"

#include "ChildProcess.h"
#include "image/MemoryImages.h"
#include "jobs/Jobs.h"
#include "serial/CRs232.h"
#include "serial/Clock.h"
#include "serial/DeviceFactory.h"

#include <sys/resource.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <random>

namespace tavlik::bench {
namespace {

using namespace std::chrono_literals;

// The window services of a job that nobody watches; keeps the last log text.
class QuietWindow final : public WindowServices {
public:
    std::string LastLog;
    int MessageBox(const std::string&, unsigned) override { return IDOK; }
    bool FileDialog(const FileDialogRequest&, std::string&) override { return false; }
    bool ReplaceExistingFile(const std::string&) override { return false; }
    void SetItemText(int, const std::string&) override {}
    void EnableItem(int, bool) override {}
    void CheckItem(int, bool) override {}
    bool IsItemChecked(int) override { return false; }
    void AppendLog(const std::string& text) override { LastLog = text; }
    void ClearLog() override {}
    void SetProgress(int) override {}
    void PumpEvents() override {}
    void EndWindow() override {}
};

// User and system time.
double CpuSeconds(const rusage& usage)
{
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double HostCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return CpuSeconds(usage);
}

// Runs job over pages pages and fills in its figures.
template <typename Exchange>
JobFigures Measure(FlashJob job, int pages, const CaseSettings& settings, Exchange&& exchange)
{
    JobFigures figures;
    figures.Job = job;
    figures.Pages = pages;
    figures.Floor = FloorOf(job, pages, settings.Timing, settings.BaudRate);
    const double cpuBefore = HostCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    figures.Succeeded = exchange(figures.Failure);
    figures.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.HostCpuSeconds = HostCpuSeconds() - cpuBefore;
    return figures;
}

} // namespace

CaseFigures RunCase(const CaseSettings& settings, int pages, const std::string& simulatorPath,
                    const std::string& scratchDirectory)
{
    CaseFigures figures;
    // Its own runtime directory: the benchmark's simulator is nobody else's port.
    test::ChildProcess simulator({simulatorPath}, {"XDG_RUNTIME_DIR=" + scratchDirectory});
    const std::string pty = simulator.Started() ? simulator.ReadLine(5s).value_or("") : "";
    if (pty.empty()) {
        figures.Error = "tavlik-sim did not start: " + simulatorPath + " " + simulator.Error();
        return figures;
    }

    SystemClock clock;
    StandardDeviceFactory devices(clock, {});
    PortEnvironment environment;
    environment.Devices = &devices;
    environment.Time = &clock;
    environment.ProfilePath = scratchDirectory + "/no-profile.INI"; // the defaults: 8E2
    environment.AfterLoad = [&](CRs232& port) {
        port.PortName = pty;
        port.BaudRate = settings.BaudRate;
    };
    environment.SaveOnExit = false;
    CRs232 port(std::move(environment));
    if (!port.IsOpen()) {
        figures.Error = port.StatusText;
        return figures;
    }
    BootLink link(port, [](const std::string& report) { std::cerr << report << '\n'; }, settings.Timing);

    const auto images = std::make_unique<MemoryImages>();
    std::minstd_rand random;
    std::uniform_int_distribution<int> byte(0, 254);
    for (std::uint8_t& b : images->FlashImage)
        b = std::uint8_t(byte(random));
    QuietWindow window;
    JobContext job{link, window, *images, random};
    const bool wholeJobs = pages == kProgramPages;

    figures.Jobs.push_back(Measure(FlashJob::Write, pages, settings, [&](std::string& failure) {
        if (wholeJobs) {
            const bool ok = WriteProgram(job) == 1;
            failure = ok ? "" : window.LastLog;
            return ok;
        }
        link.DrainInput();
        for (int page = 0; page < pages; ++page) {
            if (!link.PageWrite(images->FlashImage + page * kPageSize, page, &failure))
                return false;
        }
        return true;
    }));
    figures.Jobs.push_back(Measure(FlashJob::Verify, pages, settings, [&](std::string& failure) {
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
            if (!std::equal(back, back + kPageSize, images->FlashImage + page * kPageSize)) {
                failure = "page " + std::to_string(page) + " differs";
                return false;
            }
        }
        return true;
    }));

    const test::ProcessResult ended = simulator.Wait(0ms); // stops it
    figures.SimulatorCpuSeconds = CpuSeconds(ended.Usage);
    figures.SimulatorWallSeconds = std::chrono::duration<double>(ended.Elapsed).count();
    return figures;
}

} // namespace tavlik::bench
