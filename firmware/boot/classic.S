/* The twelve classic commands. A request is its letter, for six of them a page, block
 * or lock byte, and for 'W' and 'E' a block of data with its checksum byte. The page
 * buffer that 'W' loads is armed for one 'P': any other 'W' or 'P' disarms it, so that
 * two bytes of noise can never program a page. A block arrives in the staging area
 * first, so that a refused one leaves the page buffer as it was. */

#include "boot.h"

    .section .text.classic,"ax",@progbits

/* Carries out the request whose letter is r24: reads the rest of it, acts, answers, and
 * returns its outcome in r24. Keeps the letter in r6, the parameter in r7 (the handler
 * of a command that takes one reads it first) and whether the buffer was armed in r8. */
    .global classic_run
classic_run:
    mov     r6, r24
    ldi     r22, lo8(CLASSIC_PAGE_SIZE) /* most blocks are a page */
    ldi     r23, hi8(CLASSIC_PAGE_SIZE)
    ldi     r30, lo8(handlers)          /* classic pages lie in the first 64 KB: RAMPZ 0 */
    ldi     r31, hi8(handlers)
    rjmp    dispatch_by_code
handlers:
    HANDLER CLASSIC_BOOT_VERSION, boot_version
    HANDLER CLASSIC_PROGRAM_VERSION, program_version
    HANDLER CLASSIC_WRITE_BUFFER, write_buffer
    HANDLER CLASSIC_READ_BUFFER, read_buffer
    HANDLER CLASSIC_PAGE_WRITE, page_write
    HANDLER CLASSIC_READ_PAGE, read_page
    HANDLER CLASSIC_COMPARE, compare
    HANDLER CLASSIC_WRITE_EEPROM, write_eeprom
    HANDLER CLASSIC_READ_EEPROM, read_eeprom
    HANDLER CLASSIC_READ_FUSES, read_fuses
    HANDLER CLASSIC_WRITE_LOCK, write_lock
    HANDLER CLASSIC_START, start
    HANDLER 0, no_command
    .balign 2
no_command:
    ldi     r24, OUTCOME_NOTHING
    ret

boot_version:
    rcall   send_boot_version
    rjmp    only_read

program_version:
    rcall   send_program_version
    rjmp    only_read

write_buffer:
    clr     armed
    rcall   receive_block
    brne    malformed
    mov     r24, r6
    rcall   send_accepted
    ldi     r30, lo8(STAGING)
    ldi     r31, hi8(STAGING)
1:  ld      r0, Z
    subi    r31, (STAGING - PAGE_BUFFER) >> 8
    st      Z+, r0
    subi    r31, -((STAGING - PAGE_BUFFER) >> 8)
    tst     r30
    brne    1b
    inc     armed
served:
    ldi     r24, OUTCOME_SERVED
    ret

/* A block whose checksum was wrong: answered '-', and claims nothing. */
malformed:
    mov     r24, r6
    rcall   send_refused
    ldi     r24, OUTCOME_NOTHING
    ret

read_buffer:
    ldi     r30, lo8(PAGE_BUFFER)
    ldi     r31, hi8(PAGE_BUFFER)
    ldi     r25, FROM_RAM
    rjmp    send_block_read

/* A page past the flash gets a whole reply, of erased bytes, and '-'. */
read_page:
    rcall   parameter
    clr     r30
    mov     r31, r7
    ldi     r25, FROM_FLASH
#if CLASSIC_PAGES_IN_FLASH == 128
    sbrc    r7, 7
    ldi     r25, FROM_NOWHERE
#elif CLASSIC_PAGES_IN_FLASH < 256
#error "no page check for this flash size"
#endif
    rjmp    send_block_if_inside

compare:
    rcall   parameter           /* also in r24 */
#if CLASSIC_PAGES_IN_FLASH < 256
    cpi     r24, CLASSIC_PAGES_IN_FLASH
    brsh    refused
