/* The loader's start: the reset lands on the section's first word. The loader uses no
 * interrupt, so it carries no vector table. After a reset it decides at once whether
 * the application is the one to start (its own watchdog or brown-out reset, or the
 * loader's hand-over); otherwise it sets up the line and the window and serves. */

#include "boot.h"

    .section .vectors,"ax",@progbits
    /* The name tools look for to find where a program starts (the rig's simulator
     * loads an ELF there). */
    .global __vectors
__vectors:
    rjmp    start_up
    /* The page-write entry point, the section's second word, for an application that
     * writes the flash itself (firmware/common/page_write.h): the page r24:r25 from the RAM at
     * r22:r23, the status in r24. */
    rjmp    page_write_entry

start_up:
    cli                         /* an application that jumped here may have left them on */
    clr     r1
    ldi     r24, hi8(RAMEND)    /* ...and the stack anywhere */
    out     _SFR_IO_ADDR(SPH), r24
    ldi     r24, lo8(RAMEND)
    out     _SFR_IO_ADDR(SPL), r24
    /* A watchdog reset leaves the watchdog running: off, once WDRF is cleared. */
    in      r25, _SFR_IO_ADDR(MCUSR)
    out     _SFR_IO_ADDR(MCUSR), r1
    ldi     r24, (1 << WDCE) | (1 << WDE)
    sts     WDTCSR, r24
    sts     WDTCSR, r1
    /* The loader's own hand-over: a watchdog reset with the marker it left in SRAM,
     * which keeps its content through the reset. */
    lds     r24, HANDOVER_MARKER_AT
    sts     HANDOVER_MARKER_AT, r1
    cpi     r24, HANDOVER_MARKER
    brne    1f
    sbrc    r25, WDRF
    rjmp    2f
1:  sts     RESET_FLAGS_AT, r25 /* MCUSR of the reset that started the loader */
    /* A watchdog or brown-out reset without power-on or external reset belongs to the
     * application, which starts at once; any other reset, or a jump from the
     * application (no flag), opens the loader's window. */
    andi    r25, (1 << WDRF) | (1 << BORF) | (1 << PORF) | (1 << EXTRF)
    breq    3f
    andi    r25, (1 << PORF) | (1 << EXTRF)
    brne    3f
2:  rcall   application_present
    brne    4f
3:  rjmp    main
4:
    /* The application finds the reset flags in r2, as with other AVR loaders. */
    lds     r2, RESET_FLAGS_AT
    jmp     0

/* Called by an application: the ring is left full, so that no byte the USART takes is
 * stored in the application's RAM; every page is erased before it is written. Uses r0,
 * r5 to r9, r16 to r27, r30, r31; keeps Y and the others, r1 at 0. */
page_write_entry:
    push    r28
    push    r29
    ldi     r26, lo8(RING)
    ldi     r27, hi8(RING)
    ldi     r28, lo8(RING + 1)
    ldi     r29, hi8(RING + 1)
    clr     serving_link2
    rcall   program_part_page
    pop     r29
    pop     r28
    ret

/* Z flag clear when an application is present (word 0 is not erased). Uses r0, r24, Z. */
    .global application_present
application_present:
    clr     r30
    clr     r31
    lpm     r24, Z+
    lpm     r0, Z
    and     r24, r0
    cpi     r24, 0xFF
    ret

/* Leaves the marker and lets the watchdog reset the part; the reset then starts the
 * application with every register at its reset value. A start that was answered
 * waits for the answer to leave first. */
    .global flush_and_start
flush_and_start:
    rcall   flush
    .global start_application
start_application:
    ldi     r24, HANDOVER_MARKER
    sts     HANDOVER_MARKER_AT, r24
    ldi     r24, (1 << WDCE) | (1 << WDE)
    ldi     r25, (1 << WDE)     /* 15 ms */
    sts     WDTCSR, r24
    sts     WDTCSR, r25
1:  rjmp    1b
