#pragma once
// Serves a emulator::VirtualDevice on the master end of a pseudo-terminal in real time: what the
// host writes is fed to the device byte by byte at the time it can have arrived at the
// line rate (no earlier than it was read), and each reply byte is written when the
// device says it arrives. Waits in ppoll until the next byte is due or
// input comes; never spins.

#include "line/Clock.h"
#include "sim/PseudoTerminal.h"
#include "emulator/VirtualDevice.h"

#include <csignal>
#include <functional>
#include <string>

namespace tavlik::sim {

struct ServeSettings {
    // Line rate for pacing; 0 takes the rate the host set on the line (9600 until then).
    int FixedBaud = 0;
    // Called after each batch of input has been handed to the device.
    std::function<void()> AfterInput;
    // Signal mask while waiting: the caller blocks its stop signals outside the wait
    // and lets them in here, so that a signal cannot slip between test and wait.
    const sigset_t* WaitMask = nullptr;
};

// Returns when stop becomes non-zero (true) or on a device error (false, with error).
bool ServePseudoTerminal(PseudoTerminal& pty, emulator::VirtualDevice& device, Clock& clock,
                         const volatile std::sig_atomic_t& stop, const ServeSettings& settings,
                         std::string& error);

} // namespace tavlik::sim
