#pragma once
// What the jobs share: the one loop over pages or blocks with its progress report, and
// the ways a job reports how it ended.

#include "jobs/Jobs.h"

#include <cstdint>
#include <string>

namespace tavlik {

// The host has asked the job to stop.
inline bool Stopped(const JobContext& job) { return job.StopRequested && job.StopRequested(); }

// done of count units, bar and label alike.
JobProgress ShareProgress(int done, int count);
// EEPROM block starting at address, on a scale that ends at scaleAddress.
JobProgress BlockProgress(int address, int scaleAddress);

// The reports return the job's result: 0 for a problem, 1 for a success.
// Warning box with the text, then the text as a log line.
int ReportProblem(JobEvents& events, const std::string& text);
// A failed command: purge without a text, then ReportProblem.
int ReportCommandFailure(JobContext& job, const std::string& errorText);
// Information box, then the log line.
int ReportSuccess(JobEvents& events, const std::string& boxText, const std::string& logLine);

// Bytes that differ between two images over count bytes.
int CountMismatches(const std::uint8_t* a, const std::uint8_t* b, int count);
// No mismatches: "OK" and logLine, returning 1; else the mismatch count as a problem.
// Either way the result carries the count.
int ReportComparison(JobEvents& events, int mismatches, const std::string& logLine);

// Where a read-to-file job saves: the input's path, or the one the user chooses in
// the save dialog of title. False when the user cancels.
bool HexSavePath(JobContext& job, const char* title, const std::string& initialPath, std::string& chosenPath);

// Runs command(unit, errorText) for units 0..count-1 in ascending order, reporting
// progress(unit) after each success and the end of the progress after the last. The
// first failure is reported by the convention and ends the loop; a stop request ends it
// after the unit, unreported. Returns 1 when every unit succeeded.
template <class Command, class Progress>
int WalkUnits(JobContext& job, int count, Command&& command, Progress&& progress)
{
    std::string errorText;
    for (int unit = 0; unit < count; ++unit) {
        if (!command(unit, errorText))
            return ReportCommandFailure(job, errorText);
        job.Events.UnitDone(progress(unit));
        if (Stopped(job))
            return 0;
    }
    job.Events.AllUnitsDone();
    return 1;
}

// The job's one drain, then WalkUnits.
template <class Command, class Progress>
int RunUnits(JobContext& job, int count, Command&& command, Progress&& progress)
{
    job.Loader.DrainInput();
    return WalkUnits(job, count, std::forward<Command>(command), std::forward<Progress>(progress));
}

} // namespace tavlik
