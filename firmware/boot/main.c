/* Tavlik's boot loader for the ATmega328P, 644, 644P, 1284P and 2560: answers the
 * host's commands on USART0, the classic letters and (built with LINK2) Link 2's framed
 * requests side by side, and starts the application when told to, or by itself after
 * a quiet start. */

#include "commands.h"
#include "config.h"
#include "handover.h"
#include "link.h"
#include "link2.h"
#include "link_rate.h"

/* Only Link 2 switches the rate: without it, no deadline of a switch ever runs. */
#ifdef LINK2
#define RATE_WATCHED() link_rate_watched()
#define RATE_UNCONFIRMED() link_rate_unconfirmed()
#define RATE_FALL_BACK() link_rate_fall_back()
#define RATE_CONFIRM() link_rate_confirm()
#else
#define RATE_WATCHED() 0
#define RATE_UNCONFIRMED() 0
#define RATE_FALL_BACK() ((void)0)
#define RATE_CONFIRM() ((void)0)
#endif

int main(void)
{
    link_init();
    /* With an application present, the host has a short time to claim the part with a
     * complete, well-formed command; noise, a stray letter, a stalled or damaged request
     * do not claim it. Once claimed, the loader serves until 'S'. An erased part stays
     * in the loader. */
    uint8_t claimed = !application_present();
    for (;;) {
        const int16_t first = link_receive_command(!claimed || RATE_WATCHED());
        if (first == LINK_QUIET) {
            if (!claimed)
                start_application(); /* the window has passed */
            RATE_FALL_BACK();
            continue;
        }
        enum request_outcome outcome = REQUEST_DAMAGED;
#ifdef LINK2
        if (first == LINK2_REQUEST_START)
            outcome = link2_serve();
        else
#endif
        /* At a rate not yet confirmed, what is no frame is noise. */
        if (RATE_UNCONFIRMED())
            outcome = first == LINK_FAULT ? REQUEST_BROKEN : REQUEST_IGNORED;
        else if (first != LINK_FAULT)
            outcome = command_run((uint8_t)first);
        if (outcome == REQUEST_SERVED) {
            claimed = 1;
            RATE_CONFIRM();
        } else if (outcome == REQUEST_DAMAGED) {
            link_skip_until_quiet(TIMER_TICKS(REQUEST_GAP_MS));
        } else if (outcome == REQUEST_BROKEN) {
            link_skip_until_quiet(TIMER_TICKS(RESYNC_QUIET_MS));
        }
    }
}
