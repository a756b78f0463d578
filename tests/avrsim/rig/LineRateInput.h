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
//
// Every byte also crosses the RX pin bit by bit, so that a loader which times the
// pin sees its edges. With the host's line honoured, a byte sent at a rate or frame
// other than the USART's is not handed over whole: the USART samples the pin's levels
// at its own rate, as the chip's does, and takes what it finds, framing and parity
// errors included; what the core sends reaches such a host as nothing.

#include "IoHooks.h"
#include "TerminalFrame.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct avr_uart_t;
struct avr_irq_t;

namespace tavlik::avrsim {

enum class LineError {
    Framing, // FE0: the stop bit read as 0
    Parity,  // UPE0
    Overrun, // the byte is lost, and the next one comes with DOR0
};

std::optional<LineError> LineErrorNamed(std::string_view name);

// USART0's RX pin on the part: port letter and bit.
struct RxPin {
    char Port = 'D';
    int Bit = 0;
};

class LineRateInput {
public:
    enum class Buffer { Chip, Deep };

    // honourHostLine: a host's rate and frame that differ from the USART's make noise.
    LineRateInput(avr_t* avr, Buffer buffer, RxPin pin, bool honourHostLine);
    LineRateInput(const LineRateInput&) = delete;
    LineRateInput& operator=(const LineRateInput&) = delete;

    // A byte the host sent on a line of host; it reaches USART0 one character time after
    // the one before.
    void FromHost(std::uint8_t byte, const HostFrame& host);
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
    // Whether a host on this line understands what USART0 sends now.
    bool HostUnderstands(const HostFrame& host) const;

private:
    struct Pending {
        std::uint8_t Byte;
        std::uint64_t Index;
        HostFrame Host;
    };
    struct Edge {
        std::uint64_t Cycle;
        bool Level;
        bool Sampled; // part of a byte the USART must sample
    };

    static void OnInputFull(avr_irq_t* irq, std::uint32_t value, void* self);
    static void OnInputFree(avr_irq_t* irq, std::uint32_t value, void* self);
    static std::uint64_t Tick(avr_t* avr, std::uint64_t when, void* self);
    static std::uint64_t ApplyEdges(avr_t* avr, std::uint64_t when, void* self);
    static std::uint64_t SampleFrame(avr_t* avr, std::uint64_t when, void* self);
    static std::uint8_t ReadStatus(avr_t* avr, avr_io_addr_t address, void* self);
    static std::uint8_t ReadData(avr_t* avr, avr_io_addr_t address, void* self);
    static void WriteSetting(avr_t* avr, avr_io_addr_t address, std::uint8_t value, void* self);
    static void OnReset(avr_io_t* io);

    std::uint64_t CharacterCycles() const;
    std::uint64_t BitCycles() const;
    std::uint32_t Unread() const;
    // Host and USART run the same rate and frame (an unknown host's always does).
    bool Matches(const HostFrame& host) const;
    // A whole byte into the receiver: the FIFO, or the shift register while it is full.
    void Receive(std::uint16_t value);
    // Into the receive FIFO, readable at once.
    void Push(std::uint16_t value);
    // The byte's levels on the pin from start, bitCycles a bit.
    void Drive(std::uint8_t byte, bool parityAndTwoStops, std::uint64_t start, std::uint64_t bitCycles, bool sampled);
    void SetPin(bool level);
    bool LevelAt(std::uint64_t cycle) const;
    void StartSampling(std::uint64_t cycle);

    avr_t* avr_;
    avr_uart_t* usart_;
    avr_irq_t* usartInput_;
    Buffer buffer_;
    bool honourHostLine_;
    ReadHandler statusRead_;
    ReadHandler dataRead_;
    std::map<avr_io_addr_t, WriteHandler> settingWrites_;
    struct Module {
        avr_io_t Io;
        LineRateInput* Owner;
    } module_{};

    std::deque<Pending> pending_;
    std::optional<Pending> inFrame_; // a byte on its way whole, handed over at its end
    std::uint64_t received_ = 0;
    std::uint64_t heldFor_ = 0;
    std::map<std::uint64_t, LineError> errors_;
    bool overrunPending_ = false;
    bool usartFull_ = false;
    std::uint64_t lastDelivery_ = 0;
    std::optional<std::uint16_t> shifted_; // a whole byte waiting for room in the FIFO
    std::uint64_t overruns_ = 0;

    // The pin: edges yet to come, and those of the last frames, for the sampler.
    avr_irq_t* pinIrq_ = nullptr;
    avr_io_addr_t pinRegister_ = 0;
    std::uint8_t pinMask_ = 1;
    bool level_ = true;
    std::deque<Edge> edges_;
    std::deque<Edge> history_;
    // The USART sampling a frame that began at sampleStart_, at its setting then.
    bool sampling_ = false;
    std::uint64_t sampleStart_ = 0;
    std::uint64_t sampleBit_ = 0;
    int sampleDataBits_ = 8;
    bool sampleParity_ = false;
};

} // namespace tavlik::avrsim
