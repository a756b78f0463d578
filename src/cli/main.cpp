// tavlik-cli: the programmer's jobs from a terminal or a script.

#include "cli/CliMain.h"
#include "cli/PortSetup.h"

#include <unistd.h>

#include <iostream>

int main(int argc, char* argv[])
{
    using namespace tavlik::cli;
    std::unique_ptr<SystemPorts> system;
    const PortMaker makePort = [&system](const CliOptions& options, bool openDevice) {
        system = std::make_unique<SystemPorts>(options, std::cerr);
        return system->MakePort(options, openDevice);
    };
    return RunCommandLine(argc, argv, makePort, {std::cout, std::cerr, isatty(STDERR_FILENO) == 1});
}
