/* The smallest application for the boot loader to start: it announces itself on
 * USART0 twice a second, with the loader's line settings. */

#include "../common/uart.h"

#include <avr/pgmspace.h>
#include <util/delay.h>

/* Read by the loader's 'v': major, minor, in the last two bytes below the boot section
 * (the build places this section there). */
const uint8_t program_version[2] __attribute__((section(".progversion"), used)) = {1, 0};

static const char announcement[] PROGMEM = "Tavlik hello application 1.0\r\n";

int main(void)
{
    uart_init();
    for (;;) {
        for (const char *c = announcement; pgm_read_byte(c) != 0; ++c)
            uart_send(pgm_read_byte(c));
        _delay_ms(500);
    }
}
