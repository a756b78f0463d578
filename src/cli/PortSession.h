#pragma once
// One port of a run, from its name to its last command: find the port a stable name
// stands for, wait for it to appear, open it, pulse the reset lines, wait for the
// loader, then run the commands. Several sessions run at once, one per thread: a
// session shares only what it is given, and that read-only (or locked).

#include "cli/CliMain.h"
#include "cli/CommandRunner.h"
#include "cli/InputFiles.h"

#include <functional>
#include <optional>
#include <string>

namespace tavlik::cli {

// How long a missing port, or a stable name without its port, is looked for again.
inline constexpr int kPortPollMillis = 200;

struct SessionHooks {
    // The port object's name, once known (the profile's, when none was given). May be empty.
    std::function<void(const std::string& portName)> Named;
    // A command, or a step before them ("open", "wait"), has ended; a comparison gives
    // the bytes it found different. May be empty.
    std::function<void(const std::string& command, const std::string& argument, bool ok,
                       const CommandFacts& facts)>
        Ended;
};

// 0 when every step and command succeeded, else 1.
int RunPortSession(PortSystem& system, const CliOptions& options, const std::optional<std::string>& portName,
                   const InputFiles& inputs, ConsoleStreams streams, const SessionHooks& hooks = {});

// What a command's argument is, for the reports: its FILE or its write-lock boxes.
std::string ArgumentText(const CliCommand& command);

} // namespace tavlik::cli
