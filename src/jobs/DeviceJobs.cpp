// The jobs that act on the device itself: versions, start, fuse and lock bytes.

#include "jobs/JobConventions.h"

#include <array>
#include <cstdio>

namespace tavlik {

int LinkTest(JobContext& job)
{
    std::array<std::uint8_t, 4> version{};
    std::string error;
    if (!job.Loader.ReadVersion(version, error)) {
        ReportProblem(job.Events, "ErrorExchange");
        job.Loader.PurgeInput();
        return 0;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Boot:%d.%d Prog:%d.%d", version[0], version[1], version[2], version[3]);
    JobResult result = TextResult(true, text, MB_ICONINFORMATION);
    result.Versions = version;
    job.Events.Result(result);
    return 1;
}

// The refusal of a loader whose application area is erased (its first word reads
// 0xFFFF): it stays in itself rather than run into empty flash.
constexpr const char* kStartRefused = "Error End StartProgram Status=-(45)";

int TestStart(JobContext& job)
{
    std::string error;
    // StartProgram clears the line on its own failure; nothing more to clear here.
    if (!job.Loader.StartProgram(error)) {
        ReportProblem(job.Events, error);
        if (error == kStartRefused)
            job.Events.Log("The loader refused the start: the application area is empty (its first word is "
                           "erased); write the program first\r\n");
        return 0;
    }
    JobResult started = {true, "OK", MB_ICONINFORMATION, "TestStart OK\r\n"};
    started.ProgramStarted = true;
    job.Events.Result(started);
    return 1;
}

int ReadBlbBits(JobContext& job)
{
    job.Loader.DrainInput();
    std::array<std::uint8_t, 4> fuses{};
    std::string error;
    if (!job.Loader.ReadFuseBytes(fuses, error))
        return ReportCommandFailure(job, error);
    char report[128];
    std::snprintf(report, sizeof report, "FuseLowBits=%x\r\nFuseHighBits=%x\r\nFuseExtBits=%x\r\nBlbBits=%x\r\n",
                  unsigned(fuses[0]), unsigned(fuses[3]), unsigned(fuses[2]), unsigned(fuses[1]));
    JobResult read = {true, "OK", MB_ICONINFORMATION, "ReadBlbBits OK\r\n"};
    // Shown in the log's place only: the closing log line puts the log back.
    read.Shown = report;
    read.Fuses = fuses;
    job.Events.Result(read);
    return 1;
}

int WriteLockBits(JobContext& job)
{
    job.Loader.DrainInput();
    if (!job.Input.Confirmed && !job.Events.Ask(kWriteLockQuestion))
        return 0;
    std::string error;
    if (!job.Loader.WriteLockBits(LockByteOf(job.Input.LockBits), error))
        return ReportCommandFailure(job, error);
    return ReportSuccess(job.Events, "OK", "WriteBlbBits OK\r\n");
}

} // namespace tavlik
