#pragma once
// Everything the two hosts can run, in one table: the window's buttons and the command
// line's commands both come from it, so that a new job is added here alone.

#include "image/MemoryImages.h"
#include "host/WindowServices.h"
#include "jobs/Jobs.h"

#include <ranges>
#include <span>
#include <string_view>

namespace tavlik {

enum class JobKind {
    Ports,
    Version,
    ReadVersion,
    WriteProgram,
    VerifyProgram,
    ReadProgram,
    WriteEeprom,
    VerifyEeprom,
    ReadEeprom,
    Fuses,
    WriteLock,
    Start,
    TestBuffer,
    TestFlash,
    TestEeprom,
    HexInfo,
    HexInfoEeprom,
    ClearLog,
};

// What the command line takes after the command's name.
enum class JobArgument {
    None,
    File,      // one FILE
    LockBoxes, // any of blb01 blb02 blb11 blb12
};

using FileLoader = int (*)(MemoryImages&, WindowServices&);
using Job = int (*)(JobContext&);

struct JobEntry {
    JobKind Kind;
    int ControlId;           // the window's button; 0 when it has none
    const char* CommandName; // tavlik-cli's command; null when it has none
    JobArgument Argument;
    bool NeedsDevice;        // runs over the port
    bool SavesFile;          // writes the file it is given
    // The file it loads. The command line loads FILE with it before the job; the window
    // loads with its "..." buttons, whose entries have a loader and no job.
    FileLoader LoadFirst;
    Job RunJob;              // null: the entry is its load alone (or the port listing)
    const char* Help;        // one line for tavlik-cli --help
    Abilities Needs = {};    // what the job asks of the device's loader
};

// Every entry, in the order tavlik-cli --help lists its commands.
std::span<const JobEntry> AllJobs();
const JobEntry& EntryOf(JobKind kind);
// Null for a control that runs no job.
const JobEntry* EntryOfControl(int controlId);

// Runs the entry's job as both hosts do. A job on the device first finds out whether
// the loader can do it (if not it ends at once with CannotText as its problem
// report), then runs between the loader's Begin and End; a part whose memories the
// images cannot hold ends it the same way. Returns the job's result.
int RunJob(const JobEntry& entry, JobContext& job);

// The entries that the command line names, in --help order.
inline auto CommandEntries()
{
    return AllJobs() | std::views::filter([](const JobEntry& entry) { return entry.CommandName != nullptr; });
}

} // namespace tavlik
