/* The part's memories as the loader reaches them: flash through self-programming, the
 * EEPROM, and the fuse and lock bytes. Every wait here keeps taking what arrives on the
 * line (poll): the next page of a stream comes while this one is programmed. */

#include "boot.h"

    .section .text.memory,"ax",@progbits

/* Runs the SPM command r24 on Z (and r0:r1), then waits for it to end. */
spm_and_wait:
    out     _SFR_IO_ADDR(SPMCSR), r24
    spm
    clr     r1
wait_for_spm:
    rcall   poll
    in      r0, _SFR_IO_ADDR(SPMCSR)
    sbrc    r0, SPMEN
    rjmp    wait_for_spm
    ret

/* SPM must not start while an EEPROM write runs, nor an EEPROM write while SPM runs. */
wait_for_memories:
    rcall   poll
    sbic    _SFR_IO_ADDR(EECR), EEPE
    rjmp    wait_for_memories
    rjmp    wait_for_spm

/* Programs r20:r21 bytes (whole pages of the part) from r8:r9 in RAM to the flash at
 * RAMPZ:Z, a page boundary, then makes the application section readable again. A
 * classic request always erases; a Link 2 one skips the erase of an erased page (half
 * the time, and less wear). Z flag set when the flash now holds the data. The caller
 * keeps the boot section out. Uses r0, r6 to r9, r18 to r25, Z. */
    .global flash_program
flash_program:
    movw    r22, r30            /* the page being programmed */
    movw    r6, r20             /* the count, to go back by for the read-back */
1:  rcall   wait_for_memories
    tst     serving_link2
    breq    3f
    ldi     r25, 0xFF           /* erased? every byte 0xFF */
    ldi     r19, lo8(PAGE_SIZE)
#if FLASH_IS_FAR
2:  LPM_HERE(r0)                /* RAMPZ stays at the page for the erase */
    adiw    r30, 1
#else
2:  LPM_STEP(r0)
#endif
    and     r25, r0
    rcall   poll
    dec     r19
    brne    2b
    cpi     r25, 0xFF
    breq    4f
3:  movw    r30, r22
    ldi     r24, (1 << PGERS) | (1 << SPMEN)
    rcall   spm_and_wait
4:  movw    r18, r22            /* fill the page buffer word by word */
    ldi     r25, PAGE_SIZE / 2
5:  movw    r30, r8
    ld      r0, Z+
    ld      r1, Z+
    movw    r8, r30
    movw    r30, r18
    ldi     r24, 1 << SPMEN
    out     _SFR_IO_ADDR(SPMCSR), r24
    spm
    clr     r1
    adiw    r30, 2
    movw    r18, r30
    rcall   poll
    dec     r25
    brne    5b
    movw    r30, r22
    ldi     r24, (1 << PGWRT) | (1 << SPMEN)
    rcall   spm_and_wait
    subi    r22, lo8(-PAGE_SIZE)
    sbci    r23, hi8(-PAGE_SIZE)
    subi    r20, lo8(PAGE_SIZE)
    sbci    r21, hi8(PAGE_SIZE)
    brne    1b
    ldi     r24, (1 << RWWSRE) | (1 << SPMEN)
    rcall   spm_and_wait
    /* A brown-out, a lock bit or a worn page can leave it otherwise. */
    sub     r22, r6
    sbc     r23, r7
    sub     r8, r6
    sbc     r9, r7
    movw    r20, r6
/* Z flag set when r20:r21 bytes of flash at RAMPZ:r22:r23 equal those at r8:r9. */
    .global flash_compare
flash_compare:
    movw    r30, r22
    LPM_STEP(r0)
    movw    r22, r30
    movw    r30, r8
    ld      r24, Z+
    movw    r8, r30
    cp      r0, r24
    brne    1f
    rcall   poll
    subi    r20, 1
    sbci    r21, 0
    brne    flash_compare
1:  ret

