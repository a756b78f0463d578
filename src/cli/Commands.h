#pragma once
// The commands of tavlik-cli: the rows of the job table.

#include "jobs/JobTable.h"

#include <array>
#include <string_view>

namespace tavlik::cli {

// The command line's names for the job table's rows.
using CommandKind = JobKind;
using ArgumentKind = JobArgument;
using CommandEntry = JobEntry;

// Every command, in the order --help lists them.
inline std::span<const CommandEntry> AllCommands() { return AllJobs(); }
// Null for a word that names no command.
const CommandEntry* FindCommand(std::string_view name);

// The write-lock boxes in the order of controls 1019..1022.
inline constexpr std::array<const char*, 4> kLockBoxNames = {"blb01", "blb02", "blb11", "blb12"};
// The box's index 0..3, or -1; case does not matter ("Blb01" as the window shows it).
int LockBoxIndex(std::string_view word);

} // namespace tavlik::cli
