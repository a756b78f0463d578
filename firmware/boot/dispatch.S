/* From a request's code to its handler, through a table of HANDLER entries (boot.h). */

#include "boot.h"

    .section .text.dispatch,"ax",@progbits

/* Jumps to the handler of the code r24 in the table at Z (in the boot section): the
 * entry with that code, or else the last one, whose code is 0. The handler finds the
 * registers as the caller left them, but for r0, r18, r19, r25 and Z, and RAMPZ 0. */
    .global dispatch_by_code
dispatch_by_code:
#if FLASH_IS_FAR
    ldi     r25, hh8(BOOT_SECTION_START)
    out     _SFR_IO_ADDR(RAMPZ), r25
#endif
1:  LPM_STEP(r0)
    LPM_STEP(r18)
    LPM_STEP(r19)
    cp      r0, r24
    breq    2f
    tst     r0
    brne    1b
2:  movw    r30, r18
#if FLASH_IS_FAR
    out     _SFR_IO_ADDR(RAMPZ), r1
#endif
#ifdef __AVR_3_BYTE_PC__
    ldi     r25, hh8(pm(BOOT_SECTION_START))
    out     _SFR_IO_ADDR(EIND), r25
    eijmp
#else
    ijmp
#endif
