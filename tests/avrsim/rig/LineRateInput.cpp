#include "LineRateInput.h"

extern "C" {
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_cycle_timers.h>
#include <sim_io.h>
#include <sim_interrupts.h>
#include <sim_irq.h>
}

#include <cstring>

namespace tavlik::avrsim {
namespace {

// USART0, data-space addresses: the same on every part the rig runs.
constexpr avr_io_addr_t kUcsr0a = 0xC0;
constexpr avr_io_addr_t kUcsr0b = 0xC1;
constexpr avr_io_addr_t kUcsr0c = 0xC2;
constexpr avr_io_addr_t kUbrr0l = 0xC4;
constexpr avr_io_addr_t kUbrr0h = 0xC5;
constexpr avr_io_addr_t kUdr0 = 0xC6;
constexpr std::uint32_t kChipFifoSize = 2;
constexpr std::uint8_t kRxen0 = 1 << 4;
constexpr std::uint8_t kDor0 = 1 << 3;
constexpr std::uint8_t kUpe0 = 1 << 2;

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

LineRateInput::LineRateInput(avr_t* avr, Buffer buffer)
    : avr_(avr), usart_(Usart0(avr)), usartInput_(UsartIrq(avr, UART_IRQ_INPUT)), buffer_(buffer)
{
    avr_irq_register_notify(UsartIrq(avr, UART_IRQ_OUT_XOFF), OnInputFull, this);
    avr_irq_register_notify(UsartIrq(avr, UART_IRQ_OUT_XON), OnInputFree, this);
    statusRead_ = ReplaceRead(avr, kUcsr0a, ReadStatus, this);
    dataRead_ = ReplaceRead(avr, kUdr0, ReadData, this);
}

void LineRateInput::FromHost(std::uint8_t byte)
{
    pending_.emplace_back(byte, received_++);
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

void LineRateInput::Service()
{
    if (pending_.empty())
        return;
    // The first byte of a burst arrives one character time after it was sent.
    if (avr_cycle_timer_status(avr_, Deliver, this) == 0)
        avr_cycle_timer_register(avr_, CharacterCycles(), Deliver, this);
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
    if (!pending_.empty() || heldFor_ > 0)
        return std::nullopt;
    return avr_->cycle - lastDelivery_;
}

std::uint64_t LineRateInput::Deliver(avr_t* avr, std::uint64_t when, void* self)
{
    auto* input = static_cast<LineRateInput*>(self);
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
    // This byte's start bit came while the one before still waited in the shift register.
    if (input->shifted_) {
        input->shifted_.reset();
        input->overrunPending_ = true;
        ++input->overruns_;
    }
    const auto [byte, index] = input->pending_.front();
    input->pending_.pop_front();
    input->lastDelivery_ = avr->cycle;
    std::uint16_t value = byte;
    if (const auto error = input->errors_.find(index); error != input->errors_.end()) {
        const LineError kind = error->second;
        input->errors_.erase(error);
        if (kind == LineError::Overrun) {
            input->overrunPending_ = true;
            return when + input->CharacterCycles();
        }
        value |= kind == LineError::Framing ? std::uint16_t(UART_INPUT_FE) : kParityMark;
    }
    if (input->overrunPending_)
        value |= kOverrunMark;
    input->overrunPending_ = false;
    if (deep || input->Unread() < kChipFifoSize)
        input->Push(value);
    else
        input->shifted_ = value;
    return when + input->CharacterCycles();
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

std::uint64_t LineRateInput::CharacterCycles() const
{
    const std::uint8_t* io = avr_->data;
    const std::uint64_t divider = (io[kUcsr0a] & 0x02) ? 8 : 16; // U2X0
    const std::uint64_t ubrr = std::uint64_t(io[kUbrr0h] & 0x0F) << 8 | io[kUbrr0l];
    const int dataBits = 5 + ((io[kUcsr0c] >> 1) & 3) + ((io[kUcsr0b] & 0x04) ? 4 : 0); // UCSZ0
    const int parityBits = (io[kUcsr0c] & 0x20) ? 1 : 0;                                // UPM01
    const int stopBits = (io[kUcsr0c] & 0x08) ? 2 : 1;                                  // USBS0
    return divider * (ubrr + 1) * std::uint64_t(1 + dataBits + parityBits + stopBits);
}

std::uint64_t LineRateInput::OutputCharacterCycles() const
{
    return usart_ != nullptr ? usart_->cycles_per_byte : 0;
}

} // namespace tavlik::avrsim
