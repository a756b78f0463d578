#include "LineRateInput.h"

extern "C" {
#include <avr_ioport.h>
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_cycle_timers.h>
#include <sim_interrupts.h>
#include <sim_io.h>
#include <sim_irq.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tavlik::avrsim {
namespace {

// USART0, data-space addresses: the same on every part the rig runs.
constexpr avr_io_addr_t kUcsr0a = 0xC0;
constexpr avr_io_addr_t kUcsr0b = 0xC1;
constexpr avr_io_addr_t kUcsr0c = 0xC2;
constexpr avr_io_addr_t kUbrr0l = 0xC4;
constexpr avr_io_addr_t kUbrr0h = 0xC5;
constexpr avr_io_addr_t kUdr0 = 0xC6;
constexpr std::uint8_t kRxen0 = 1 << 4;
constexpr std::uint8_t kDor0 = 1 << 3;
constexpr std::uint8_t kUpe0 = 1 << 2;
constexpr std::uint32_t kChipFifoSize = 2;
// Two USARTs understand each other within about 2.5 % of each other's rate.
constexpr std::uint64_t kRateToleranceTenthsPercent = 25;
// The sampler looks this far back on the pin.
constexpr std::size_t kHistoryEdges = 64;

// Beside simavr's own framing-error bit (UART_INPUT_FE), in the USART's input FIFO.
constexpr std::uint16_t kParityMark = 0x4000;
constexpr std::uint16_t kOverrunMark = 0x2000;

avr_irq_t* UsartIrq(avr_t* avr, int which)
{
    return avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), which);
}

avr_uart_t* Usart0(avr_t* avr)
{
    for (avr_io_t* io = avr->io_port; io != nullptr; io = io->next)
        if (std::strcmp(io->kind, "uart") == 0 && reinterpret_cast<avr_uart_t*>(io)->name == '0')
            return reinterpret_cast<avr_uart_t*>(io);
    return nullptr;
}

avr_ioport_t* Port(avr_t* avr, char name)
{
    for (avr_io_t* io = avr->io_port; io != nullptr; io = io->next)
        if (std::strcmp(io->kind, "port") == 0 && reinterpret_cast<avr_ioport_t*>(io)->name == name)
            return reinterpret_cast<avr_ioport_t*>(io);
    return nullptr;
}

bool EvenParityBit(std::uint8_t byte)
{
    return (__builtin_popcount(byte) & 1) != 0; // makes the count of ones even
}

} // namespace

std::optional<LineError> LineErrorNamed(std::string_view name)
{
    if (name == "framing")
        return LineError::Framing;
    if (name == "parity")
        return LineError::Parity;
    if (name == "overrun")
        return LineError::Overrun;
    return std::nullopt;
}

LineRateInput::LineRateInput(avr_t* avr, Buffer buffer, RxPin pin, bool honourHostLine)
    : avr_(avr),
      usart_(Usart0(avr)),
      usartInput_(UsartIrq(avr, UART_IRQ_INPUT)),
      buffer_(buffer),
      honourHostLine_(honourHostLine)
{
    avr_irq_register_notify(UsartIrq(avr, UART_IRQ_OUT_XOFF), OnInputFull, this);
    avr_irq_register_notify(UsartIrq(avr, UART_IRQ_OUT_XON), OnInputFree, this);
    statusRead_ = ReplaceRead(avr, kUcsr0a, ReadStatus, this);
    dataRead_ = ReplaceRead(avr, kUdr0, ReadData, this);
    for (const avr_io_addr_t setting : {kUcsr0a, kUcsr0b, kUcsr0c, kUbrr0l, kUbrr0h})
        settingWrites_[setting] = ReplaceWrite(avr, setting, WriteSetting, this);
    if (const avr_ioport_t* port = Port(avr, pin.Port)) {
        pinIrq_ = avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ(pin.Port), pin.Bit);
        pinRegister_ = port->r_pin;
        pinMask_ = std::uint8_t(1u << pin.Bit);
    }
    module_.Io.kind = "tavlik-line-input";
    module_.Io.reset = OnReset;
    module_.Owner = this;
    avr_register_io(avr, &module_.Io);
    SetPin(true); // an idle line
}

void LineRateInput::FromHost(std::uint8_t byte, const HostFrame& host)
{
    pending_.push_back({byte, received_++, honourHostLine_ ? host : HostFrame{}});
    if (heldFor_ > 0)
        --heldFor_;
}

void LineRateInput::OnInputFull(avr_irq_t*, std::uint32_t, void* self)
{
    static_cast<LineRateInput*>(self)->usartFull_ = true;
}

