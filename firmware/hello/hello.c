/* The smallest application for the boot loader to start: it says once why the chip
 * was reset, then announces itself on USART0 twice a second, with the loader's line
 * settings. */

#include "../common/uart.h"

#include <avr/pgmspace.h>
#include <util/delay.h>

/* Read by the loader's 'v': major, minor, in the last two bytes below the boot section
 * (the build places this section there). */
const uint8_t program_version[2] __attribute__((section(".progversion"), used)) = {1, 0};

static const char announcement[] PROGMEM = "Tavlik hello application 1.0\r\n";
static const char reset_text[] PROGMEM = "Reset flags 0x";

/* The loader hands the reset flags over in r2; this copies them before the start-up
 * code uses the register. */
static uint8_t reset_flags __attribute__((section(".noinit")));
static void take_reset_flags(void) __attribute__((naked, used, section(".init0")));
static void take_reset_flags(void)
{
    __asm__ __volatile__("sts %0, r2" : "=m"(reset_flags));
}

static void send_text(const char *text)
{
    for (const char *c = text; pgm_read_byte(c) != 0; ++c)
        uart_send(pgm_read_byte(c));
}

static void send_hex_digit(uint8_t digit)
{
    uart_send(digit < 10 ? '0' + digit : 'A' + digit - 10);
}

int main(void)
{
    uart_init();
    send_text(reset_text);
    send_hex_digit(reset_flags >> 4);
    send_hex_digit(reset_flags & 15);
    uart_send('\r');
    uart_send('\n');
    for (;;) {
        send_text(announcement);
        _delay_ms(500);
    }
}
