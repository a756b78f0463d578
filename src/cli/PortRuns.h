#pragma once
// Every run of the command line, on one port or on several at once (one thread and one
// port object each), with its output through RunOutput. A port that fails stops only
// itself.

#include "cli/CliMain.h"
#include "cli/InputFiles.h"

#include <string>

namespace tavlik::cli {

// The input files of the run, loaded before any port, and what their loaders showed.
struct LoadedFiles {
    const InputFiles& Inputs;
    bool Loaded;     // every file loaded
    std::string Out; // the loaders' log lines
    std::string Err;
};

// 0 when every port succeeded, else 1. Each port shows the loaders' texts first, as a
// step "load"; when a file did not load, no port is opened.
int RunPorts(PortSystem& system, const CliOptions& options, const LoadedFiles& files, ConsoleStreams streams);

} // namespace tavlik::cli
