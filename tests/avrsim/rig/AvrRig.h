#pragma once
// A simavr core of the chosen part with the reset at the loader's first address and
// USART0 on a pseudo-terminal, made to behave like the chip
// where a boot loader depends on it: line-rate input, self-programming and EEPROM
// times, fuse and lock bytes, reset flags; and a control socket for the tests.

#include "RigOptions.h"

#include <csignal>
#include <memory>
#include <optional>
#include <string>

struct avr_t;

namespace tavlik::avrsim {

// Set from signal handlers, read by the run loop.
struct RigSignals {
    volatile std::sig_atomic_t Stop = 0;
    volatile std::sig_atomic_t Corrupt = 0; // pending SIGUSR1s
};

class AvrRig {
public:
    AvrRig();
    ~AvrRig();
    AvrRig(const AvrRig&) = delete;
    AvrRig& operator=(const AvrRig&) = delete;

    // Builds the core with the loader (and application) in flash and opens the
    // pseudo-terminal. On failure returns false and says why in error.
    bool Start(const RigOptions& options, std::string& error);
    // The pseudo-terminal's slave, where the host connects.
    std::string TerminalPath() const;
    // Runs until signals.Stop; false when the core stopped by itself (a crash).
    bool Run(RigSignals& signals, std::string& error);

private:
    struct Parts;
    // The answer to a control request; nothing while it must wait.
    std::optional<std::string> Answer(const std::string& request);

    std::unique_ptr<Parts> parts_;
    RigOptions options_;
    avr_t* avr_ = nullptr;
};

} // namespace tavlik::avrsim
