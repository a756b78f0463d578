#pragma once
// The narrow interface through which the jobs and the file loaders report: how far
// they are, their log lines, how they ended, and the few things they ask. The window
// (ui/, through its adapter) and the command line (cli/) each implement it; a job knows
// nothing of either.

#include "host/BoxFlags.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tavlik {

// The progress display's scale: the window's bar runs from 0 to 248.
constexpr int kProgressRange = 248;

// How far a job is after one of its units: Done of Total, which the label shows as a
// percentage. The bar is full at BarFull done: Total, but for a job whose bar has
// always filled before its label said 100 %.
struct JobProgress {
    int Done;
    int Total;   // above 0
    int BarFull; // above 0
};

// Where the bar stands: Done * kProgressRange / BarFull, truncated; beyond the range
// it shows as the nearer end.
int BarPosition(const JobProgress& progress);
// Done / Total * 100.
double Percent(const JobProgress& progress);

// "%6.2f%%" of percent, with a decimal point in any locale.
std::string PercentLabel(double percent);
// The label once the last unit is done.
inline constexpr const char* kAllDoneLabel = "100.0%";

// How a job, a load or a save reports a step's end: a box with its text, then the same
// words in the log. A load reports twice (the reader's result, then the loader's).
struct JobResult {
    bool Ok = false;
    std::string BoxText;   // none when empty
    unsigned BoxFlags = MB_OK; // MB_ICONINFORMATION, MB_ICONWARNING or MB_OK (the warning icon)
    std::string LogLine;   // appended after the box, with its "\r\n"; none when empty
    // What a comparison counted: the bytes that differ (0 for a match).
    std::optional<int> Mismatches;
    // Shown where the log is, before the box, until the log line puts the log back:
    // the fuse report. None when empty.
    std::string Shown;
    // The fuse and lock bytes read: fuse low, lock, fuse extended, fuse high.
    std::optional<std::array<std::uint8_t, 4>> Fuses;
    // The versions the link test read: the loader's major and minor, the program's.
    std::optional<std::array<std::uint8_t, 4>> Versions;
    // The device's program runs now: the window closes.
    bool ProgramStarted = false;
};

// A result whose box and log line say the same: text, then text with "\r\n".
JobResult TextResult(bool ok, const std::string& text, unsigned boxFlags);

// What a file dialog offers: an open or a save dialog, its title, the default
// extension, the initial path, the filter in "desc|pattern|desc|pattern||" form.
struct FileDialogRequest {
    bool Save = false;
    std::string Title;
    std::string DefaultExtension; // added to a typed name that has none
    std::string InitialPath;      // full path or empty
    std::string Filter;           // the first entry is selected
    unsigned Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT;
};

// The two input files, each with its image and the jobs that send it.
enum class InputFile { Program, Eeprom };

class JobEvents {
public:
    virtual ~JobEvents() = default;

    // After each unit of a job. The host shows it, then lets its pending events through
    // without waiting for new ones (the window keeps painting; the command line takes
    // note of a stop signal).
    virtual void UnitDone(const JobProgress& progress) = 0;
    // After the last unit: the label shows kAllDoneLabel; the bar stays.
    virtual void AllUnitsDone() = 0;
    // A line for the log, with its "\r\n".
    virtual void Log(const std::string& text) = 0;
    // A step has ended; see JobResult for the order the host shows it in.
    virtual void Result(const JobResult& result) = 0;
    // A question with the answers yes and no (the window asks in a warning box). True
    // for yes.
    virtual bool Ask(const std::string& question) = 0;
    // A file for a load or a save to use, when the job's input names none. True with
    // the full path chosen; false when the user cancels.
    virtual bool ChoosePath(const FileDialogRequest& request, std::string& path) = 0;
    // A save found its path taken by now (a file or a link). True lets it replace that:
    // the window's save dialog has asked already. A host that refuses says why itself.
    virtual bool ReplaceExistingFile(const std::string& path) = 0;
    // A load has opened its file and is about to read it (the window shows the path).
    virtual void InputOpened(InputFile file, const std::string& path) = 0;
    // A load has ended, cancelled loads aside: the image holds the file (loaded), or
    // nothing a job may send (the window enables or disables the jobs that send it).
    virtual void InputLoaded(InputFile file, bool loaded) = 0;
};

} // namespace tavlik
