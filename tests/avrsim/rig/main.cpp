// tavlik-avrsim: a boot loader in a simulated AVR, for the end-to-end tests.
// Links simavr (GPL): a test-only program, never installed.

#include "AvrRig.h"
#include "RigOptions.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

tavlik::avrsim::RigSignals signals;

void OnStop(int) { signals.Stop = 1; }
void OnCorrupt(int) { signals.Corrupt = signals.Corrupt + 1; }

void Handle(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// simavr and its parts talk on stdout; from here on that goes to stderr, and only the
// returned descriptor reaches the real stdout.
int KeepStdoutForOurselves()
{
    std::fflush(stdout);
    const int ours = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    return ours;
}

} // namespace

int main(int argc, char** argv)
{
    const tavlik::avrsim::ParsedOptions parsed = tavlik::avrsim::ParseRigOptions(argc, argv, TAVLIK_FIRMWARE_F_CPU);
    if (!parsed.Options) {
        std::fputs(parsed.Message.c_str(), parsed.ExitCode == 0 ? stdout : stderr);
        return parsed.ExitCode;
    }
    Handle(SIGTERM, OnStop);
    Handle(SIGINT, OnStop);
    Handle(SIGUSR1, OnCorrupt);
    const int out = KeepStdoutForOurselves();

    tavlik::avrsim::AvrRig rig;
    std::string error;
    if (!rig.Start(*parsed.Options, error)) {
        std::fprintf(stderr, "tavlik-avrsim: %s\n", error.c_str());
        return 1;
    }
    const std::string line = rig.TerminalPath() + "\n";
    if (write(out, line.data(), line.size()) != ssize_t(line.size()))
        return 1;
    close(out);
    if (!rig.Run(signals, error)) {
        std::fprintf(stderr, "tavlik-avrsim: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
