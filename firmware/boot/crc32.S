/* uint32_t flash_page_crc(flash_address_t address): the CRC-32 of zip and Ethernet (reflected
 * polynomial 0xEDB88320, initial and final value 0xFFFFFFFF) over the flash page at
 * address (SPM_PAGESIZE bytes, 256 at most). Bit by bit, in about 17,000 cycles for
 * 256 bytes (0.9 ms at 18.432 MHz): no room for a table. */

#include <avr/io.h>

    .section .text.flash_page_crc,"ax",@progbits
    .global flash_page_crc
flash_page_crc:
#if FLASHEND > 0xFFFF
    /* A 32-bit address (r22 to r25): RAMPZ:Z, which ELPM Z+ steps on together. */
    movw    r30, r22
    out     _SFR_IO_ADDR(RAMPZ), r24
#else
    movw    r30, r24
#endif
    ldi     r22, 0xFF
    ldi     r23, 0xFF
    movw    r24, r22
    ldi     r18, 0x20       /* the polynomial, low byte first */
    ldi     r19, 0x83
    ldi     r26, 0xB8
    ldi     r27, 0xED
    ldi     r20, lo8(SPM_PAGESIZE) /* 0 for 256 */
#if FLASHEND > 0xFFFF
1:  elpm    r0, Z+
#else
1:  lpm     r0, Z+
#endif
    eor     r22, r0
    /* The eight bits of the byte, unrolled: a third less time than a loop over them. */
    .rept 8
    lsr     r25
    ror     r24
    ror     r23
    ror     r22
    brcc    2f
    eor     r22, r18
    eor     r23, r19
    eor     r24, r26
    eor     r25, r27
2:
    .endr
    dec     r20
    breq    3f
    rjmp    1b              /* too far back for a branch */
3:  com     r22
    com     r23
    com     r24
    com     r25
    ret
