/* The part's geometry, from avr-libc's header for the -mmcu the build gives, and the
 * loader's own constants. */
#ifndef TAVLIK_BOOT_CONFIG_H
#define TAVLIK_BOOT_CONFIG_H

#include "wire/ClassicWire.h"

#include <avr/io.h>
#include <stdint.h>

/* 2.0 offers Link 2 beside the classic commands; builds without it stay 1.1. */
#ifdef LINK2
#define BOOT_VERSION_MAJOR 2
#define BOOT_VERSION_MINOR 0
#else
#define BOOT_VERSION_MAJOR 1
#define BOOT_VERSION_MINOR 1
#endif

/* Flash byte addresses: 16 bits reach all of a part of up to 64 KB, and keep its code
 * small; a larger part needs RAMPZ and ELPM. */
#if FLASHEND > 0xFFFF
#define FLASH_IS_FAR 1
typedef uint32_t flash_address_t;
#else
#define FLASH_IS_FAR 0
typedef uint16_t flash_address_t;
#endif
#define FLASH_SIZE ((uint32_t)FLASHEND + 1)

/* The loader lives in the boot section at the top of the flash, where the build links
 * it; by default the 1024-word one: 0x7800 on the ATmega328P, 0xF800 on the 644,
 * 0x1F800 on the 1284P, 0x3F800 on the 2560. */
#ifndef BOOT_SECTION_SIZE
#define BOOT_SECTION_SIZE 2048u
#endif
#define BOOT_SECTION_START (FLASH_SIZE - BOOT_SECTION_SIZE)

/* The classic commands move pages of CLASSIC_PAGE_SIZE (256) bytes numbered in one
 * byte: they reach the first 64 KB of flash, whatever the part's own page
 * (SPM_PAGESIZE). A classic page is programmed as the part's pages that it covers, so
 * a 256-byte page of the host is always the 256 bytes it means; pages past the flash
 * (128-255 on the ATmega328P) are refused. */
#define CLASSIC_PAGES_IN_FLASH (FLASH_SIZE / CLASSIC_PAGE_SIZE < 256 ? FLASH_SIZE / CLASSIC_PAGE_SIZE : 256u)
/* The first classic page of this part's boot section: 120, 248, 504 or 1016. */
#define FIRST_BOOT_PAGE (BOOT_SECTION_START / CLASSIC_PAGE_SIZE)
#if CLASSIC_PAGE_SIZE % SPM_PAGESIZE != 0
#error "a classic page must cover whole pages of the part"
#endif

#define EEPROM_BLOCK_SIZE CLASSIC_EEPROM_BLOCK_SIZE
#define EEPROM_BLOCK_COUNT ((E2END + 1u) / EEPROM_BLOCK_SIZE) /* 64, 128 or 256 */
#define FUSE_BLOCK_SIZE CLASSIC_FUSE_BLOCK_SIZE
#define EEPROM_SIZE (E2END + 1u)

/* The application's version, major then minor, in the last two bytes below the boot
 * section; an erased part reads 0xFF 0xFF there. */
#define PROGRAM_VERSION_ADDRESS ((flash_address_t)(BOOT_SECTION_START - 2))

/* After a reset with an application present, the loader waits this long for a first
 * command before it starts the application. */
#ifndef BOOT_WAIT_MS
#define BOOT_WAIT_MS 1000u
#endif
/* A request whose next byte does not come within this time is abandoned unanswered;
 * the host waits for a quiet line before every command, so it starts afresh. */
#define REQUEST_GAP_MS 250u

/* After a damaged framed request the loader reads nothing until the line has been
 * quiet this long: the rest of that request (page data that may hold command letters)
 * is never taken for requests. */
#define RESYNC_QUIET_MS 20u
/* At a rate the host asked for, a good framed request must come this soon after the
 * switch, or the loader goes back to the rate before it... */
#define RATE_CONFIRM_MS 500u
/* ...and once there, it goes back to its own rate after this long without a good
 * request. */
#define RATE_IDLE_MS 2000u

/* Timer 1 runs at F_CPU / 1024 for every wait. */
#define TIMER_TICKS(ms) ((F_CPU) / 1024u * (ms) / 1000u)
#if TIMER_TICKS(BOOT_WAIT_MS) > 65535u || TIMER_TICKS(REQUEST_GAP_MS) > 65535u || TIMER_TICKS(RATE_IDLE_MS) > 65535u
#error "BOOT_WAIT_MS or RATE_IDLE_MS is too long for timer 1 at this F_CPU"
#endif

#endif
