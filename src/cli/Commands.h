#pragma once
// The commands of tavlik-cli: their names, arguments, and what each one runs.

#include "image/MemoryImages.h"
#include "jobs/Jobs.h"
#include "host/WindowServices.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace tavlik::cli {

enum class CommandKind {
    Ports,
    Version,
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

enum class ArgumentKind {
    None,
    File,      // one FILE
    LockBoxes, // any of blb01 blb02 blb11 blb12
};

using Loader = int (*)(MemoryImages&, WindowServices&);
using Job = int (*)(JobContext&);

struct CommandEntry {
    const char* Name;
    CommandKind Kind;
    ArgumentKind Argument;
    bool NeedsDevice;
    bool SavesFile;    // FILE is written, so an existing one needs --force
    Loader LoadFirst;  // run on FILE before the job; may be null
    Job RunJob;        // may be null
    const char* Help;  // one line for --help
};

// Every command, in the order --help lists them.
std::span<const CommandEntry> AllCommands();
// Null for a word that names no command.
const CommandEntry* FindCommand(std::string_view name);
const CommandEntry& EntryOf(CommandKind kind);

// The write-lock boxes in the order of controls 1019..1022.
inline constexpr std::array<const char*, 4> kLockBoxNames = {"blb01", "blb02", "blb11", "blb12"};
// The box's index 0..3, or -1; case does not matter ("Blb01" as the window shows it).
int LockBoxIndex(std::string_view word);

} // namespace tavlik::cli
