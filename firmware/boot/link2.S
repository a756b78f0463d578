/* Link 2, the framed requests beside the classic letters (docs/LINK2.md): a request
 * starts with LINK2_REQUEST_START, carries its length and a CRC-16, and is acted on only
 * when it came whole and good; anything else is never answered. */

#include "boot.h"

    .section .text.link2,"ax",@progbits

/* The identity, of its first revision (29 bytes), after the revision and the two
 * versions. */
#define IDENTITY_REVISION 1
identity_rest:
    .byte   SIGNATURE_0, SIGNATURE_1, SIGNATURE_2
    .long   FLASH_SIZE
    .word   PAGE_SIZE
    .long   BOOT_SECTION_START
    .word   EEPROM_SIZE
    .long   F_CPU
    .word   OWN_RATE_SETTING
    .byte   WRITE_WINDOW
    .word   ABILITIES
identity_end:
    .balign 2

/* Receives the rest of a request whose start byte has come, serves it, and returns the
 * outcome in r24. Its handler finds the count of the arguments in r6:r7, their first
 * word in r22:r23 and their second in r20:r21 (whatever the request carried there). */
    .global link2_serve
link2_serve:
    /* The CRC over the length, the body and the CRC itself (low byte first) leaves 0
     * when it is right. */
    rcall   checks_reset
    ldi     r30, lo8(REQUEST)
    ldi     r31, hi8(REQUEST)
    ldi     r22, 2
    clr     r23
    rcall   receive_into
    sbiw    r30, 2
    ld      r22, Z+
    ld      r23, Z+
    /* A length that no request has: noise, or a request of another loader. */
    movw    r6, r22
    ldi     r24, OUTCOME_FAULT
    cp      r22, r1
    cpc     r23, r1
    breq    1f
    cpi     r22, lo8(MAX_BODY + 1)
    ldi     r25, hi8(MAX_BODY + 1)
    cpc     r23, r25
    brsh    1f
    subi    r22, lo8(-2)
    sbci    r23, hi8(-2)
    rcall   receive_into
    ldi     r24, OUTCOME_FAULT
    cp      crc_lo, r1
    cpc     crc_hi, r1
    brne    1f
    sec                         /* the command is no argument */
    sbc     r6, r1
    sbc     r7, r1
    ldi     r30, lo8(REQUEST_COMMAND)
    ldi     r31, hi8(REQUEST_COMMAND)
    ld      r24, Z+
    ld      r22, Z+
    ld      r23, Z+
    ld      r20, Z+
    ld      r21, Z+
    rcall   dispatch
    ldi     r24, OUTCOME_SERVED
1:  ret

dispatch:
    ldi     r30, lo8(handlers)
    ldi     r31, hi8(handlers)
    rjmp    dispatch_by_code
handlers:
    HANDLER LINK2_IDENTIFY, identify
    HANDLER LINK2_PING, reply_ok
    HANDLER LINK2_WRITE_PAGE, write_page
    HANDLER LINK2_READ_PAGES, read_pages_or_crcs
    HANDLER LINK2_PAGE_CRCS, read_pages_or_crcs
    HANDLER LINK2_WRITE_EEPROM, write_eeprom
    HANDLER LINK2_READ_EEPROM, read_eeprom
    HANDLER LINK2_READ_FUSES, read_fuses
    HANDLER LINK2_WRITE_LOCK, write_lock
    HANDLER LINK2_START, start
    HANDLER LINK2_SET_RATE, set_rate
    HANDLER 0, unknown
    .balign 2
unknown:
    ldi     r24, LINK2_UNKNOWN
    rjmp    reply

identify:
    ldi     r24, LINK2_OK
    ldi     r22, 5 + identity_end - identity_rest
    clr     r23
    rcall   reply_begin
    ldi     r24, IDENTITY_REVISION
    rcall   send
    rcall   send_boot_version
    rcall   send_program_version
    ldi     r30, lo8(identity_rest)
    ldi     r31, hi8(identity_rest)
#if FLASH_IS_FAR
    ldi     r24, hh8(identity_rest)
    out     _SFR_IO_ADDR(RAMPZ), r24
