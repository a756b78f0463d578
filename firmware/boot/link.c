#include "link.h"

#include "config.h"
#include "../common/uart.h"

void link_init(void)
{
    uart_init();
    TCCR1A = 0;
    TCCR1B = (1 << CS12) | (1 << CS10); /* F_CPU / 1024, free running */
    TCNT1 = 0; /* an application that jumped here may have left it running */
    /* The compare flag stays set once the window has passed, however long a request
     * took meanwhile. */
    OCR1A = TIMER_TICKS(BOOT_WAIT_MS);
    TIFR1 = 1 << OCF1A;
}

/* The next byte or LINK_FAULT; LINK_QUIET after gap ticks (0: no limit), or once the
 * window has passed when until_window_ends. */
static int16_t receive(uint16_t gap, uint8_t until_window_ends)
{
    const uint16_t start = TCNT1;
    for (;;) {
        /* The error flags belong to the byte in UDR0 and are valid only until it is read. */
        const uint8_t status = UCSR0A;
        if (status & (1 << RXC0)) {
            const uint8_t byte = UDR0;
            if (status & ((1 << FE0) | (1 << UPE0) | (1 << DOR0)))
                return LINK_FAULT;
            return byte;
        }
        if ((gap != 0 && (uint16_t)(TCNT1 - start) >= gap) || (until_window_ends && (TIFR1 & (1 << OCF1A))))
            return LINK_QUIET;
    }
}

int16_t link_receive_command(uint8_t until_window_ends)
{
    return receive(0, until_window_ends);
}

int16_t link_receive_within_gap(void)
{
    return receive(TIMER_TICKS(REQUEST_GAP_MS), 0);
}

void link_skip_until_quiet(void)
{
    while (link_receive_within_gap() != LINK_QUIET)
        ;
}

int8_t link_receive_block(uint8_t *data, uint16_t count)
{
    uint8_t sum = 0;
    for (uint16_t i = 0; i <= count; ++i) {
        const int16_t byte = link_receive_within_gap();
        if (byte < 0)
            return (int8_t)byte;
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
    link_send(accepted ? CLASSIC_ACCEPTED : CLASSIC_REFUSED);
}

void link_flush(void)
{
    while (!(UCSR0A & (1 << TXC0)))
        ;
}
