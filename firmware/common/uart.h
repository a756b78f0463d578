/* USART0, polled, with the line settings of line_settings.h. */
#ifndef TAVLIK_UART_H
#define TAVLIK_UART_H

#include "line_settings.h"

#include <avr/io.h>
#include <stdint.h>

static inline void uart_init(void)
{
    /* Speed and frame before the divider: the part takes them at any time, but a
     * simulator computes the rate and the character time when the divider is written. */
    UCSR0A = LINE_DOUBLE_SPEED ? (1 << U2X0) : 0;
    UCSR0C = (1 << UPM01) | (1 << USBS0) | (1 << UCSZ01) | (1 << UCSZ00); /* 8E2 */
    UBRR0 = LINE_UBRR_VALUE;
    UCSR0B = (1 << RXEN0) | (1 << TXEN0);
}

static inline void uart_send(uint8_t byte)
{
    /* UDR0 takes a byte only while UDRE0 is set; a write before that is ignored. */
    while (!(UCSR0A & (1 << UDRE0)))
        ;
    UDR0 = byte;
}

#endif
