#pragma once
// One benchmark case: a fresh tavlik-sim on a pseudo-terminal, a port object on it at
// the case's rate and timing, and the program written and then verified.

#include "bench/LinkFloor.h"
#include "protocol/BootLink.h"

#include <string>
#include <vector>

namespace tavlik::bench {

// Pages 0 to 247: what WriteProgram writes and VerifyProgram reads.
inline constexpr int kProgramPages = 248;

struct CaseSettings {
    std::string Name; // "standard-9600", ...
    LinkTiming Timing = LinkTiming::Standard;
    int BaudRate = 9600;
};

struct JobFigures {
    FlashJob Job = FlashJob::Write;
    int Pages = 0;
    bool Succeeded = false;
    std::string Failure;       // the job's last log text when it failed
    double WallSeconds = 0;
    double HostCpuSeconds = 0; // this process, user and system
    LinkFloor Floor;
};

struct CaseFigures {
    std::vector<JobFigures> Jobs;
    double SimulatorCpuSeconds = 0; // the whole run of tavlik-sim
    double SimulatorWallSeconds = 0;
    std::string Error;              // the case could not run at all
};

// pages: 1 to 248; 248 runs the jobs WriteProgram and VerifyProgram themselves, fewer
// run the same exchange (one drain, then one command per page) over the first pages.
CaseFigures RunCase(const CaseSettings& settings, int pages, const std::string& simulatorPath,
                    const std::string& scratchDirectory);

} // namespace tavlik::bench
