#include "handover.h"

#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <avr/wdt.h>

#define HANDOVER_MARKER 0x54 /* 'T' */

/* SRAM keeps its content through a watchdog reset; the start-up code leaves .noinit. */
static uint8_t handover_marker __attribute__((section(".noinit")));
/* MCUSR of the reset that started the loader, for the application. */
static uint8_t reset_flags __attribute__((section(".noinit")));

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

/* The application finds the reset flags in r2, as with other AVR loaders: MCUSR is
 * cleared here, so that the next reset shows only its own. */
static void __attribute__((noreturn)) jump_to_application(uint8_t flags)
{
    __asm__ __volatile__("mov r2, %0\n\tjmp 0" : : "r"(flags));
    __builtin_unreachable();
}

/* Runs in the start-up code, before .data and .bss are set up. A watchdog reset leaves
 * the watchdog running, so it is always switched off here; WDRF must be cleared first.
 * A watchdog or brown-out reset that is not the loader's own hand-over belongs to the
 * application, which starts at once; a power-on or external reset, or a jump from the
 * application (no flag), opens the loader's window. Naked: it falls through into the
 * rest of the start-up code. */
static void leave_to_application_after_reset(void) __attribute__((naked, used, section(".init3")));
static void leave_to_application_after_reset(void)
{
    cli(); /* an application that jumped here may have left interrupts on */
    const uint8_t flags = MCUSR;
    MCUSR = 0;
    wdt_disable();
    const uint8_t handover = (flags & (1 << WDRF)) && handover_marker == HANDOVER_MARKER;
    handover_marker = 0;
    const uint8_t application_reset =
        (flags & ((1 << WDRF) | (1 << BORF))) && !(flags & ((1 << PORF) | (1 << EXTRF)));
    if (!handover)
        reset_flags = flags;
    if ((handover || application_reset) && application_present())
        jump_to_application(reset_flags);
}
