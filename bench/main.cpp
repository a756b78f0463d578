// tavlik-bench: how fast the program is written and verified over a pseudo-terminal
// against tavlik-sim, which paces its replies at the line rate, compared with what the
// link must cost; and how much CPU the host spends meanwhile. Not a test: standard
// timing at 9600 takes minutes (choose cases and pages).

#include "bench/BenchCase.h"

#include <getopt.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tavlik;
using namespace tavlik::bench;

const std::vector<CaseSettings> kCases = {
    {"standard-9600", LinkTiming::Standard, 9600},
    {"standard-115200", LinkTiming::Standard, 115200},
    {"fast-9600", LinkTiming::Fast, 9600},
    {"fast-115200", LinkTiming::Fast, 115200},
};

void PrintUsage(std::FILE* to)
{
    std::fprintf(to,
                 "Usage: tavlik-bench [--cases LIST] [--pages N] [--sim PATH]\n"
                 "  --cases LIST   comma-separated, of standard-9600 standard-115200 fast-9600 fast-115200"
                 " (default: all)\n"
                 "  --pages N      pages per job, 1 to %d (default %d: the jobs themselves; fewer run the\n"
                 "                 same exchange over the first N pages, and the ratios hold per page)\n"
                 "  --sim PATH     the tavlik-sim to run (default: the one of this build)\n",
                 kProgramPages, kProgramPages);
}

bool SelectCases(const std::string& list, std::vector<CaseSettings>& chosen)
{
    std::istringstream names(list);
    for (std::string name; std::getline(names, name, ',');) {
        const auto found = std::find_if(kCases.begin(), kCases.end(), [&](const CaseSettings& c) { return c.Name == name; });
        if (found == kCases.end())
            return false;
        chosen.push_back(*found);
    }
    return !chosen.empty();
}

const char* JobName(FlashJob job) { return job == FlashJob::Write ? "write" : "verify"; }

void PrintFigures(const CaseSettings& settings, const CaseFigures& figures)
{
    if (!figures.Error.empty()) {
        std::printf("%-16s could not run: %s\n", settings.Name.c_str(), figures.Error.c_str());
        return;
    }
    for (const JobFigures& job : figures.Jobs) {
        const double floor = job.Floor.Total();
        const double ptyFloor = job.Floor.WithoutHostBytes();
        std::printf("%-16s %-6s %5d %9.2f %9.2f %6.2f %9.2f %6.2f %8.2f%%  %s\n", settings.Name.c_str(),
                    JobName(job.Job), job.Pages, job.WallSeconds, floor, job.WallSeconds / floor, ptyFloor,
                    job.WallSeconds / ptyFloor, 100.0 * job.HostCpuSeconds / job.WallSeconds,
                    job.Succeeded ? "ok" : ("FAILED: " + job.Failure).c_str());
    }
    if (figures.SimulatorWallSeconds > 0)
        std::printf("%-16s tavlik-sim CPU %.2f%% of its %.1f s\n", settings.Name.c_str(),
                    100.0 * figures.SimulatorCpuSeconds / figures.SimulatorWallSeconds, figures.SimulatorWallSeconds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<CaseSettings> cases;
    int pages = kProgramPages;
    std::string simulator = std::string(TAVLIK_BINARY_DIR) + "/src/sim/tavlik-sim";

    const option longOptions[] = {
        {"cases", required_argument, nullptr, 'c'},
        {"pages", required_argument, nullptr, 'n'},
        {"sim", required_argument, nullptr, 's'},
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
        case 'n': {
            char* end = nullptr;
            const long n = std::strtol(optarg, &end, 10);
            if (end == optarg || *end != '\0' || n < 1 || n > kProgramPages) {
                std::fprintf(stderr, "tavlik-bench: --pages takes 1 to %d\n", kProgramPages);
                return 2;
            }
            pages = int(n);
            break;
        }
        case 's': simulator = optarg; break;
        case 'h': PrintUsage(stdout); return 0;
        default: PrintUsage(stderr); return 2;
        }
    }
    if (optind < argc) {
        PrintUsage(stderr);
        return 2;
    }
    if (cases.empty())
        cases = kCases;

    std::string scratch = (std::filesystem::temp_directory_path() / "tavlik-bench-XXXXXX").string();
    if (mkdtemp(scratch.data()) == nullptr) {
        std::perror("tavlik-bench: mkdtemp");
        return 1;
    }
    std::printf("floor: the drains, every character at the line rate (8E2, 12 bits) and the device's"
                " programming time;\npty floor: the same without the host's characters, which tavlik-sim"
                " takes as they are read\n\n");
    std::printf("%-16s %-6s %5s %9s %9s %6s %9s %6s %9s\n", "case", "job", "pages", "wall s", "floor s", "ratio",
                "pty fl s", "ratio", "host CPU");
    bool allSucceeded = true;
    for (const CaseSettings& settings : cases) {
        const CaseFigures figures = RunCase(settings, pages, simulator, scratch);
        PrintFigures(settings, figures);
        allSucceeded = allSucceeded && figures.Error.empty();
        for (const JobFigures& job : figures.Jobs)
            allSucceeded = allSucceeded && job.Succeeded;
    }
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return allSucceeded ? 0 : 1;
}
