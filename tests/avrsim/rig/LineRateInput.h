#pragma once
// Bytes from the host reach the simulated USART0 no faster than a real line carries
// them: one per character time, at the rate and frame the firmware has set. simavr's
// USART alone takes them about twice as fast.

#include <cstdint>
#include <deque>
#include <mutex>

struct avr_t;
struct avr_irq_t;

namespace tavlik::avrsim {

class LineRateInput {
public:
    // Takes the bytes that hostOutput raises (the pseudo-terminal part's output, no
    // longer connected to the USART) and hands them to USART0's input.
    LineRateInput(avr_t* avr, avr_irq_t* hostOutput);
    LineRateInput(const LineRateInput&) = delete;
    LineRateInput& operator=(const LineRateInput&) = delete;

    // Called by the run loop, on the core's thread, between instructions: starts the
    // delivery when bytes wait. The part hands bytes over on its own thread, and a
    // reset of the core drops its timers, a delivery under way with them.
    void Service();

private:
    static void OnHostByte(avr_irq_t* irq, std::uint32_t value, void* self);
    static void OnInputFull(avr_irq_t* irq, std::uint32_t value, void* self);
    static void OnInputFree(avr_irq_t* irq, std::uint32_t value, void* self);
    static std::uint64_t Deliver(avr_t* avr, std::uint64_t when, void* self);
    std::uint64_t CharacterCycles() const;

    avr_t* avr_;
    avr_irq_t* usartInput_;
    std::mutex mutex_; // the part's thread may hand over bytes
    std::deque<std::uint8_t> pending_;
    bool usartFull_ = false;
};

} // namespace tavlik::avrsim
