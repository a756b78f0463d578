/* The main loop: the classic letters and Link 2's framed requests side by side on
 * USART0, told apart by their first byte; the window after a reset; the line rate of a
 * job (Link 2's SET_RATE) and its fall-backs. */

#include "boot.h"

/* States of a switched rate; all but the first have RATE_WATCHED_BIT set. */
#define RATE_SETTLED 0
#define RATE_SWITCHED 5     /* until the end of the request that asked for the switch */
#define RATE_UNCONFIRMED 6  /* no good frame yet: what is no frame is noise */
#define RATE_CONFIRMED 7    /* watched for a host that went away */
#define RATE_WATCHED_BIT 2

    .section .text.main,"ax",@progbits

    .global main
main:
    /* Speed and frame before the divider (set_rate_now): the part takes them at any
     * time, but a simulator computes the rate when the divider is written. */
    ldi     r22, lo8(OWN_RATE_SETTING)
    ldi     r23, hi8(OWN_RATE_SETTING)
    rcall   set_rate_now
    ldi     r24, (1 << RXEN0) | (1 << TXEN0)
    sts     UCSR0B, r24
    sts     TCCR1A, r1
    ldi     r24, (1 << CS12) | (1 << CS10) /* F_CPU / 1024 */
    sts     TCCR1B, r24
    /* The compare flag stays set once the window has passed, however long a request
     * took meanwhile. The deadline counts from where the timer stands: an application
     * that jumped here may have left it running. */
    ldi     r22, lo8(TIMER_TICKS(BOOT_WAIT_MS))
    ldi     r23, hi8(TIMER_TICKS(BOOT_WAIT_MS))
    rcall   set_deadline
    ldi     r26, lo8(RING)
    ldi     r27, hi8(RING)
    movw    r28, r26
    clr     fault_pending
    clr     armed
    clr     rate_state
    /* With an application present, the host has a short time to claim the part with a
     * complete, well-formed command; noise, a stalled or damaged request do not claim
     * it. An erased part stays in the loader. */
    clr     claimed
    rcall   application_present
    brne    next_request
    ldi     r24, 2
    mov     claimed, r24

next_request:
    clt                         /* stop at the deadline while one runs */
    sbrs    claimed, 1
    set
    sbrc    rate_state, RATE_WATCHED_BIT
    set
    clr     r20
    clr     r21
    clr     serving_link2
    rcall   receive
    mov     r25, rate_state     /* at a rate not yet confirmed, letters are noise */
    brcc    3f
    cpi     r24, RECEIVED_QUIET
    brne    4f
    sbrs    claimed, 1
    rjmp    start_application   /* the window has passed */
    rcall   rate_fall_back
    rjmp    next_request
    /* A damaged first byte: skip what follows; briefly at a rate not yet confirmed. */
4:  cpi     r25, RATE_UNCONFIRMED
    brne    request_done
    inc     serving_link2
    rjmp    request_done
3:  cpi     r24, LINK2_REQUEST_START
    brne    6f
    inc     serving_link2
    rcall   link2_serve
    rjmp    request_done
6:  cpi     r25, RATE_UNCONFIRMED
    brne    9f
    ldi     r24, OUTCOME_NOTHING
    rjmp    request_done
9:  rcall   classic_run

/* The end of every request, r24 its outcome (receive_or_give_up comes here too). */
    .global request_done
request_done:
    /* A lone request that only reads (a stray 'V', say) does not claim the loader; a
     * second one does, and so does any other request served. */
    cpi     r24, OUTCOME_READ
    brne    1f
    sbrs    claimed, 1
    inc     claimed
    rjmp    2f
1:  cpi     r24, OUTCOME_SERVED
    brne    7f
    ldi     r24, 2
    mov     claimed, r24
2:  rcall   rate_confirm
    rjmp    next_request
