/* The loader's start: the reset lands on the section's first word. The loader uses no
 * interrupt, so it carries no vector table (that alone would take 124 of its 2048
 * bytes); the rest is the usual start-up code in the .init sections (the hand-over
 * check in .init3, libgcc's set-up of .data and .bss in .init4). */

#include <avr/io.h>

    .section .vectors,"ax",@progbits
    /* The name tools look for to find where a program starts (the rig's simulator
     * loads an ELF there). */
    .global __vectors
__vectors:
    rjmp    boot_start_up

    .section .init2,"ax",@progbits
boot_start_up:
    clr     r1              /* the compiler's zero register */
    out     _SFR_IO_ADDR(SREG), r1
    /* An application that jumped here may have left the stack anywhere. */
    ldi     r28, lo8(RAMEND)
    ldi     r29, hi8(RAMEND)
    out     _SFR_IO_ADDR(SPH), r29
    out     _SFR_IO_ADDR(SPL), r28
#ifdef EIND
    /* On a part with more than 128 KB, indirect calls and jumps take their top bits
     * from EIND: this section's. */
    ldi     r24, pm_hh8(__vectors)
    out     _SFR_IO_ADDR(EIND), r24
#endif

    .section .init9,"ax",@progbits
    rjmp    main
