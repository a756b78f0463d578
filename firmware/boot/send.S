/* Sending what the memories hold: the data of replies of both protocols, and the
 * classic blocks and ends. */

#include "boot.h"

    .section .text.send,"ax",@progbits

/* The loader's version, major then minor. */
    .global send_boot_version
send_boot_version:
    ldi     r24, BOOT_VERSION_MAJOR
    rcall   send
    ldi     r24, BOOT_VERSION_MINOR
    rjmp    send

/* The application's version, major then minor. */
    .global send_program_version
send_program_version:
    ldi     r30, lo8(PROGRAM_VERSION_ADDRESS)
    ldi     r31, hi8(PROGRAM_VERSION_ADDRESS)
#if FLASH_IS_FAR
    ldi     r24, hh8(PROGRAM_VERSION_ADDRESS)
    out     _SFR_IO_ADDR(RAMPZ), r24
#endif
    ldi     r22, 2
    clr     r23
    ldi     r25, FROM_FLASH
/* Sends r22:r23 (nonzero) bytes from Z: in RAM (r25 FROM_RAM), in the flash at RAMPZ:Z
 * (FROM_FLASH), in the EEPROM (FROM_EEPROM), erased bytes (FROM_NOWHERE), or the fuse
 * and lock bytes from Z = 0: fuse low, lock, fuse extended, fuse high, the order of
 * their self-programming read (FROM_FUSES, once the memories are idle). Z steps on.
 * Uses r16 to r21, r24. */
    .global send_from
send_from:
    ldi     r24, 0xFF
    cpi     r25, FROM_FLASH
    brlo    1f
    breq    2f
    cpi     r25, FROM_NOWHERE
    breq    3f
    cpi     r25, FROM_FUSES
    brne    4f
    ldi     r24, (1 << BLBSET) | (1 << SPMEN)
    out     _SFR_IO_ADDR(SPMCSR), r24
    lpm     r24, Z+
    rjmp    3f
4:  movw    r20, r30
    rcall   eeprom_read
    adiw    r30, 1
    rjmp    3f
1:  ld      r24, Z+
    rjmp    3f
2:  LPM_STEP(r24)
3:  rcall   send
    subi    r22, 1
    sbci    r23, 0
    brne    send_from
    ret

/* A classic block: r22:r23 bytes as send_from sends them, then the checksum byte that
 * makes their 8-bit sum zero. */
    .global send_block
send_block:
    rcall   checks_reset
    rcall   send_from
    mov     r24, check_sum
    neg     r24
    rjmp    send

/* The end of a classic request: the letter r24, then '+' with Z flag set, '-' without. */
    .global send_end
send_end:
    brne    send_refused
    .global send_accepted
send_accepted:
    rcall   send
    ldi     r24, CLASSIC_ACCEPTED
    rjmp    send_served
    .global send_refused
send_refused:
    rcall   send
    ldi     r24, CLASSIC_REFUSED
    .global send_served
send_served:
    rcall   send
    ldi     r24, OUTCOME_SERVED
    ret