#endif
    movw    r20, r22
    clr     r22
    mov     r23, r7
    ldi     r24, lo8(PAGE_BUFFER)
    ldi     r25, hi8(PAGE_BUFFER)
    movw    r8, r24
    rcall   flash_compare
    mov     r24, r6
    breq    accepted
    ldi     r24, CLASSIC_COMPARE_DIFFERS
    rjmp    send_served

/* A block past the EEPROM is refused rather than wrapped onto another one. */
write_eeprom:
    rcall   parameter
    ldi     r22, CLASSIC_EEPROM_BLOCK_SIZE
    clr     r23
    rcall   receive_block
    brne    malformed
#if EEPROM_BLOCK_COUNT < 256
    mov     r24, r7
    cpi     r24, EEPROM_BLOCK_COUNT
    brsh    refused
#endif
    rcall   eeprom_block_address
    movw    r20, r30
    ldi     r30, lo8(STAGING)
    ldi     r31, hi8(STAGING)
    ldi     r22, CLASSIC_EEPROM_BLOCK_SIZE
    rcall   eeprom_write
    rjmp    accepted

/* A block past the EEPROM still gets a whole reply, of erased bytes, and '-'. */
read_eeprom:
    rcall   parameter
    rcall   eeprom_block_address
    ldi     r22, CLASSIC_EEPROM_BLOCK_SIZE
    clr     r23
    ldi     r25, FROM_EEPROM
#if EEPROM_BLOCK_COUNT < 256
    mov     r24, r7
    cpi     r24, EEPROM_BLOCK_COUNT
    brlo    1f
    ldi     r25, FROM_NOWHERE
1:
#endif
send_block_if_inside:
    rcall   send_block
    mov     r24, r6
    cpi     r25, FROM_NOWHERE
    brne    accepted
refused:
    mov     r24, r6
    rjmp    send_refused

/* The boot section holds this loader: rewriting it could leave the part with none. */
page_write:
    mov     r8, armed
    clr     armed
    rcall   parameter           /* also in r24 */
    tst     r8
    breq    refused
#if FIRST_BOOT_PAGE < 256
    cpi     r24, FIRST_BOOT_PAGE
    brsh    refused
#endif
    clr     r30
    mov     r31, r7
    ldi     r24, lo8(PAGE_BUFFER)
    ldi     r25, hi8(PAGE_BUFFER)
    movw    r8, r24
    movw    r20, r22
    rcall   flash_program       /* uses r6 and r7 */
    ldi     r24, CLASSIC_PAGE_WRITE
    rjmp    send_end

read_fuses:
    rcall   fuses_at_z
/* The requests that only read claim the loader only as the second of two. */
send_block_read:
    rcall   send_block
    mov     r24, r6
    rcall   send_accepted
only_read:
    ldi     r24, OUTCOME_READ
    ret
accepted:
    mov     r24, r6
    rjmp    send_accepted

/* The classic commands never program BLB01 or BLB02, which would keep the loader from
 * writing or reading the application: a value with either of them 0 is refused. */
write_lock:
    rcall   parameter           /* also in r24 */
    andi    r24, 0x0C
    cpi     r24, 0x0C
    brne    refused
    mov     r24, r7
    rcall   lock_bits_write
    mov     r24, r6
    rjmp    send_end

start:
    rcall   application_present
    breq    refused
    mov     r24, r6
    rcall   send_accepted
    rjmp    flush_and_start

/* The byte after the letter, into r7. */
parameter:
    rcall   receive_or_give_up
    mov     r7, r24
    ret

/* r22:r23 bytes and their checksum into the staging area; Z flag set when their 8-bit
 * sum is zero. */
receive_block:
    rcall   checks_reset
    ldi     r30, lo8(STAGING)
    ldi     r31, hi8(STAGING)
    subi    r22, lo8(-1)
    sbci    r23, hi8(-1)
    rcall   receive_into
    tst     check_sum
    ret

/* Z: the EEPROM address of block r7. */
eeprom_block_address:
    ldi     r24, CLASSIC_EEPROM_BLOCK_SIZE
    mul     r7, r24
    movw    r30, r0
    clr     r1
    ret
