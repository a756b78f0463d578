// tavlik-cli: the programmer's jobs from a terminal or a script.

#include "cli/CliMain.h"
#include "cli/DescriptorStream.h"
#include "cli/PortSetup.h"
#include "cli/StopSignals.h"

#include <unistd.h>

#include <iostream>

int main(int argc, char* argv[])
{
    using namespace tavlik::cli;
    const StopFlag& stopSignal = CatchStopSignals();
    const bool stdoutClosed = ReserveStandardDescriptors();
    DescriptorStream out(stdoutClosed ? -1 : STDOUT_FILENO);
    SystemPorts system;
    const int status =
        RunCommandLine(argc, argv, system, {out, std::cerr, isatty(STDERR_FILENO) == 1, &stopSignal, {}});
    return CheckedExitStatus(status, out, std::cerr);
}