7:  cpi     r24, OUTCOME_FAULT
    brne    next_request
    /* The rest of the request must not be read as commands. */
    ldi     r20, lo8(TIMER_TICKS(CLASSIC_GAP_MS))
    ldi     r21, hi8(TIMER_TICKS(CLASSIC_GAP_MS))
    sbrs    serving_link2, 0
    rjmp    8f
    ldi     r20, lo8(TIMER_TICKS(LINK2_BROKEN_QUIET_MS))
    ldi     r21, hi8(TIMER_TICKS(LINK2_BROKEN_QUIET_MS))
8:  rcall   skip_until_quiet
    rjmp    next_request

/* The deadline (timer 1's compare flag) r22:r23 ticks from now. */
set_deadline:
    rcall   timer_now
    add     r22, r24
    adc     r23, r25
    sts     OCR1AH, r23
    sts     OCR1AL, r22
    sbi     _SFR_IO_ADDR(TIFR1), OCF1A /* cleared by a one */
    ret

/* The USART's setting in r22:r23: UBRR, bit 14 8N1, bit 15 double speed. */
current_rate:
    lds     r22, RATE_NOW_AT
    lds     r23, RATE_NOW_AT + 1
    ret

/* Once every byte sent has left, the USART runs at the setting in r22:r23. Uses r24
 * and Z. */
set_rate:
    rcall   flush
    .global set_rate_now
set_rate_now:
    sts     RATE_NOW_AT, r22
    sts     RATE_NOW_AT + 1, r23
    ldi     r30, lo8(UCSR0A)
    ldi     r31, hi8(UCSR0A)
    clr     r24
    sbrc    r23, 7
    ldi     r24, 1 << U2X0
    st      Z, r24
    ldi     r24, FRAME_8E2
    sbrc    r23, 6
    ldi     r24, FRAME_8N1
    std     Z + (UCSR0C - UCSR0A), r24
    andi    r23, 0x0F
    std     Z + (UBRR0H - UCSR0A), r23
    std     Z + (UBRR0L - UCSR0A), r22
    ret

/* SET_RATE: the setting r20:r21 holds once the reply has left; a good frame must come
 * soon, or the loader goes back to the rate before. */
    .global rate_switch
rate_switch:
    rcall   current_rate
    sts     RATE_BEFORE_AT, r22
    sts     RATE_BEFORE_AT + 1, r23
    movw    r22, r20
    rcall   set_rate
    ldi     r24, RATE_SWITCHED
    mov     rate_state, r24
    ldi     r22, lo8(TIMER_TICKS(LINK2_RATE_CONFIRM_MS))
    ldi     r23, hi8(TIMER_TICKS(LINK2_RATE_CONFIRM_MS))
    rjmp    set_deadline

/* A good request was served (the one that asked for the switch does not count). */
rate_confirm:
    mov     r24, rate_state
    cpi     r24, RATE_SWITCHED
    brne    1f
    inc     rate_state          /* unconfirmed */
    ret
1:  tst     r24
    brne    settle_or_watch
    ret

/* The deadline passed: back to the rate before the switch, or to the loader's own. */
rate_fall_back:
    ldi     r22, lo8(OWN_RATE_SETTING)
    ldi     r23, hi8(OWN_RATE_SETTING)
    mov     r24, rate_state
    cpi     r24, RATE_UNCONFIRMED
    brne    1f
    lds     r22, RATE_BEFORE_AT
    lds     r23, RATE_BEFORE_AT + 1
1:  rcall   set_rate
/* At a rate other than its own, the loader watches for a host that went away. */
settle_or_watch:
    rcall   current_rate
    ldi     r24, RATE_CONFIRMED
    mov     rate_state, r24
    cpi     r22, lo8(OWN_RATE_SETTING)
    ldi     r24, hi8(OWN_RATE_SETTING)
    cpc     r23, r24
    brne    2f
    clr     rate_state
2:  ldi     r22, lo8(TIMER_TICKS(LINK2_RATE_IDLE_MS))
    ldi     r23, hi8(TIMER_TICKS(LINK2_RATE_IDLE_MS))
    rjmp    set_deadline
