/* Handing the part to the application at address 0 in the state of a reset. */
#ifndef TAVLIK_BOOT_HANDOVER_H
#define TAVLIK_BOOT_HANDOVER_H

#include <stdint.h>

/* An erased application (0xFFFF at word 0) is never started. */
uint8_t application_present(void);

/* Leaves a marker in SRAM and lets the watchdog reset the part; the reset code then
 * finds the marker and jumps to 0 with every register at its reset value. */
void start_application(void) __attribute__((noreturn));

#endif
