// tavlik-cli: the programmer's jobs from a terminal or a script.

#include "cli/CliMain.h"
#include "cli/ConsoleText.h"
#include "cli/DescriptorStream.h"
#include "cli/PortSetup.h"
#include "cli/StopSignals.h"

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

// The descriptors are reserved before the run can open a file, which might otherwise be given the
// number of a standard stream.
int main(int argc, char* argv[])
{
    using namespace tavlik::cli;
    const StopFlag& stopSignal = CatchStopSignals();
    const bool stdoutClosed = ReserveStandardDescriptors();
    UseUtf8Console();
    std::vector<std::string> arguments = Utf8Arguments(argc, argv);
    std::vector<char*> words;
    // The words point into arguments, which must stay unchanged until the run is over.
    for (std::string& argument : arguments)
        words.push_back(argument.data());
    words.push_back(nullptr);
    // By now a closed stdout may lead to the null device, where writes succeed; -1 keeps the loss
    // visible.
    DescriptorStream out(stdoutClosed ? -1 : STDOUT_FILENO);
    SystemPorts system;
    const int status = RunCommandLine(int(arguments.size()), words.data(), system,
                                      {out, std::cerr, isatty(STDERR_FILENO) == 1, &stopSignal, {}});
    return CheckedExitStatus(status, out, std::cerr);
}
