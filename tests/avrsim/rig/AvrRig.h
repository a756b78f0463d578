#pragma once
// simavr's ATmega644 with the reset vector at the boot section and USART0 on a
// pseudo-terminal (simavr's uart_pty part).

#include "RigOptions.h"

#include <csignal>
#include <memory>
#include <string>

struct avr_t;

namespace tavlik::avrsim {

constexpr std::uint32_t kBootSectionStart = 0xF800; // BOOTRST programmed, BOOTSZ 1024 words
constexpr std::uint32_t kFlashSize = 0x10000;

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
    std::unique_ptr<Parts> parts_;
    RigOptions options_;
    avr_t* avr_ = nullptr;
};

} // namespace tavlik::avrsim
