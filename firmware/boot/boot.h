/* The loader's constants and the registers its routines share, for every .S file of it.
 * The part's geometry comes from avr-libc's header for the -mmcu the build gives. */
#ifndef TAVLIK_BOOT_BOOT_H
#define TAVLIK_BOOT_BOOT_H

#include "wire/ClassicWire.h"
#include "wire/Link2Wire.h"

#include <avr/io.h>

#ifndef F_CPU
#error "F_CPU (the clock in Hz) must be given to the build"
#endif
#ifndef BAUD
#error "BAUD (the line rate) must be given to the build"
#endif

#define BOOT_VERSION_MAJOR 2
#define BOOT_VERSION_MINOR 1

#define FLASH_SIZE (FLASHEND + 1)
#define EEPROM_SIZE (E2END + 1)
/* Past 64 KB only ELPM, with RAMPZ, reaches the flash. */
#if FLASHEND > 0xFFFF
#define FLASH_IS_FAR 1
#else
#define FLASH_IS_FAR 0
#endif

/* The 1024-word boot section at the top of the flash: 0x7800, 0xF800, 0x1F800, 0x3F800. */
#define BOOT_SECTION_SIZE 2048
#define BOOT_SECTION_START (FLASH_SIZE - BOOT_SECTION_SIZE)
/* The application's version, major then minor, in the last two bytes below it. */
#define PROGRAM_VERSION_ADDRESS (BOOT_SECTION_START - 2)

/* The classic commands move 256-byte pages numbered in one byte (the first 64 KB);
 * pages past the flash are refused, and so are those of the boot section. */
#if FLASH_SIZE / CLASSIC_PAGE_SIZE < 256
#define CLASSIC_PAGES_IN_FLASH (FLASH_SIZE / CLASSIC_PAGE_SIZE)
#else
#define CLASSIC_PAGES_IN_FLASH 256
#endif
#define FIRST_BOOT_PAGE (BOOT_SECTION_START / CLASSIC_PAGE_SIZE)
#define EEPROM_BLOCK_COUNT (EEPROM_SIZE / CLASSIC_EEPROM_BLOCK_SIZE)

/* Link 2 moves the part's own pages. */
#define PAGE_SIZE SPM_PAGESIZE
#define PAGE_COUNT (FLASH_SIZE / PAGE_SIZE)
#define FIRST_BOOT_PART_PAGE (BOOT_SECTION_START / PAGE_SIZE)
#define MAX_BODY LINK2_MAX_REQUEST_BODY(PAGE_SIZE)
#define WRITE_WINDOW 2
#ifdef LINK2_CAN_8N1
#define ABILITIES (0x00FF | LINK2_CAN_8N1)
#else
#define ABILITIES 0x00FF
#endif

/* The line: 8 data bits, even parity, two stop bits, at the build's rate; the divider
 * for 16 samples a bit unless 8 (double speed) come closer. line_settings.h refuses a
 * rate more than 2 % off. */
#include "../common/line_settings.h"
#define OWN_RATE_SETTING (LINE_UBRR_VALUE | (LINE_DOUBLE_SPEED * LINK2_OWN_UBRR_DOUBLE_SPEED))
#define FRAME_8E2 ((1 << UPM01) | (1 << USBS0) | (1 << UCSZ01) | (1 << UCSZ00))
#define FRAME_8N1 ((1 << UCSZ01) | (1 << UCSZ00))
/* A rate setting: the UBRR in bits 0 to 11, 8N1 in bit 14, double speed in bit 15. */
#define RATE_SETTING_8N1 0x4000

/* Timer 1 runs at F_CPU / 1024 for every wait. */
#define TIMER_TICKS(ms) (F_CPU / 1024 * (ms) / 1000)
#define BOOT_WAIT_MS 1000
#define CLASSIC_GAP_MS 250 /* a classic request whose next byte waits longer is dropped */
#if TIMER_TICKS(LINK2_RATE_IDLE_MS) > 65535
#error "the waits are too long for timer 1 at this F_CPU"
#endif