#endif
    ldi     r22, identity_end - identity_rest
    rcall   send_from
    rjmp    reply_end

/* Programmed and read back before the reply, which names the page; the next page
 * meanwhile arrives in the ring. */
write_page:
    movw    r24, r6
    subi    r24, lo8(2 + PAGE_SIZE)
    sbci    r25, hi8(2 + PAGE_SIZE)
    breq    0f
    rjmp    reply_refused
0:  movw    r24, r22
    ldi     r22, lo8(STAGING)
    ldi     r23, hi8(STAGING)
    rcall   program_part_page
    ldi     r22, 2
    clr     r23
    ldi     r30, lo8(REQUEST_ARGUMENTS)
    ldi     r31, hi8(REQUEST_ARGUMENTS)
    ldi     r25, FROM_RAM
    rjmp    reply_with

/* The part's page r24:r25 programmed from r22:r23 in RAM, unless it lies in the boot
 * section, which holds this loader: the status in r24. */
    .global program_part_page
program_part_page:
    movw    r8, r22
    ldi     r18, LINK2_REFUSED
    cpi     r24, lo8(FIRST_BOOT_PART_PAGE)
    ldi     r19, hi8(FIRST_BOOT_PART_PAGE)
    cpc     r25, r19
    brsh    1f
    rcall   page_address
    ldi     r20, lo8(PAGE_SIZE)
    ldi     r21, hi8(PAGE_SIZE)
    rcall   flash_program
    ldi     r18, LINK2_OK
    breq    1f
    ldi     r18, LINK2_FAILED
1:  mov     r24, r18
    ret

/* Four bytes of arguments, first (r22:r23) and count (r20:r21) within r24:r25 units:
 * carry clear. Otherwise the request is refused, in place of the caller. */
arguments_within:
    movw    r18, r24
    movw    r24, r6
    sbiw    r24, 4
    brne    2f
    movw    r24, r18
/* Carry clear when r20:r21 (nonzero) units from r22:r23 lie within r24:r25 units. */
within:
    cp      r20, r1
    cpc     r21, r1
    breq    1f
    sub     r24, r22
    sbc     r25, r23
    brcs    1f
    cp      r24, r20
    cpc     r25, r21
    ret
1:  sec
    ret
2:  pop     r0
    pop     r0
#ifdef __AVR_3_BYTE_PC__
    pop     r0
#endif
    rjmp    reply_refused

/* READ_PAGES: one reply a page. PAGE_CRCS: one reply of a CRC-32 a page. */
read_pages_or_crcs:
    ldi     r24, lo8(PAGE_COUNT)
    ldi     r25, hi8(PAGE_COUNT)
    rcall   arguments_within
    brcs    reply_refused
    movw    r8, r22             /* the page */
    movw    r6, r20             /* pages left */
    movw    r24, r22
    rcall   page_address
    lds     r24, REQUEST_COMMAND
    cpi     r24, LINK2_PAGE_CRCS
    breq    page_crcs
1:  ldi     r24, LINK2_OK
    ldi     r22, lo8(2 + PAGE_SIZE)
    ldi     r23, hi8(2 + PAGE_SIZE)
    rcall   reply_begin
    movw    r22, r8
    rcall   send_word
    ldi     r22, lo8(PAGE_SIZE)
    ldi     r23, hi8(PAGE_SIZE)
    ldi     r25, FROM_FLASH
    rcall   send_from
    rcall   reply_end
    ldi     r24, 1
    add     r8, r24
    adc     r9, r1
    sub     r6, r24
    sbc     r7, r1
    brne    1b
    ret

page_crcs:
    ldi     r24, LINK2_OK
    movw    r22, r6             /* four bytes a page */
    lsl     r22
    rol     r23
    lsl     r22
    rol     r23
    rcall   reply_begin
1:  rcall   flash_page_crc32
    movw    r8, r22
    movw    r22, r20
    rcall   send_word
    movw    r22, r8
    rcall   send_word
    ldi     r24, 1
    sub     r6, r24
    sbc     r7, r1
    brne    1b
    rjmp    reply_end

reply_failed:
    ldi     r24, LINK2_FAILED
    rjmp    reply
reply_refused:
    ldi     r24, LINK2_REFUSED
    rjmp    reply
