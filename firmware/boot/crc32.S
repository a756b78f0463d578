/* uint32_t flash_crc32_update(uint32_t crc, flash_address_t address, uint8_t count):
 * crc (the CRC-32 of zip and Ethernet, reflected polynomial 0xEDB88320, before its
 * final inversion) carried on over the count bytes (0: 256) of flash at address. Bit by
 * bit, unrolled, in 64 to 80 cycles a byte: no room for a table, and the compiler's
 * version took three times the room and time. */

#include <avr/io.h>

    .section .text.flash_crc32_update,"ax",@progbits
    .global flash_crc32_update
flash_crc32_update:
#if FLASHEND > 0xFFFF
    /* A 32-bit address (r18 to r21): RAMPZ:Z, which ELPM Z+ steps on together. */
    movw    r30, r18
    out     _SFR_IO_ADDR(RAMPZ), r20
    mov     r27, r16
#else
    movw    r30, r20
    mov     r27, r18
#endif
    ldi     r18, 0x20       /* the polynomial, low byte first */
    ldi     r19, 0x83
    ldi     r20, 0xB8
    ldi     r21, 0xED
#if FLASHEND > 0xFFFF
1:  elpm    r0, Z+
#else
1:  lpm     r0, Z+
#endif
    eor     r22, r0
    .rept 8
    lsr     r25
    ror     r24
    ror     r23
    ror     r22
    brcc    2f
    eor     r22, r18
    eor     r23, r19
    eor     r24, r20
    eor     r25, r21
2:
    .endr
    dec     r27
    breq    3f
    rjmp    1b              /* too far back for a branch */
3:  ret
