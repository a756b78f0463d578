// tavlik-cli: the programmer's jobs from a terminal or a script.

#include "cli/CliMain.h"
#include "cli/DescriptorStream.h"
#include "cli/PortSetup.h"

#include <csignal>
#include <unistd.h>

#include <iostream>

namespace {

// The stop signal that came, for the run to end at its next step with the port put
// back as it was found. The one thing the handler touches.
volatile std::sig_atomic_t stopSignal = 0;

void NoteStopSignal(int signal)
{
    stopSignal = signal;
}

// SA_RESETHAND: a second Ctrl-C ends the program at once.
void CatchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM})
        sigaction(signal, &action, nullptr);
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace tavlik::cli;
    CatchStopSignals();
    const bool stdoutClosed = ReserveStandardDescriptors();
    DescriptorStream out(stdoutClosed ? -1 : STDOUT_FILENO);
    SystemPorts system;
    const int status =
        RunCommandLine(argc, argv, system, {out, std::cerr, isatty(STDERR_FILENO) == 1, &stopSignal, {}});
    return CheckedExitStatus(status, out, std::cerr);
}