reply_ok:
    ldi     r24, LINK2_OK
/* A reply of status r24 with no data. */
reply:
    clr     r22
    clr     r23
    rcall   reply_begin
/* The reply's CRC. */
reply_end:
    movw    r22, crc_lo
    rjmp    send_word

/* A reply of status r24 whose data are r22:r23 bytes as send_from sends them. */
reply_with:
    rcall   reply_begin
    subi    r22, 2
    sbci    r23, 0
    rcall   send_from
    rjmp    reply_end

/* A reply of status r24 to the request, r22:r23 bytes of data to follow before
 * reply_end. Keeps Z, r20, r21 and r25; leaves r22:r23 two more. */
reply_begin:
    mov     r0, r24
    ldi     r24, LINK2_REPLY_START
    rcall   send
    rcall   checks_reset
    subi    r22, lo8(-2)
    sbci    r23, hi8(-2)
    rcall   send_word
    lds     r24, REQUEST_COMMAND
    rcall   send
    mov     r24, r0
    rjmp    send

/* An address, then 1 to a page of bytes: the length of the request says how many. */
write_eeprom:
    movw    r20, r6
    subi    r20, 2
    sbci    r21, 0
    brcs    reply_refused
    ldi     r24, lo8(EEPROM_SIZE)
    ldi     r25, hi8(EEPROM_SIZE)
    rcall   within
    brcs    reply_refused
    movw    r24, r22
    movw    r22, r20
    movw    r20, r24
    ldi     r30, lo8(STAGING)
    ldi     r31, hi8(STAGING)
    rcall   eeprom_write
    rjmp    reply_ok

read_eeprom:
    ldi     r24, lo8(EEPROM_SIZE)
    ldi     r25, hi8(EEPROM_SIZE)
    rcall   arguments_within
    brcs    reply_refused
    cpi     r20, lo8(PAGE_SIZE + 1)
    ldi     r24, hi8(PAGE_SIZE + 1)
    cpc     r21, r24
    brsh    reply_refused
    movw    r30, r22
    movw    r22, r20
    ldi     r24, LINK2_OK
    ldi     r25, FROM_EEPROM
    rjmp    reply_with

read_fuses:
    rcall   fuses_at_z
    ldi     r24, LINK2_OK
    rjmp    reply_with

write_lock:
    movw    r24, r6
    sbiw    r24, 1
    brne    refused
    mov     r24, r22
    rcall   lock_bits_write
    brne    failed
    rjmp    reply_ok

start:
    rcall   application_present
    breq    refused
    rcall   reply_ok
    rjmp    flush_and_start

/* Answered at the old rate; the new one holds once the reply has left. */
set_rate:
    mov     r24, r20            /* the flags */
    sbrs    r24, 7              /* LINK2_RATE_OWN */
    rjmp    1f
    ldi     r22, lo8(OWN_RATE_SETTING)
    ldi     r23, hi8(OWN_RATE_SETTING)
    rjmp    2f
1:  cpi     r23, 0x10           /* a divider the USART does not have */
    brsh    refused
    sbrc    r24, 0              /* LINK2_RATE_DOUBLE_SPEED */
    ori     r23, 0x80
#ifdef LINK2_RATE_8N1
    sbrc    r24, 1              /* LINK2_RATE_8N1 */
    ori     r23, RATE_SETTING_8N1 >> 8
#endif
2:  movw    r24, r6
    sbiw    r24, 3
    brne    refused
    movw    r20, r22            /* kept by the reply */
    rcall   reply_ok
    rjmp    rate_switch

/* Within reach of the requests above. */
failed:
    rjmp    reply_failed
refused:
    rjmp    reply_refused

/* RAMPZ:Z: where the part's page r24:r25 begins. */
    .global page_address
page_address:
#if PAGE_SIZE == 256
    clr     r30
    mov     r31, r24
#if FLASH_IS_FAR
    out     _SFR_IO_ADDR(RAMPZ), r25
#endif
#elif PAGE_SIZE == 128 && !FLASH_IS_FAR
    clr     r30
    mov     r31, r24
    lsr     r31
    ror     r30
#else
#error "no page address for this part's page size"
#endif
    ret
