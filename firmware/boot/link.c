/*
 * Polls USART0 for single bytes and checksummed blocks, with timer 1 as the clock for time-outs.
 * link_init must run first, because the receive time-out relies on the running timer. Blocks pass
 * through the single-byte functions: data 0x10 0x20 takes the checksum 0xD0, and the 8-bit total
 * is 0.
 */
#include "link.h"

#include "config.h"
#include "../common/uart.h"

void link_init(void)
{
    uart_init();
    TCCR1A = 0;
    TCCR1B = (1 << CS12) | (1 << CS10); /* F_CPU / 1024, free running */
}

uint8_t link_receive(void)
{
    while (!(UCSR0A & (1 << RXC0)))
        ;
    return UDR0;
}

int16_t link_receive_within_gap(void)
{
    TCNT1 = 0;
    while (!(UCSR0A & (1 << RXC0))) {
        /* At 16 MHz the limit is 16000000 / 1024 * 250 / 1000 = 3906 ticks. */
        if (TCNT1 >= TIMER_TICKS(REQUEST_GAP_MS))
            return LINK_QUIET;
    }
    return UDR0;
}

int8_t link_receive_block(uint8_t *data, uint16_t count)
{
    uint8_t sum = 0;
    for (uint16_t i = 0; i <= count; ++i) {
        const int16_t byte = link_receive_within_gap();
        if (byte == LINK_QUIET)
            return LINK_QUIET;
        data[i] = (uint8_t)byte;
        sum += (uint8_t)byte;
    }
    return sum == 0;
}

void link_send(uint8_t byte)
{
    while (!(UCSR0A & (1 << UDRE0)))
        ;
    /* Clear the transmit-complete flag with each byte, so that link_flush waits for
     * the last one; the other flags are kept or written as zero. */
    UCSR0A = (UCSR0A & (1 << U2X0)) | (1 << TXC0);
    UDR0 = byte;
}

void link_send_block(const uint8_t *data, uint16_t count)
{
    uint8_t sum = 0;
    for (uint16_t i = 0; i < count; ++i) {
        link_send(data[i]);
        sum += data[i];
    }
    link_send((uint8_t)-sum);
}

void link_send_end(uint8_t letter, uint8_t accepted)
{
    link_send(letter);
    link_send(accepted ? '+' : '-');
}

void link_flush(void)
{
    /* TXC0 rises only after a byte has gone out, so a send must come before this. */
    while (!(UCSR0A & (1 << TXC0)))
        ;
}
