// tavlik-sim: the virtual device on a pseudo-terminal, until SIGINT or SIGTERM.

#include "line/Clock.h"
#include "portnames/PortListing.h"
#include "sim/DeviceStateFile.h"
#include "sim/PseudoTerminal.h"
#include "sim/PtyServer.h"
#include "sim/SimOptions.h"
#include "sim/SimulatorRegistration.h"
#include "emulator/VirtualDevice.h"
#include "version/TavlikVersion.h"

#include <csignal>
#include <cstdio>
#include <string>

namespace {

// Set by the signal handler, read by the serving loop: the one thing a handler may touch.
volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int)
{
    stopRequested = 1;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "tavlik-sim: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tavlik::sim;

    SimOptions options;
    std::string error;
    if (!ParseSimOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "tavlik-sim: %s\n%s", error.c_str(), SimUsage().c_str());
        return 2;
    }
    if (options.Help) {
        std::fputs(SimUsage().c_str(), stdout);
        return 0;
    }
    if (options.Version) {
        std::fputs("tavlik-sim " TAVLIK_VERSION "\n", stdout);
        return 0;
    }

    tavlik::emulator::DeviceMemory memory;
    if (!options.StateFile.empty()) {
        const StateLoad load = LoadDeviceState(options.StateFile, memory, error);
        if (load == StateLoad::Refused)
            return Fail(error);
        // A new state file is written at once, so that a path that cannot be written
        // shows now rather than after the first programming.
        if (load == StateLoad::Missing && !SaveDeviceState(options.StateFile, memory, error))
            return Fail(error);
    }

    // Stop signals stay blocked except while the serving loop waits, so that none can
    // slip in between its test of the flag and its wait.
    const int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};
    sigset_t blocked, waitMask;
    sigemptyset(&blocked);
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    for (int s : stopSignals) {
        sigaddset(&blocked, s);
        sigaction(s, &action, nullptr);
    }
    sigprocmask(SIG_BLOCK, &blocked, &waitMask);
    for (int s : stopSignals)
        sigdelset(&waitMask, s);

    PseudoTerminal pty;
    if (!pty.Open(error))
        return Fail(error);

    SimulatorRegistration registration(pty.SlavePath());
    if (!registration.RegisterIn(tavlik::SimulatorDirectory(), error))
        std::fprintf(stderr, "tavlik-sim: not listed among the serial ports: %s\n", error.c_str());
    if (!options.LinkPath.empty() && !registration.AddLink(options.LinkPath, error))
        return Fail(error);

    std::printf("%s\n", pty.SlavePath().c_str());
    std::fflush(stdout);
    if (!registration.KnownLink().empty())
        std::fprintf(stderr, "tavlik-sim: serving on %s, listed as %s\n", pty.SlavePath().c_str(),
                     registration.KnownLink().c_str());

    tavlik::emulator::VirtualDevice device(memory, options.Pacing);
    device.Faults() = options.Faults;
    device.OfferLink2(options.Link2);
    device.RecordReceived(false);
    bool changed = false;
    device.OnMemoryChanged([&] { changed = true; });

    ServeSettings settings;
    settings.FixedBaud = options.Baud;
    settings.WaitMask = &waitMask;
    settings.AfterInput = [&] {
        if (!changed || options.StateFile.empty())
            return;
        changed = false;
        std::string saveError;
        if (!SaveDeviceState(options.StateFile, device.Memory(), saveError))
            std::fprintf(stderr, "tavlik-sim: %s\n", saveError.c_str());
    };

    tavlik::SystemClock clock;
    const bool served = ServePseudoTerminal(pty, device, clock, stopRequested, settings, error);
    registration.Release();
    return served ? 0 : Fail(error);
}
