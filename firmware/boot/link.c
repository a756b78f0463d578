#include "link.h"

#include "config.h"
#include "../common/uart.h"

#include <util/crc16.h>

/* 256 bytes with 8-bit indices that wrap by themselves; at 115200 bit/s that is 26 ms
 * of line, three times the programming of a page. */
static uint8_t ring[256];
static uint8_t ring_head;
static uint8_t ring_tail;
/* A byte came damaged: the reader meets LINK_FAULT where it would have been, after the
 * good bytes before it. */
static uint8_t fault_pending;
static uint8_t fault_at;

uint8_t link_sum;
uint16_t link_crc;

void link_checks_reset(void)
{
    link_sum = 0;
    link_crc = 0xFFFF;
}

static void check(uint8_t byte)
{
    link_sum += byte;
    link_crc = _crc_ccitt_update(link_crc, byte);
}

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

void link_poll(void)
{
    /* A full ring leaves the byte in the USART, which keeps one more and then flags an
     * overrun, as it would without the ring. */
    const uint8_t next = ring_head + 1;
    if (next == ring_tail)
        return;
    /* The error flags belong to the byte in UDR0 and are valid only until it is read. */
    const uint8_t status = UCSR0A;
    if (!(status & (1 << RXC0)))
        return;
    const uint8_t byte = UDR0;
    if (status & ((1 << FE0) | (1 << UPE0) | (1 << DOR0))) {
        if (!fault_pending) {
            fault_pending = 1;
            fault_at = ring_head;
        }
        return;
    }
    ring[ring_head] = byte;
    ring_head = next;
}

/* The next byte or LINK_FAULT; LINK_QUIET after gap ticks (0: no limit), or once the
 * window has passed when until_window_ends. */
static int16_t receive(uint16_t gap, uint8_t until_window_ends)
{
    const uint16_t start = TCNT1;
    for (;;) {
        link_poll();
        if (fault_pending && ring_tail == fault_at) {
            fault_pending = 0;
            return LINK_FAULT;
        }
        if (ring_head != ring_tail) {
            const uint8_t byte = ring[ring_tail++];
            check(byte);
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

int8_t link_receive_into(uint8_t *data, uint16_t count)
{
    while (count--) {
        const int16_t byte = link_receive_within_gap();
        if (byte < 0)
            return (int8_t)byte;
        *data++ = (uint8_t)byte;
    }
    return 0;
}

void link_skip_until_quiet(uint16_t quiet_ticks)
{
    while (receive(quiet_ticks, 0) != LINK_QUIET)
        ;
}

int8_t link_receive_block(uint8_t *data, uint16_t count)
{
    link_checks_reset();
    const int8_t got = link_receive_into(data, count + 1);
    return got < 0 ? got : link_sum == 0;
}

void link_send(uint8_t byte)
{
    check(byte);
    while (!(UCSR0A & (1 << UDRE0)))
        link_poll();
    /* Clear the transmit-complete flag with each byte, so that link_flush waits for
     * the last one; the other flags are kept or written as zero. */
    UCSR0A = (UCSR0A & (1 << U2X0)) | (1 << TXC0);
    UDR0 = byte;
}

uint8_t link_send_ready(void)
{
    return (UCSR0A & (1 << UDRE0)) != 0;
}

void link_send_block(const uint8_t *data, uint16_t count)
{
    link_checks_reset();
    while (count--)
        link_send(*data++);
    link_send((uint8_t)-link_sum);
}

void link_send_end(uint8_t letter, uint8_t accepted)
{
    link_send(letter);
    link_send(accepted ? CLASSIC_ACCEPTED : CLASSIC_REFUSED);
}

void link_flush(void)
{
    while (!(UCSR0A & (1 << TXC0)))
        link_poll();
}
