/* The loader's side of the serial line: a ring that every wait of the loader fills
 * (poll), bytes with time-outs, and the checks (8-bit sum and CRC-16) that every byte
 * received or sent goes into. A byte that came with a framing, parity or overrun error
 * is never taken for data: the reader meets a fault where it would have been. */

#include "boot.h"

    .section .text.link,"ax",@progbits

/* Takes the byte the USART holds into the ring. Called by every loop that waits; uses
 * r16, r17 and SREG only. A full ring leaves the byte in the USART, which keeps one
 * more and then flags an overrun, as it would without the ring. */
    .global poll
poll:
    lds     r16, UCSR0A         /* the quick way out first */
    sbrs    r16, RXC0
    ret
    movw    r16, r26            /* full when the next place is the tail */
    subi    r16, lo8(-1)
    sbci    r17, hi8(-1)
    andi    r17, hi8(RING_SIZE - 1)
    ori     r17, hi8(RING)
    cp      r16, r28
    cpc     r17, r29
    breq    1f
    lds     r16, UCSR0A         /* the error flags belong to the byte in UDR0 */
    lds     r17, UDR0
    andi    r16, (1 << FE0) | (1 << UPE0) | (1 << DOR0)
    brne    2f
    st      X+, r17
    andi    r27, hi8(RING_SIZE - 1)
    ori     r27, hi8(RING)
1:  ret
2:  tst     fault_pending
    brne    1b
    inc     fault_pending
    movw    fault_at_lo, r26
    ret

/* The checks start afresh. Uses nothing else. */
    .global checks_reset
checks_reset:
    clr     check_sum
    clr     crc_lo
    dec     crc_lo
    mov     crc_hi, crc_lo
    ret

/* r24 into the sum and the CRC-16/MCRF4XX (reflected 0x8408). Uses r18, r19. */
check:
    add     check_sum, r24
    mov     r18, r24
    eor     r18, crc_lo         /* d = byte ^ low; d ^= d << 4 */
    mov     r19, r18
    swap    r19
    andi    r19, 0xF0
    eor     r18, r19
    mov     r19, r18            /* low = high ^ d >> 4 ^ d << 3 */
    swap    r19
    andi    r19, 0x0F
    eor     r19, crc_hi
    mov     crc_lo, r18
    lsl     crc_lo
    lsl     crc_lo
    lsl     crc_lo
    eor     crc_lo, r19
    mov     crc_hi, r18         /* high = d ^ d >> 5 */
    swap    r18
    andi    r18, 0x0F
    lsr     r18
    eor     crc_hi, r18
    ret

/* The next byte in r24 with carry clear; or carry set and r24 RECEIVED_QUIET after the
 * gap of r20:r21 ticks (0: none) or, with T set, once timer 1's compare flag is up;
 * or RECEIVED_FAULT where a damaged byte was. Uses r18, r19, r24, r25. */
    .global receive
receive:
    rcall   timer_now
    movw    r18, r24
1:  rcall   poll
    tst     fault_pending
    breq    2f
    cp      r28, fault_at_lo
    cpc     r29, fault_at_hi
    brne    2f
    clr     fault_pending
    ldi     r24, RECEIVED_FAULT
    sec
    ret
2:  cp      r28, r26
    cpc     r29, r27
    breq    3f
    ld      r24, Y+
    andi    r29, hi8(RING_SIZE - 1)
    ori     r29, hi8(RING)
    rcall   check
    clc
    ret
3:  cp      r20, r1
    cpc     r21, r1
    breq    4f
    rcall   timer_now
    sub     r24, r18
    sbc     r25, r19
    cp      r24, r20
    cpc     r25, r21
    brsh    5f
4:  brtc    1b
    sbis    _SFR_IO_ADDR(TIFR1), OCF1A
    rjmp    1b
5:  ldi     r24, RECEIVED_QUIET
    sec
    ret

/* Timer 1's count in r24:r25 (the low byte read first, which latches the high one). */
    .global timer_now
timer_now:
    lds     r24, TCNT1L
    lds     r25, TCNT1H
    ret

/* The next byte of a request, the gap being the protocol's (250 ms for the classic
 * commands, Link 2's byte time-out); a request that stalls or lost a byte is given up:
 * the stack is dropped and the main loop takes the outcome. */
    .global receive_or_give_up
receive_or_give_up:
    ldi     r20, lo8(TIMER_TICKS(CLASSIC_GAP_MS))
    ldi     r21, hi8(TIMER_TICKS(CLASSIC_GAP_MS))
#if TIMER_TICKS(CLASSIC_GAP_MS) != TIMER_TICKS(LINK2_BYTE_TIMEOUT_MS)
    sbrc    serving_link2, 0
    ldi     r20, lo8(TIMER_TICKS(LINK2_BYTE_TIMEOUT_MS))
    sbrc    serving_link2, 0
    ldi     r21, hi8(TIMER_TICKS(LINK2_BYTE_TIMEOUT_MS))
#endif
    clt
    rcall   receive
    brcs    1f
    ret
1:  ldi     r25, hi8(RAMEND)
    out     _SFR_IO_ADDR(SPH), r25
    ldi     r25, lo8(RAMEND)
    out     _SFR_IO_ADDR(SPL), r25
    rjmp    request_done

/* r22:r23 (nonzero) bytes of a request into Z. A byte that waits in the ring, with no
 * damaged one pending, is taken straight from it, as receive would take it. */
    .global receive_into
receive_into:
    cp      r28, r26
    cpc     r29, r27
    breq    1f
    tst     fault_pending
    brne    1f
    ld      r24, Y+
    andi    r29, hi8(RING_SIZE - 1)
    ori     r29, hi8(RING)
    rcall   check
    rcall   poll
    rjmp    2f
1:  rcall   receive_or_give_up
2:  st      Z+, r24
    subi    r22, 1
    sbci    r23, 0
    brne    receive_into
    ret

/* Discards what arrives until the line has been quiet for r20:r21 ticks. */
    .global skip_until_quiet
skip_until_quiet:
    clt
    rcall   receive
    brcc    skip_until_quiet
    cpi     r24, RECEIVED_QUIET
    brne    skip_until_quiet
    ret

/* Sends r24 (kept), once the USART takes it. Uses r16 to r19. */
    .global send
send:
    rcall   check
1:  rcall   poll
    lds     r18, UCSR0A
    sbrs    r18, UDRE0
    rjmp    1b
    /* The transmit-complete flag is cleared with each byte, so that flush waits for
     * the last one; double speed is kept, the other flags written as zero. */
    andi    r18, 1 << U2X0
    ori     r18, 1 << TXC0
    sts     UCSR0A, r18
    sts     UDR0, r24
    ret

/* Sends the word r22:r23, low byte first. */
    .global send_word
send_word:
    mov     r24, r22
    rcall   send
    mov     r24, r23
    rjmp    send

/* Returns once every byte sent has left the line driver. */
    .global flush
flush:
    rcall   poll
    lds     r18, UCSR0A
    sbrs    r18, TXC0
    rjmp    flush
    ret
