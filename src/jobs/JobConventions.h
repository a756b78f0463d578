#pragma once
// What the jobs share: the one loop over pages or blocks with its progress display and
// event pump, and the ways a job reports how it ended.

#include "jobs/Jobs.h"

#include <cstdint>
#include <string>

namespace tavlik {

// Where the progress display stands after one unit.
struct UnitProgress {
    int Position;   // of the 0..248 bar
    double Percent; // shown with "%6.2f%%"
};

// Flash page: the bar shows the page number, the label page / pagesInScale * 100.
UnitProgress PageProgress(int page, int pagesInScale);
// done of count units over the whole bar: done * 248 / count (truncated), label
// done / count * 100.
UnitProgress ShareProgress(int done, int count);
// EEPROM block starting at address, on a scale that ends at scaleAddress:
// bar address * 248 / scaleAddress (truncated), label address / scaleAddress * 100.
UnitProgress BlockProgress(int address, int scaleAddress);

// The label text of a percent value: "%6.2f%%", with a decimal point in any locale.
std::string PercentLabel(double percent);
// After a successful unit: bar, label, then the pending window events.
void ShowUnitDone(WindowServices& ui, UnitProgress progress);
// After the last unit; the bar stays where the last unit left it.
void ShowAllUnitsDone(WindowServices& ui);

// The reports return the job's result: 0 for a problem, 1 for a success.
// Warning box with the text, then the text as a log line.
int ReportProblem(WindowServices& ui, const std::string& text);
// A failed command: purge without a text, then ReportProblem.
int ReportCommandFailure(JobContext& job, const std::string& errorText);
// Information box, then the log line.
int ReportSuccess(WindowServices& ui, const std::string& boxText, const std::string& logLine);

// Bytes that differ between two images over count bytes.
int CountMismatches(const std::uint8_t* a, const std::uint8_t* b, int count);
// No mismatches: "OK" and logLine, returning 1; else the mismatch count as a problem.
int ReportComparison(WindowServices& ui, int mismatches, const std::string& logLine);

// The save dialog of the read-to-file jobs. False when the user cancels.
bool AskHexSavePath(WindowServices& ui, const char* title, const std::string& initialPath,
                    std::string& chosenPath);

// Runs command(unit, errorText) for units 0..count-1 in ascending order, showing
// progress(unit) after each success and the end label after the last. The first
// failure is reported by the convention and ends the loop. Returns 1 when every unit
// succeeded.
template <class Command, class Progress>
int WalkUnits(JobContext& job, int count, Command&& command, Progress&& progress)
{
    std::string errorText;
    for (int unit = 0; unit < count; ++unit) {
        if (!command(unit, errorText))
            return ReportCommandFailure(job, errorText);
        ShowUnitDone(job.Ui, progress(unit));
    }
    ShowAllUnitsDone(job.Ui);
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