/* The CRC-32 of zip and Ethernet (reflected 0xEDB88320) of the page at RAMPZ:Z, in
 * r20 to r23, low byte first; Z steps on to the next page. Uses r0, r8, r9, r18, r19,
 * r24, r25. */
    .global flash_page_crc32
flash_page_crc32:
    ldi     r20, 0xFF
    ldi     r21, 0xFF
    movw    r22, r20
    ldi     r25, lo8(PAGE_SIZE)
    ldi     r18, 0x20           /* the polynomial, low byte first, in r18, r19, r8, r9 */
    ldi     r19, 0x83
    ldi     r24, 0xB8
    mov     r8, r24
    ldi     r24, 0xED
    mov     r9, r24
1:  LPM_STEP(r0)
    eor     r20, r0
    ldi     r24, 4              /* two bits a turn, which halves what the loop costs */
2:
    .rept   2
    lsr     r23
    ror     r22
    ror     r21
    ror     r20
    brcc    3f
    eor     r20, r18
    eor     r21, r19
    eor     r22, r8
    eor     r23, r9
3:
    .endr
    dec     r24
    brne    2b
    lds     r24, UCSR0A         /* poll only when a byte waits: the call costs more than two bits */
    sbrc    r24, RXC0
    rcall   poll
    dec     r25
    brne    1b
    com     r20
    com     r21
    com     r22
    com     r23
    ret

/* The EEPROM byte at r20:r21 in r24, once a write before it has ended. */
    .global eeprom_read
eeprom_read:
    rcall   poll
    sbic    _SFR_IO_ADDR(EECR), EEPE
    rjmp    eeprom_read
    out     _SFR_IO_ADDR(EEARH), r21
    out     _SFR_IO_ADDR(EEARL), r20
    sbi     _SFR_IO_ADDR(EECR), EERE
    in      r24, _SFR_IO_ADDR(EEDR)
    ret

/* r22:r23 (nonzero) bytes from Z in RAM to the EEPROM at r20:r21. Only the bytes that
 * differ are erased and written: less wear, less time. */
    .global eeprom_write
eeprom_write:
    rcall   wait_for_spm
1:  rcall   eeprom_read
    ld      r25, Z+
    cp      r24, r25
    breq    2f
    out     _SFR_IO_ADDR(EEDR), r25
    sbi     _SFR_IO_ADDR(EECR), EEMPE
    sbi     _SFR_IO_ADDR(EECR), EEPE
2:  subi    r20, lo8(-1)
    sbci    r21, hi8(-1)
    subi    r22, 1
    sbci    r23, 0
    brne    1b
    ret

/* Z at the fuse bytes and r22:r23 their count, for send_from (r25), once the memories
 * are idle. */
    .global fuses_at_z
fuses_at_z:
    clr     r30
    clr     r31
    ldi     r22, CLASSIC_FUSE_BLOCK_SIZE
    clr     r23
    ldi     r25, FROM_FUSES
    rjmp    wait_for_memories

/* Programs the boot lock bits that are 0 in r24 (bits 2 to 5; others are left alone).
 * Z flag set when the lock byte read back has every one of them programmed. */
    .global lock_bits_write
lock_bits_write:
    /* Self-programming reaches only the boot lock bits; the datasheet asks for ones in
     * bits 7, 6, 1 and 0 of the value. */
    mov     r23, r24
    com     r23
    andi    r23, 0x3C           /* the bits to program */
    rcall   wait_for_memories
    mov     r0, r23
    com     r0
    ldi     r30, 1
    clr     r31
    ldi     r24, (1 << BLBSET) | (1 << SPMEN)
    rcall   spm_and_wait
    ldi     r24, (1 << BLBSET) | (1 << SPMEN)
    out     _SFR_IO_ADDR(SPMCSR), r24
    lpm     r0, Z               /* the lock byte (Z = 1) */
    and     r0, r23
    ret
