#pragma once
// Bytes from the host reach the simulated USART0 no faster than a real line carries
// them: one per character time, at the rate and frame the firmware has set (simavr's
// USART alone takes them about twice as fast), and only while its receiver is on. A
// chosen byte can arrive with a framing or parity error, or be lost to an overrun, as
// on a noisy line.
//
// The receiver holds what the chip's holds: two unread bytes in its FIFO and a third in
// the shift register; when the next start bit comes while the FIFO is still full, that
// third byte is lost and the next byte read shows DOR0. The deep buffer instead holds
// the line back while simavr's own 64-byte FIFO is full, so nothing is ever lost.

#include "IoHooks.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct avr_uart_t;

namespace tavlik::avrsim {

enum class LineError {
    Framing, // FE0: the stop bit read as 0
    Parity,  // UPE0
    Overrun, // the byte is lost, and the next one comes with DOR0
};

std::optional<LineError> LineErrorNamed(std::string_view name);

class LineRateInput {
public:
    enum class Buffer { Chip, Deep };

    LineRateInput(avr_t* avr, Buffer buffer);
    LineRateInput(const LineRateInput&) = delete;
    LineRateInput& operator=(const LineRateInput&) = delete;

    // A byte the host sent; it reaches USART0 one character time after the one before.
    void FromHost(std::uint8_t byte);
    // Forgets what has not reached the USART yet (a host that left).
    void Clear()
    {
        pending_.clear();
        shifted_.reset();
    }
    // Called by the run loop between instructions: starts the delivery when bytes wait.
    // A reset of the core drops its timers, a delivery under way with them.
    void Service();

    // The byte with this index (counted from 0 over every byte the host has sent) arrives
    // with error.
    void InjectError(std::uint64_t index, LineError error) { errors_[index] = error; }
    std::uint64_t Received() const { return received_; }
    // Bytes the chip's receiver lost because the firmware read too late.
    std::uint64_t Overruns() const { return overruns_; }
    // The next count bytes belong together: the core does not run while the host has
    // not yet sent them all, so that no pause of the host's side becomes a gap on the line.
    void HoldFor(std::uint64_t count);
    // True while the core must wait for bytes promised by HoldFor.
    bool Waiting();
    // Simulated cycles since the last byte reached the USART, with none waiting.
    std::optional<std::uint64_t> QuietCycles();
    // simavr's own character time for what USART0 sends, as it computed it.
    std::uint64_t OutputCharacterCycles() const;

private:
    static void OnInputFull(avr_irq_t* irq, std::uint32_t value, void* self);
    static void OnInputFree(avr_irq_t* irq, std::uint32_t value, void* self);
    static std::uint64_t Deliver(avr_t* avr, std::uint64_t when, void* self);
    static std::uint8_t ReadStatus(avr_t* avr, avr_io_addr_t address, void* self);
    static std::uint8_t ReadData(avr_t* avr, avr_io_addr_t address, void* self);
    std::uint64_t CharacterCycles() const;
    std::uint32_t Unread() const;
    // Into the receive FIFO, readable at once.
    void Push(std::uint16_t value);

    avr_t* avr_;
    avr_uart_t* usart_;
    avr_irq_t* usartInput_;
    Buffer buffer_;
    ReadHandler statusRead_;
    ReadHandler dataRead_;
    std::optional<std::uint16_t> shifted_; // a whole byte waiting for room in the FIFO
    std::uint64_t overruns_ = 0;
    std::deque<std::pair<std::uint8_t, std::uint64_t>> pending_; // byte, index
    std::uint64_t received_ = 0;
    std::uint64_t heldFor_ = 0;
    std::map<std::uint64_t, LineError> errors_;
    bool overrunPending_ = false;
    bool usartFull_ = false;
    std::uint64_t lastDelivery_ = 0;
};

} // namespace tavlik::avrsim
