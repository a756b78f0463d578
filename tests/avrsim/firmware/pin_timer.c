/* A test program for the rig, not a loader: it times the edges of a byte 0xA5 that comes
 * on USART0's RX pin, and reports them at its own rate in 8E2 a tenth of a second later:
 * 0x55, the count of edges, then the cycles from the start bit's falling edge to each
 * later edge (two bytes each, least significant first). */
#include "../../../firmware/common/line_settings.h"

#include <avr/io.h>
#include <stdint.h>

#if defined(PINE) && defined(__AVR_ATmega2560__)
#define RX_PIN PINE
#else
#define RX_PIN PIND
#endif
#define RX_BIT 0
/* After the start bit's falling edge, the edges of 0xA5 in 8E2 up to its stop bit. */
#define EDGES 9
#define RISE(i)                              \
    do {                                     \
        while (!(RX_PIN & (1 << RX_BIT)))    \
            ;                                \
        edges[i] = TCNT1;                    \
    } while (0)
#define FALL(i)                              \
    do {                                     \
        while (RX_PIN & (1 << RX_BIT))       \
            ;                                \
        edges[i] = TCNT1;                    \
    } while (0)

static void send(uint8_t byte)
{
    while (!(UCSR0A & (1 << UDRE0)))
        ;
    UDR0 = byte;
}

/* About a tenth of a second of timer 1, whose 16 bits wrap every few milliseconds. */
static void wait_a_while(void)
{
    for (uint8_t i = 0; i < 50; ++i) {
        const uint16_t from = TCNT1;
        while ((uint16_t)(TCNT1 - from) < (uint16_t)(F_CPU / 500))
            ;
    }
}

int main(void)
{
    UBRR0 = LINE_UBRR_VALUE;
    UCSR0A = LINE_DOUBLE_SPEED ? (1 << U2X0) : 0;
    UCSR0C = (1 << UPM01) | (1 << USBS0) | (1 << UCSZ01) | (1 << UCSZ00);
    UCSR0B = (1 << RXEN0) | (1 << TXEN0); /* the rig holds the line while the receiver is off */
    TCCR1B = 1 << CS10;
    for (;;) {
        uint16_t edges[EDGES];
        while (!(RX_PIN & (1 << RX_BIT)))
            ;
        while (RX_PIN & (1 << RX_BIT))
            ;
        const uint16_t start = TCNT1;
        /* Unrolled, so that each edge is seen within a few cycles, a bit apart at 1 Mbit/s. */
        RISE(0); FALL(1); RISE(2); FALL(3); RISE(4); FALL(5); RISE(6); FALL(7); RISE(8);
        wait_a_while();
        send(0x55);
        send(EDGES);
        for (uint8_t i = 0; i < EDGES; ++i) {
            const uint16_t cycles = edges[i] - start;
            send(cycles & 0xFF);
            send(cycles >> 8);
        }
    }
}