/* SRAM, laid out by hand: no start-up code clears or copies anything. The ring is
 * aligned to its size, so that its pointers wrap with two instructions; the classic
 * page buffer keeps what 'W' loaded; a request (Link 2's, or a classic block) arrives
 * in the staging area, whose page data begins on a 256-byte boundary. */
#define RING 0x0200
#define RING_SIZE 0x0200
#define PAGE_BUFFER 0x0400
#define STAGING 0x0600                  /* a classic block; a Link 2 request's page */
#define REQUEST (STAGING - 5)           /* Link 2: length (2), command, page (2), ... */
#define REQUEST_COMMAND (REQUEST + 2)
#define REQUEST_ARGUMENTS (REQUEST + 3)
#define HANDOVER_MARKER_AT (STAGING + CLASSIC_PAGE_SIZE + 8) /* past both kinds of request; survives the watchdog's reset */
#define RESET_FLAGS_AT (HANDOVER_MARKER_AT + 1)
#define RATE_BEFORE_AT (HANDOVER_MARKER_AT + 2) /* two bytes */
#define RATE_NOW_AT (HANDOVER_MARKER_AT + 4)    /* two bytes */
#define HANDOVER_MARKER 0x54

/* Registers kept for one use throughout (besides r1, always 0):
 *   r2  bit 1 set: the loader is claimed, it serves until 'S' or a reset; 1: one
 *       request that only reads has been served
 *   r3  the classic page buffer is armed for one 'P'
 *   r4  the state of a switched rate (main.S)
 *   r5  0 while a classic request is served, 1 for a Link 2 one
 *   r10:r11 where in the ring a damaged byte was, r12 nonzero while one waits there
 *   r13 the 8-bit sum, r14:r15 the CRC-16 of the bytes since checks_reset
 *   r16, r17 belong to poll
 *   X the ring's head (where poll puts the next byte), Y its tail (the next to read) */
#define claimed r2
#define armed r3
#define rate_state r4
#define serving_link2 r5
#define fault_at_lo r10
#define fault_at_hi r11
#define fault_pending r12
#define check_sum r13
#define crc_lo r14
#define crc_hi r15

/* Outcome of a request, in r24 when it returns to the main loop. */
#define OUTCOME_NOTHING 0 /* ignored, malformed or stalled */
#define OUTCOME_SERVED 1  /* complete and well formed: answered */
#define OUTCOME_FAULT 2   /* a byte came damaged, or a frame was broken: skip until quiet */
#define OUTCOME_READ 3    /* served, and only read what any host may: 'V', 'v', 'R', 'B' */

/* What receive returns with carry set. */
#define RECEIVED_QUIET OUTCOME_NOTHING
#define RECEIVED_FAULT OUTCOME_FAULT

/* Where send_from takes its bytes. */
#define FROM_RAM 0
#define FROM_FLASH 1
#define FROM_EEPROM 2
#define FROM_NOWHERE 3 /* erased bytes, for a page or block past the memory */
#define FROM_FUSES 4

/* Flash reads that step on through the whole flash (RAMPZ too past 64 KB), and reads
 * that stay in RAMPZ's 64 KB. */
#if FLASH_IS_FAR
#define LPM_STEP(reg) elpm reg, Z+
#define LPM_HERE(reg) elpm reg, Z
#define SET_RAMPZ(reg) out _SFR_IO_ADDR(RAMPZ), reg
#else
#define LPM_STEP(reg) lpm reg, Z+
#define LPM_HERE(reg) lpm reg, Z
#define SET_RAMPZ(reg)
#endif

/* An entry of a table for dispatch_by_code: a request's code and the word address of
 * its handler (its low 16 bits: past 128 KB, EIND gives the 17th). */
.macro HANDLER code, target
    .byte   \code
    .word   pm(\target)
.endm

#endif
