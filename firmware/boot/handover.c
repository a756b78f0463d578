#include "handover.h"

#include <avr/io.h>
#include <avr/pgmspace.h>
#include <avr/wdt.h>

#define HANDOVER_MARKER 0x54617631ul /* "Tav1" */

/* SRAM keeps its content through a watchdog reset; the start-up code leaves .noinit. */
static uint32_t handover_marker __attribute__((section(".noinit")));

uint8_t application_present(void)
{
    return pgm_read_word(0) != 0xFFFF;
}

void start_application(void)
{
    handover_marker = HANDOVER_MARKER;
    wdt_enable(WDTO_15MS);
    for (;;)
        ;
}

/* Runs in the start-up code, before .data and .bss are set up. A watchdog reset leaves
 * the watchdog running, so it is always switched off here; WDRF must be cleared first.
 * The other reset flags stay in MCUSR for the application. Naked: it falls through
 * into the rest of the start-up code. */
static void leave_to_application_after_handover(void) __attribute__((naked, used, section(".init3")));
static void leave_to_application_after_handover(void)
{
    const uint8_t flags = MCUSR;
    MCUSR = flags & (uint8_t)~(1 << WDRF);
    wdt_disable();
    if ((flags & (1 << WDRF)) && handover_marker == HANDOVER_MARKER) {
        handover_marker = 0;
        if (pgm_read_word(0) != 0xFFFF)
            __asm__ __volatile__("jmp 0");
    }
}
