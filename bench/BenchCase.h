#pragma once
// One benchmark case: a fresh tavlik-sim on a pseudo-terminal and one way of writing
// and verifying the program on it: the jobs in this process on a port object at the
// case's rate and timing, the tavlik-cli program, or the window.

#include "bench/LinkFloor.h"
#include "parts/PartTable.h"
#include "protocol/ClassicLink.h"

#include <string>
#include <vector>

namespace tavlik::bench {

// Pages 0 to 247: what WriteProgram writes and VerifyProgram reads.
inline constexpr int kProgramPages = kClassicPart.ApplicationPages();

enum class CaseKind {
    Jobs,        // WriteProgram and VerifyProgram in this process
    CommandLine, // tavlik-cli --fast write-program FILE verify-program FILE
    Window,      // the window with FastLink=1: load, then its two program buttons
    OnePage,     // tavlik-cli --fast --only-file-pages on a file of one page
};

struct CaseSettings {
    std::string Name; // "standard-9600", ...
    CaseKind Kind = CaseKind::Jobs;
    LinkTiming Timing = LinkTiming::Standard;
    int BaudRate = 9600;
};

struct JobFigures {
    std::string Job; // "write", "verify", "write+verify"
    int Pages = 0;
    bool Succeeded = false;
    std::string Failure;       // the job's last log text when it failed
    double WallSeconds = 0;
    double HostCpuSeconds = 0; // the host's process, user and system
    LinkFloor Floor;
};

struct CaseFigures {
    std::vector<JobFigures> Jobs;
    double SimulatorCpuSeconds = 0; // the whole run of tavlik-sim
    double SimulatorWallSeconds = 0;
    std::string Error;              // the case could not run at all
};

struct BenchPaths {
    std::string Simulator;   // tavlik-sim
    std::string CommandLine; // tavlik-cli
    std::string Scratch;     // a directory of the run's own
};

// The benchmark's program, pages 0 to pages - 1 of it, as an Intel HEX file.
bool WriteProgramFile(const std::string& path, int pages);

// pages: 1 to 248; 248 runs the jobs WriteProgram and VerifyProgram themselves, fewer
// run the same exchange (one drain, then one command per page) over the first pages.
// Only the Jobs kind takes fewer pages.
CaseFigures RunCase(const CaseSettings& settings, int pages, const BenchPaths& paths);

// The window case, in window/ when the window is built; fills figures.
bool WindowCaseAvailable();
void RunWindowCase(const std::string& pty, const std::string& hexFile, const BenchPaths& paths,
                   CaseFigures& figures);

// User and system time of this process.
double HostCpuSeconds();

} // namespace tavlik::bench
