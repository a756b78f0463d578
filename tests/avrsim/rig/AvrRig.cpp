#include "AvrRig.h"

#include "FirmwareFile.h"
#include "LineRateInput.h"

extern "C" {
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_time.h>
#include <uart_pty.h>
}

#include <chrono>
#include <thread>

namespace tavlik::avrsim {

struct AvrRig::Parts {
    uart_pty_t Pty{};
    std::unique_ptr<LineRateInput> Input;
};

AvrRig::AvrRig() : parts_(std::make_unique<Parts>()) {}

// The pseudo-terminal's thread ends with the process: uart_pty_stop would wait for a
// thread that only a fatal signal ends, and the core must outlive that thread.
AvrRig::~AvrRig() = default;

bool AvrRig::Start(const RigOptions& options, std::string& error)
{
    options_ = options;
    avr_ = avr_make_mcu_by_name("atmega644");
    if (avr_ == nullptr) {
        error = "simavr has no ATmega644 core";
        return false;
    }
    avr_init(avr_);
    if (!options.Application.empty() && !LoadFlashFile(avr_, options.Application, error))
        return false;
    if (!LoadFlashFile(avr_, options.Loader, error))
        return false;
    if (avr_->flash[kBootSectionStart] == 0xFF && avr_->flash[kBootSectionStart + 1] == 0xFF) {
        error = options.Loader + " holds no code at the boot section (0xF800)";
        return false;
    }
    // What the BOOTRST fuse does on the part; simavr does not apply fuses itself.
    avr_->reset_pc = kBootSectionStart;
    avr_->pc = kBootSectionStart;
    avr_->frequency = options.Frequency; // after loading: an ELF may bring its own

    uart_pty_init(avr_, &parts_->Pty);
    uart_pty_connect(&parts_->Pty, '0');
    parts_->Input = std::make_unique<LineRateInput>(avr_, parts_->Pty.irq + IRQ_UART_PTY_BYTE_OUT);
    // By default the simulated USART sleeps on every status poll, which slows a polling
    // loader by orders of magnitude.
    std::uint32_t flags = 0;
    avr_ioctl(avr_, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~std::uint32_t(AVR_UART_FLAG_POLL_SLEEP | AVR_UART_FLAG_STDIO);
    avr_ioctl(avr_, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    return true;
}

std::string AvrRig::TerminalPath() const
{
    // The name the part reports, never its fixed link in /tmp, which every rig shares.
    return parts_->Pty.port[0].slavename;
}

bool AvrRig::Run(RigSignals& signals, std::string& error)
{
    using Clock = std::chrono::steady_clock;
    // Simulated time since this point may not run ahead of the clock.
    Clock::time_point since = Clock::now();
    avr_cycle_count_t sinceCycle = avr_->cycle;
    // Checking the clock after every instruction would cost more than the instruction.
    constexpr int kStepsBetweenChecks = 2048;
    for (;;) {
        for (int i = 0; i < kStepsBetweenChecks; ++i) {
            const int state = avr_run(avr_);
            if (state == cpu_Done || state == cpu_Crashed) {
                error = state == cpu_Crashed ? "the simulated core crashed" : "the simulated core stopped";
                return false;
            }
        }
        if (signals.Stop)
            return true;
        parts_->Input->Service();
        while (signals.Corrupt > 0 && options_.CorruptAddress) {
            avr_->flash[*options_.CorruptAddress] ^= 0xFF;
            signals.Corrupt = signals.Corrupt - 1;
        }
        if (options_.Pace) {
            const Clock::time_point now = Clock::now();
            const auto simulated = std::chrono::nanoseconds(avr_cycles_to_nsec(avr_, avr_->cycle - sinceCycle));
            const auto ahead = simulated - (now - since);
            if (ahead > std::chrono::milliseconds(1)) {
                std::this_thread::sleep_for(ahead);
            } else if (ahead < -std::chrono::milliseconds(2)) {
                // Behind, on a busy machine: the chip was slow for a while, and must not
                // race to catch up, or a burst of bytes would cross the line too fast.
                since = now;
                sinceCycle = avr_->cycle;
            }
        }
    }
}

} // namespace tavlik::avrsim
