/* The part's geometry and the loader's own constants. */
#ifndef TAVLIK_BOOT_CONFIG_H
#define TAVLIK_BOOT_CONFIG_H

#include "wire/ClassicWire.h"

#include <avr/io.h>

#define BOOT_VERSION_MAJOR 1
#define BOOT_VERSION_MINOR 1

#define FLASH_PAGE_SIZE CLASSIC_PAGE_SIZE /* SPM_PAGESIZE of the ATmega644 and 644P */
#define FIRST_BOOT_PAGE CLASSIC_FIRST_BOOT_PAGE /* 248..255: the boot section, this loader */
#define EEPROM_BLOCK_SIZE CLASSIC_EEPROM_BLOCK_SIZE
#define EEPROM_BLOCK_COUNT ((E2END + 1u) / EEPROM_BLOCK_SIZE) /* 128 */
#define FUSE_BLOCK_SIZE CLASSIC_FUSE_BLOCK_SIZE

/* The application's version, major then minor, in the last two bytes below the boot
 * section; an erased part reads 0xFF 0xFF there. */
#define PROGRAM_VERSION_ADDRESS 0xF7FEu

/* After a reset with an application present, the loader waits this long for a first
 * command before it starts the application. */
#ifndef BOOT_WAIT_MS
#define BOOT_WAIT_MS 1000u
#endif
/* A request whose next byte does not come within this time is abandoned unanswered;
 * the host waits for a quiet line before every command, so it starts afresh. */
#define REQUEST_GAP_MS 250u

/* Timer 1 runs at F_CPU / 1024 for every wait. */
#define TIMER_TICKS(ms) ((F_CPU) / 1024u * (ms) / 1000u)
#if TIMER_TICKS(BOOT_WAIT_MS) > 65535u || TIMER_TICKS(REQUEST_GAP_MS) > 65535u
#error "BOOT_WAIT_MS is too long for timer 1 at this F_CPU"
#endif

#endif
