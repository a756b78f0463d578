#pragma once
// Everything the two hosts can run, in one table: the command line's commands and the
// window's buttons (ui/ButtonJobs.h binds them) both come from it, so that a new job
// is added here and, for the window, given a button there.

#include "jobs/Jobs.h"

#include <optional>
#include <span>
#include <string_view>

namespace tavlik {

enum class JobKind {
    Ports,
    Version,
    Detect,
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
};

// What the command line takes after the command's name.
enum class JobArgument {
    None,
    File,      // one FILE
    LockBoxes, // any of blb01 blb02 blb11 blb12
};

using Job = int (*)(JobContext&);

struct JobEntry {
    JobKind Kind;
    const char* CommandName; // tavlik-cli's command
    JobArgument Argument;
    bool NeedsDevice;        // runs over the port
    bool SavesFile;          // writes the file it is given
    // The input file it loads (LoadInputFile). The command line loads FILE before the
    // job; the window's "..." buttons run the entries that load a file and have no job.
    std::optional<InputFile> LoadsFile;
    Job RunJob;              // null: the entry is its load alone (or the port listing)
    const char* Help;        // one line for tavlik-cli --help
    Abilities Needs = {};    // what the job asks of the device's loader
    // A self test of the classic commands: its loader is never probed for another
    // protocol.
    bool ClassicCommandsOnly = false;
    // Asked before a byte goes out, the probe for the loader included (ConfirmJob).
    const char* Question = nullptr;
};

// Every entry, in the order tavlik-cli --help lists its commands.
std::span<const JobEntry> AllJobs();
const JobEntry& EntryOf(JobKind kind);

// Runs the entry's job as both hosts do. A job on the device first finds out whether
// the loader can do it (if not it ends at once with CannotText as its problem
// report), then runs between the loader's Begin and End; a part whose memories the
// images cannot hold ends it the same way. Returns the job's result.
int RunJob(const JobEntry& entry, JobContext& job);

// Before the host chooses the loader for a job with a question: the line drained by
// the loader that served last (which sends nothing), then the question. False when the
// user declined: the job does not run, and nothing has been sent. True for a job
// without a question.
bool ConfirmJob(const JobEntry& entry, BootLoader& current, JobEvents& events);

} // namespace tavlik