void LineRateInput::OnInputFree(avr_irq_t*, std::uint32_t, void* self)
{
    static_cast<LineRateInput*>(self)->usartFull_ = false;
}

void LineRateInput::OnReset(avr_io_t* io)
{
    // The reset clears the pin register; the line stays where the host holds it. The
    // core's timers are gone: a frame on its way is lost, the sampler starts afresh.
    LineRateInput* self = reinterpret_cast<Module*>(io)->Owner;
    self->edges_.clear();
    self->inFrame_.reset();
    self->sampling_ = false;
    self->SetPin(true);
}

void LineRateInput::Service()
{
    if (pending_.empty() && !inFrame_)
        return;
    if (avr_cycle_timer_status(avr_, Tick, this) == 0)
        avr_cycle_timer_register(avr_, 1, Tick, this);
}

void LineRateInput::HoldFor(std::uint64_t count)
{
    heldFor_ += count;
}

bool LineRateInput::Waiting()
{
    return heldFor_ > 0 && pending_.empty();
}

std::optional<std::uint64_t> LineRateInput::QuietCycles()
{
    if (!pending_.empty() || inFrame_ || heldFor_ > 0)
        return std::nullopt;
    return avr_->cycle - lastDelivery_;
}

bool LineRateInput::Matches(const HostFrame& host) const
{
    if (host.Baud == 0)
        return true;
    const std::uint8_t* io = avr_->data;
    const std::uint64_t chip = avr_->frequency / BitCycles();
    const std::uint64_t off = chip > host.Baud ? chip - host.Baud : host.Baud - chip;
    const bool rateOk = off * 1000 <= kRateToleranceTenthsPercent * std::max<std::uint64_t>(chip, host.Baud);
    const bool twoStops = (io[kUcsr0c] & 0x08) != 0; // USBS0
    const bool parity = (io[kUcsr0c] & 0x20) != 0;   // UPM01
    return rateOk && twoStops == host.TwoStopBits && parity == host.TwoStopBits;
}

bool LineRateInput::HostUnderstands(const HostFrame& host) const
{
    return !honourHostLine_ || Matches(host);
}

// One character time after another: a byte whose host runs the USART's line is handed
// over whole at the end of its frame; another one only crosses the pin, and the
// sampler makes of it what the USART hears.
std::uint64_t LineRateInput::Tick(avr_t* avr, std::uint64_t when, void* self)
{
    auto* input = static_cast<LineRateInput*>(self);
    if (input->inFrame_) {
        const Pending done = *input->inFrame_;
        input->inFrame_.reset();
        input->lastDelivery_ = avr->cycle;
        std::uint16_t value = done.Byte;
        bool lost = false;
        if (const auto error = input->errors_.find(done.Index); error != input->errors_.end()) {
            const LineError kind = error->second;
            input->errors_.erase(error);
            if (kind == LineError::Overrun) {
                input->overrunPending_ = true;
                lost = true;
            } else {
                value |= kind == LineError::Framing ? std::uint16_t(UART_INPUT_FE) : kParityMark;
            }
        }
        if (!lost)
            input->Receive(value);
    }
    if (input->pending_.empty())
        return 0;
    // A byte that comes while the receiver is off (during a reset, before the firmware
    // has set it up) would be lost on the chip; the rig holds it, so that a test never
    // races the firmware's start. The deep buffer also holds it while simavr's FIFO is full.
    const bool deep = input->buffer_ == Buffer::Deep || input->usart_ == nullptr;
    if (!(avr->data[kUcsr0b] & kRxen0))
        input->shifted_.reset();
    if ((deep && input->usartFull_) || !(avr->data[kUcsr0b] & kRxen0))
        return when + input->CharacterCycles();
    const Pending next = input->pending_.front();
    input->pending_.pop_front();
    if (input->Matches(next.Host)) {
        const bool classic = (avr->data[kUcsr0c] & 0x20) != 0;
        input->Drive(next.Byte, classic, when, input->BitCycles(), false);
        input->inFrame_ = next;
        return when + input->CharacterCycles();
    }
    const std::uint64_t bit = std::max<std::uint64_t>(1, avr->frequency / next.Host.Baud);
    input->Drive(next.Byte, next.Host.TwoStopBits, when, bit, true);
    input->lastDelivery_ = when;
    return when + bit * (next.Host.TwoStopBits ? 12 : 10);
}

