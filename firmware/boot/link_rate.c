/*
 * Moves the USART between line rates and keeps a way back when the host is not heard at the new
 * one. A switch saves the old setting and arms timer 1's compare; each served request then
 * advances the state, and a missed deadline reverts the rate.
 */
#include "link_rate.h"

#include "config.h"
#include "link.h"
#include "../common/line_settings.h"

#include <avr/io.h>

/* SWITCHED lasts until the end of the request that asked for the switch. */
enum rate_state { RATE_SETTLED, RATE_SWITCHED, RATE_UNCONFIRMED, RATE_CONFIRMED };
static uint8_t rate_state;
static uint16_t rate_before;

static void set_deadline(uint16_t ticks)
{
    /* The sum wraps with the timer: at 65000, 1000 ticks give 464, met after the overflow. The
       flag is cleared last, dropping a match of the old deadline. */
    OCR1A = TCNT1 + ticks;
    TIFR1 = 1 << OCF1A;
}

uint16_t link_rate_own(void)
{
    return LINE_UBRR_VALUE | (LINE_DOUBLE_SPEED ? LINK_RATE_DOUBLE_SPEED : 0);
}

static uint16_t current(void)
{
    return UBRR0 | ((UCSR0A & (1 << U2X0)) ? LINK_RATE_DOUBLE_SPEED : 0);
}

static void set(uint16_t setting)
{
    /* Changing the divider earlier would garble the reply still being shifted out. */
    link_flush();
    UCSR0A = (setting & LINK_RATE_DOUBLE_SPEED) ? (1 << U2X0) : 0;
    UBRR0 = setting & 0x0FFF;
}

void link_rate_switch(uint16_t setting)
{
    rate_before = current();
    set(setting);
    rate_state = RATE_SWITCHED;
    set_deadline(TIMER_TICKS(RATE_CONFIRM_MS));
}

uint8_t link_rate_unconfirmed(void)
{
    return rate_state == RATE_UNCONFIRMED;
}

uint8_t link_rate_watched(void)
{
    return rate_state != RATE_SETTLED;
}

/* At a rate other than its own, the loader watches for a host that went away. */
static void settle_or_watch(void)
{
    /* A fall-back to an earlier rate that is not the loader's own stays watched, so a second
       missed deadline ends at its own. */
    rate_state = current() == link_rate_own() ? RATE_SETTLED : RATE_CONFIRMED;
    set_deadline(TIMER_TICKS(RATE_IDLE_MS));
}

void link_rate_confirm(void)
{
    if (rate_state == RATE_SWITCHED)
        rate_state = RATE_UNCONFIRMED;
    else if (rate_state != RATE_SETTLED)
        settle_or_watch();
}

void link_rate_fall_back(void)
{
    set(rate_state == RATE_UNCONFIRMED ? rate_before : link_rate_own());
    settle_or_watch();
}
