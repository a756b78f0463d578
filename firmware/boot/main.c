/* Tavlik's boot loader for the ATmega328P, 644, 644P, 1284P and 2560: answers the
 * host's commands on USART0, the classic letters and (built with LINK2) Link 2's framed
 * requests side by side, and starts the application when told to, or by itself after
 * a quiet start. */

#include "commands.h"
#include "config.h"
#include "handover.h"
#include "link.h"
#include "link2.h"

int main(void)
{
    link_init();
    /* With an application present, the host has a short time to claim the part with a
     * complete, well-formed command; noise, a stray letter, a stalled or damaged request
     * do not claim it. Once claimed, the loader serves until 'S'. An erased part stays
     * in the loader. */
    uint8_t claimed = !application_present();
    for (;;) {
        const int16_t first = link_receive_command(!claimed);
        if (first == LINK_QUIET)
            start_application(); /* the window has passed */
        enum request_outcome outcome = REQUEST_DAMAGED;
#ifdef LINK2
        if (first == LINK2_REQUEST_START)
            outcome = link2_serve();
        else
#endif
        if (first != LINK_FAULT)
            outcome = command_run((uint8_t)first);
        if (outcome == REQUEST_SERVED)
            claimed = 1;
        else if (outcome == REQUEST_DAMAGED)
            link_skip_until_quiet(TIMER_TICKS(REQUEST_GAP_MS));
        else if (outcome == REQUEST_BROKEN)
            link_skip_until_quiet(TIMER_TICKS(RESYNC_QUIET_MS));
    }
}
