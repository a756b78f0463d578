/* Tavlik's boot loader for the ATmega644: answers the host's commands on USART0 and
 * starts the application when told to, or by itself after a quiet start. */

#include "commands.h"
#include "config.h"
#include "handover.h"
#include "link.h"

#include <avr/io.h>

/* The first command letter within BOOT_WAIT_MS of the reset, or 0 when none came.
 * Bytes that are no command (noise, an application's last words) do not count. */
static uint8_t first_command_within_wait(void)
{
    TCNT1 = 0;
    while (TCNT1 < TIMER_TICKS(BOOT_WAIT_MS)) {
        if (UCSR0A & (1 << RXC0)) {
            const uint8_t byte = UDR0;
            if (command_known(byte))
                return byte;
        }
    }
    return 0;
}

int main(void)
{
    link_init();
    /* With an application present, the host has a short time to claim the part; once
     * it has, the loader serves until 'S'. An erased part stays in the loader. */
    if (application_present()) {
        const uint8_t letter = first_command_within_wait();
        if (letter == 0)
            start_application();
        command_run(letter);
    }
    for (;;)
        command_run(link_receive());
}
