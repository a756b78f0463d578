/* The line rate of a job (Link 2's SET_RATE) and its fall-backs: at a rate the host
 * asked for, a good request must come within RATE_CONFIRM_MS, or the loader goes back
 * to the rate before; once there, it goes back to its own rate after RATE_IDLE_MS
 * without a good request (a host stopped in the middle of a job). The deadlines use
 * timer 1's compare flag, which the window after reset no longer needs then. */
#ifndef TAVLIK_BOOT_LINK_RATE_H
#define TAVLIK_BOOT_LINK_RATE_H

#include <stdint.h>

/* A USART setting: UBRR in bits 0 to 11, double speed in bit 15. */
#define LINK_RATE_DOUBLE_SPEED 0x8000u

/* The setting of the loader's own rate, the one it was built for. */
uint16_t link_rate_own(void);
/* Once every byte sent has left, the USART runs at setting. */
void link_rate_switch(uint16_t setting);
/* True while a switch waits for a good request: bytes that are no frame are noise. */
uint8_t link_rate_unconfirmed(void);
/* True while a deadline runs: link_receive_command must stop there. */
uint8_t link_rate_watched(void);
/* A good request was served (the one that asked for the switch does not count). */
void link_rate_confirm(void);
/* The deadline passed: back to the rate before the switch, or to the loader's own. */
void link_rate_fall_back(void);

#endif
