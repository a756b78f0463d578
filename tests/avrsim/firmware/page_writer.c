/* A test application for the rig: it writes one flash page through the boot loader's
 * page-write entry point, then tries a page of the boot section, reports both statuses
 * on USART0 ("Page write SS SS"), and hands the part back to the loader. */
#include "../../../firmware/common/page_write.h"
#include "../../../firmware/common/uart.h"
#include "wire/Link2Wire.h"

#include <avr/interrupt.h>
#include <util/delay.h>

/* The entry point answers with Link 2's status codes. */
_Static_assert(PAGE_WRITE_OK == LINK2_OK && PAGE_WRITE_REFUSED == LINK2_REFUSED && PAGE_WRITE_FAILED == LINK2_FAILED,
               "page_write.h's statuses are the loader's");

/* Well above this program, below the boot section. */
#define TARGET_PAGE 100

static uint8_t page[SPM_PAGESIZE];

static void send_hex_byte(uint8_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    uart_send(digits[value >> 4]);
    uart_send(digits[value & 15]);
}

int main(void)
{
    uart_init();
    for (uint16_t i = 0; i < SPM_PAGESIZE; ++i)
        page[i] = (uint8_t)(i * 7 + TARGET_PAGE);
    cli();
    const uint8_t written = page_write(TARGET_PAGE, page);
    const uint8_t boot = page_write(PAGE_WRITE_BOOT_SECTION_START / SPM_PAGESIZE, page);
    const char *text = "Page write ";
    while (*text)
        uart_send((uint8_t)*text++);
    send_hex_byte(written);
    uart_send(' ');
    send_hex_byte(boot);
    uart_send('\r');
    uart_send('\n');
    _delay_ms(5); /* the line's last byte leaves before the loader takes the USART */
    __asm__ __volatile__("jmp %0" ::"i"(PAGE_WRITE_BOOT_SECTION_START));
    for (;;)
        ;
}
