// tavlik-cli: the programmer's jobs from a terminal or a script.

#include "cli/CliMain.h"
#include "cli/DescriptorStream.h"
#include "cli/PortSetup.h"

#include <unistd.h>

#include <iostream>

int main(int argc, char* argv[])
{
    using namespace tavlik::cli;
    const bool stdoutClosed = ReserveStandardDescriptors();
    DescriptorStream out(stdoutClosed ? -1 : STDOUT_FILENO);
    std::unique_ptr<SystemPorts> system;
    const PortMaker makePort = [&system](const CliOptions& options, bool openDevice) {
        system = std::make_unique<SystemPorts>(options, std::cerr);
        return system->MakePort(options, openDevice);
    };
    const int status = RunCommandLine(argc, argv, makePort, {out, std::cerr, isatty(STDERR_FILENO) == 1});
    return CheckedExitStatus(status, out, std::cerr);
}
