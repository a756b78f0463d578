/*
 * Holds back the bytes that the pseudo-terminal raises and gives them to the USART one per
 * character time, worked out from the USART's own registers. OnHostByte fills the queue under the
 * mutex, Service starts a cycle timer from the run loop, and Deliver keeps that timer going by
 * returning its next cycle until the queue is empty. The USART's full and free notices decide
 * whether a due byte goes out or waits another character time.
 */
#include "LineRateInput.h"

extern "C" {
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_cycle_timers.h>
#include <sim_io.h>
#include <sim_irq.h>
}

namespace tavlik::avrsim {
namespace {

// USART0 of the ATmega644, data-space addresses.
constexpr int kUcsr0a = 0xC0;
constexpr int kUcsr0b = 0xC1;
constexpr int kUcsr0c = 0xC2;
constexpr int kUbrr0l = 0xC4;
constexpr int kUbrr0h = 0xC5;

avr_irq_t* UsartIrq(avr_t* avr, int which)
{
    return avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), which);
}

} // namespace

LineRateInput::LineRateInput(avr_t* avr, avr_irq_t* hostOutput) : avr_(avr), usartInput_(UsartIrq(avr, UART_IRQ_INPUT))
{
    // Without this the USART would get each byte twice, once directly and once through the queue.
    avr_unconnect_irq(hostOutput, usartInput_);
    avr_irq_register_notify(hostOutput, OnHostByte, this);
    avr_irq_register_notify(UsartIrq(avr, UART_IRQ_OUT_XOFF), OnInputFull, this);
    avr_irq_register_notify(UsartIrq(avr, UART_IRQ_OUT_XON), OnInputFree, this);
}

void LineRateInput::OnHostByte(avr_irq_t*, std::uint32_t value, void* self)
{
    auto* input = static_cast<LineRateInput*>(self);
    const std::lock_guard lock(input->mutex_);
    input->pending_.push_back(std::uint8_t(value));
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
    {
        const std::lock_guard lock(mutex_);
        if (pending_.empty())
            return;
    }
    // The first byte of a burst arrives one character time after it was sent.
    if (avr_cycle_timer_status(avr_, Deliver, this) == 0)
        avr_cycle_timer_register(avr_, CharacterCycles(), Deliver, this);
}

std::uint64_t LineRateInput::Deliver(avr_t*, std::uint64_t when, void* self)
{
    auto* input = static_cast<LineRateInput*>(self);
    std::uint8_t byte = 0;
    {
        const std::lock_guard lock(input->mutex_);
        if (input->pending_.empty())
            return 0;
        if (input->usartFull_) // a real USART would overrun; simavr would drop the byte
            return when + input->CharacterCycles();
        byte = input->pending_.front();
        input->pending_.pop_front();
    }
    avr_raise_irq(input->usartInput_, byte);
    return when + input->CharacterCycles();
}

std::uint64_t LineRateInput::CharacterCycles() const
{
    const std::uint8_t* io = avr_->data;
    const std::uint64_t divider = (io[kUcsr0a] & 0x02) ? 8 : 16; // U2X0
    const std::uint64_t ubrr = std::uint64_t(io[kUbrr0h] & 0x0F) << 8 | io[kUbrr0l];
    const int dataBits = 5 + ((io[kUcsr0c] >> 1) & 3) + ((io[kUcsr0b] & 0x04) ? 4 : 0); // UCSZ0
    const int parityBits = (io[kUcsr0c] & 0x20) ? 1 : 0;                                // UPM01
    const int stopBits = (io[kUcsr0c] & 0x08) ? 2 : 1;                                  // USBS0
    // With divider 16, ubrr 10, 8 data bits, no parity and one stop bit this gives 16 * 11 * 10 =
    // 1760 cycles.
    return divider * (ubrr + 1) * std::uint64_t(1 + dataBits + parityBits + stopBits);
}

} // namespace tavlik::avrsim