void LineRateInput::Drive(std::uint8_t byte, bool parityAndTwoStops, std::uint64_t start, std::uint64_t bitCycles,
                          bool sampled)
{
    std::vector<bool> bits{false};
    for (int i = 0; i < 8; ++i)
        bits.push_back(((byte >> i) & 1) != 0);
    if (parityAndTwoStops)
        bits.push_back(EvenParityBit(byte));
    bits.push_back(true);
    bool level = edges_.empty() ? level_ : edges_.back().Level;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] == level)
            continue;
        level = bits[i];
        edges_.push_back({start + i * bitCycles, level, sampled});
    }
    if (avr_cycle_timer_status(avr_, ApplyEdges, this) == 0 && !edges_.empty())
        avr_cycle_timer_register(avr_, std::max<std::uint64_t>(1, edges_.front().Cycle - std::min(avr_->cycle, edges_.front().Cycle)),
                                 ApplyEdges, this);
}

std::uint64_t LineRateInput::ApplyEdges(avr_t* avr, std::uint64_t when, void* self)
{
    auto* input = static_cast<LineRateInput*>(self);
    while (!input->edges_.empty() && input->edges_.front().Cycle <= when) {
        const Edge edge = input->edges_.front();
        input->edges_.pop_front();
        input->SetPin(edge.Level);
        input->history_.push_back(edge);
        if (input->history_.size() > kHistoryEdges)
            input->history_.pop_front();
        if (!edge.Level && edge.Sampled && !input->sampling_ && (avr->data[kUcsr0b] & kRxen0))
            input->StartSampling(edge.Cycle);
    }
    return input->edges_.empty() ? 0 : input->edges_.front().Cycle;
}

void LineRateInput::SetPin(bool level)
{
    level_ = level;
    if (pinIrq_ != nullptr)
        avr_raise_irq(pinIrq_, level ? 1 : 0);
    if (pinRegister_ != 0)
        avr_->data[pinRegister_] = std::uint8_t(level ? avr_->data[pinRegister_] | pinMask_ : avr_->data[pinRegister_] & ~pinMask_);
}

bool LineRateInput::LevelAt(std::uint64_t cycle) const
{
    bool level = true;
    bool found = false;
    for (auto edge = history_.rbegin(); edge != history_.rend(); ++edge)
        if (edge->Cycle <= cycle) {
            level = edge->Level;
            found = true;
            break;
        }
    if (!found && !history_.empty())
        level = !history_.front().Level; // before the oldest edge kept: its other level
    return level;
}

// The USART found a start bit's falling edge: it samples the frame at its setting now.
void LineRateInput::StartSampling(std::uint64_t cycle)
{
    const std::uint8_t* io = avr_->data;
    sampling_ = true;
    sampleStart_ = cycle;
    sampleBit_ = BitCycles();
    sampleDataBits_ = 5 + ((io[kUcsr0c] >> 1) & 3) + ((io[kUcsr0b] & 0x04) ? 4 : 0);
    sampleParity_ = (io[kUcsr0c] & 0x20) != 0;
    // Its first stop bit is the last it samples, in its middle.
    const std::uint64_t frameBits = 1 + std::uint64_t(sampleDataBits_) + (sampleParity_ ? 1 : 0);
    const std::uint64_t end = cycle + frameBits * sampleBit_ + sampleBit_ / 2;
    avr_cycle_timer_register(avr_, end > avr_->cycle ? end - avr_->cycle : 1, SampleFrame, this);
}

std::uint64_t LineRateInput::SampleFrame(avr_t* avr, std::uint64_t, void* self)
{
    auto* input = static_cast<LineRateInput*>(self);
    if (!input->sampling_)
        return 0;
    input->sampling_ = false;
    const std::uint64_t start = input->sampleStart_;
    const std::uint64_t bit = input->sampleBit_;
    const auto middle = [&](std::uint64_t index) { return start + index * bit + bit / 2; };
    // A start bit that was high again in its middle was a glitch; nothing is received.
    if (!input->LevelAt(middle(0))) {
        std::uint16_t value = 0;
        int ones = 0;
        for (int i = 0; i < input->sampleDataBits_; ++i)
            if (input->LevelAt(middle(std::uint64_t(1 + i)))) {
                value |= std::uint16_t(1u << i);
                ++ones;
            }
        std::uint64_t at = 1 + std::uint64_t(input->sampleDataBits_);
        if (input->sampleParity_ && (input->LevelAt(middle(at++)) ? 1 : 0) != (ones & 1))
            value |= kParityMark;
        if (!input->LevelAt(middle(at)))
            value |= std::uint16_t(UART_INPUT_FE);
        if (avr->data[kUcsr0b] & kRxen0)
            input->Receive(value);
    }
    // A falling edge during the frame's end begins the next frame.
    if (!input->history_.empty()) {
        const Edge& last = input->history_.back();
        if (!last.Level && last.Sampled && last.Cycle > middle(0) && last.Cycle <= avr->cycle &&
            !input->LevelAt(avr->cycle) && (avr->data[kUcsr0b] & kRxen0))
            input->StartSampling(last.Cycle);
    }
    return 0;
}

