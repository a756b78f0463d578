#pragma once
// tavlik-cli from the command line to the exit status, with the port object made by
// the caller, so that tests can run it over a virtual line in virtual time.

#include "cli/CommandLine.h"
#include "cli/CommandRunner.h"
#include "serial/CRs232.h"

#include <functional>
#include <memory>

namespace tavlik::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Called once the whole command line has been found good; openDevice is false when no
// command needs the device (the port object must then open nothing).
using PortMaker = std::function<std::unique_ptr<CRs232>(const CliOptions& options, bool openDevice)>;

int RunCommandLine(int argc, char* argv[], const PortMaker& makePort, ConsoleStreams streams);

} // namespace tavlik::cli