// A new rate, frame or receiver setting: the frame being sampled is garbled, as on the chip.
void LineRateInput::WriteSetting(avr_t* avr, avr_io_addr_t address, std::uint8_t value, void* self)
{
    auto* input = static_cast<LineRateInput*>(self);
    const std::uint8_t before = avr->data[address];
    input->settingWrites_[address](avr, address, value);
    const bool changed = avr->data[address] != before || address == kUbrr0l;
    if (changed && address != kUcsr0a && input->sampling_) {
        input->sampling_ = false;
        avr_cycle_timer_cancel(avr, SampleFrame, input);
    }
}

void LineRateInput::Receive(std::uint16_t value)
{
    // This byte's start bit came while the one before still waited in the shift register.
    if (shifted_) {
        shifted_.reset();
        overrunPending_ = true;
        ++overruns_;
    }
    if (overrunPending_)
        value |= kOverrunMark;
    overrunPending_ = false;
    if (buffer_ == Buffer::Deep || usart_ == nullptr || Unread() < kChipFifoSize)
        Push(value);
    else
        shifted_ = value;
}

std::uint32_t LineRateInput::Unread() const
{
    const uart_fifo_t& fifo = usart_->input;
    return std::uint32_t(fifo.write - fifo.read) % uart_fifo_fifo_size;
}

void LineRateInput::Push(std::uint16_t value)
{
    avr_raise_irq(usartInput_, value);
    // simavr raises RXC a character time after a byte enters an empty FIFO; the rig has
    // already timed the byte's way over the line.
    if (usart_ != nullptr && buffer_ == Buffer::Chip)
        avr_raise_interrupt(avr_, &usart_->rxc);
}

// A read makes room: the byte in the shift register moves into the FIFO, and RXC0
// stays set while a byte is unread (simavr would hold back a second byte read soon).
std::uint8_t LineRateInput::ReadData(avr_t* avr, avr_io_addr_t address, void* self)
{
    auto* input = static_cast<LineRateInput*>(self);
    const std::uint8_t value = input->dataRead_(avr, address);
    if (input->buffer_ != Buffer::Chip || input->usart_ == nullptr)
        return value;
    if (input->shifted_ && input->Unread() < kChipFifoSize) {
        input->Push(*input->shifted_);
        input->shifted_.reset();
    } else if (input->Unread() > 0) {
        avr_raise_interrupt(avr, &input->usart_->rxc);
    }
    return value;
}

// simavr shows FE0 for the byte at the head of the receive FIFO; UPE0 and DOR0 the same way.
std::uint8_t LineRateInput::ReadStatus(avr_t* avr, avr_io_addr_t address, void* self)
{
    auto* input = static_cast<LineRateInput*>(self);
    std::uint8_t status = input->statusRead_(avr, address) & std::uint8_t(~(kUpe0 | kDor0));
    if (input->usart_ != nullptr) {
        const uart_fifo_t& fifo = input->usart_->input;
        if (fifo.read != fifo.write) {
            const std::uint16_t head = fifo.buffer[fifo.read % uart_fifo_fifo_size];
            if (head & kParityMark)
                status |= kUpe0;
            if (head & kOverrunMark)
                status |= kDor0;
        }
    }
    return status;
}

std::uint64_t LineRateInput::BitCycles() const
{
    const std::uint8_t* io = avr_->data;
    const std::uint64_t divider = (io[kUcsr0a] & 0x02) ? 8 : 16; // U2X0
    const std::uint64_t ubrr = std::uint64_t(io[kUbrr0h] & 0x0F) << 8 | io[kUbrr0l];
    return divider * (ubrr + 1);
}

std::uint64_t LineRateInput::CharacterCycles() const
{
    const std::uint8_t* io = avr_->data;
    const int dataBits = 5 + ((io[kUcsr0c] >> 1) & 3) + ((io[kUcsr0b] & 0x04) ? 4 : 0); // UCSZ0
    const int parityBits = (io[kUcsr0c] & 0x20) ? 1 : 0;                                // UPM01
    const int stopBits = (io[kUcsr0c] & 0x08) ? 2 : 1;                                  // USBS0
    return BitCycles() * std::uint64_t(1 + dataBits + parityBits + stopBits);
}

std::uint64_t LineRateInput::OutputCharacterCycles() const
{
    return usart_ != nullptr ? usart_->cycles_per_byte : 0;
}

} // namespace tavlik::avrsim
