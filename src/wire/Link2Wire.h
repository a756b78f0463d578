/* Link 2 on the line (docs/LINK2.md): start bytes, command and status codes, SET_RATE's
 * flags, the identity's layout and ability bits. The one definition that the boot
 * loader (C and assembler), the emulated device and the host share. Plain C: macros
 * only. */
#ifndef TAVLIK_WIRE_LINK2_WIRE_H
#define TAVLIK_WIRE_LINK2_WIRE_H

#define LINK2_REQUEST_START 0xA5u
#define LINK2_REPLY_START 0x5Au

/* Commands. */
#define LINK2_IDENTIFY 0x01u
#define LINK2_PING 0x02u
#define LINK2_WRITE_PAGE 0x10u
#define LINK2_READ_PAGES 0x11u
#define LINK2_PAGE_CRCS 0x12u
#define LINK2_WRITE_EEPROM 0x20u
#define LINK2_READ_EEPROM 0x21u
#define LINK2_READ_FUSES 0x30u
#define LINK2_WRITE_LOCK 0x31u
#define LINK2_START 0x32u
#define LINK2_SET_RATE 0x40u

/* Statuses. */
#define LINK2_OK 0u
#define LINK2_UNKNOWN 1u
#define LINK2_REFUSED 2u
#define LINK2_FAILED 3u

/* SET_RATE: UBRR (2), then these flags. */
#define LINK2_RATE_DOUBLE_SPEED 0x01u
#define LINK2_RATE_8N1 0x02u /* the new rate's frame: 8 data bits, no parity, 1 stop bit */
#define LINK2_RATE_OWN 0x80u /* the loader's own rate, in 8E2; the other bits do not count */

/* A UBRR in the identity: bits 0-11 the divider, bit 15 double speed. */
#define LINK2_UBRR_MASK 0x0FFFu
#define LINK2_UBRR_DOUBLE_SPEED 0x8000u

/* The identity's revision and size. Revision 1 ended after the abilities. */
#define LINK2_IDENTITY_REVISION 2u
#define LINK2_IDENTITY_SIZE_1 29u
#define LINK2_IDENTITY_SIZE 34u

/* Offsets of the identity's fields. */
#define LINK2_ID_REVISION 0u
#define LINK2_ID_LOADER_VERSION 1u  /* major, minor */
#define LINK2_ID_PROGRAM_VERSION 3u /* major, minor */
#define LINK2_ID_SIGNATURE 5u       /* 3 bytes */
#define LINK2_ID_FLASH_SIZE 8u      /* 4 */
#define LINK2_ID_PAGE_SIZE 12u      /* 2 */
#define LINK2_ID_BOOT_START 14u     /* 4 */
#define LINK2_ID_EEPROM_SIZE 18u    /* 2 */
#define LINK2_ID_CLOCK 20u          /* 4: the build's F_CPU in Hz */
#define LINK2_ID_OWN_UBRR 24u       /* 2: the loader's own rate */
#define LINK2_ID_WRITE_WINDOW 26u   /* 1 */
#define LINK2_ID_ABILITIES 27u      /* 2 */
#define LINK2_ID_LINE_UBRR 29u      /* 2: the rate this identity is answered at */
#define LINK2_ID_BITS_TIMED 31u     /* 1: bit times of the probe's first byte measured, 0 for none */
#define LINK2_ID_CYCLES_TIMED 32u   /* 2: the CPU cycles they took */

/* Abilities. */
#define LINK2_CAN_STREAM_WRITES 0x0001u
#define LINK2_CAN_PAGE_CRCS 0x0002u
#define LINK2_CAN_READ_PAGES 0x0004u
#define LINK2_CAN_EEPROM 0x0008u
#define LINK2_CAN_READ_FUSES 0x0010u
#define LINK2_CAN_WRITE_LOCK 0x0020u
#define LINK2_CAN_START 0x0040u
#define LINK2_CAN_SWITCH_RATE 0x0080u
#define LINK2_CAN_8N1 0x0100u
#define LINK2_CAN_MEASURE_RATE 0x0200u

/* The probe's first byte, 0xA5 in 8E2: its falling edges lie this many bit times after
 * the start bit's edge. */
#define LINK2_PROBE_FALLING_EDGES 0, 2, 4, 7, 9
/* A measured rate this close to the loader's own (in 1/100 %) keeps its own. */
#define LINK2_MEASURED_RATE_SLACK 200u

/* Lengths of time on the line, in milliseconds. */
#define LINK2_BYTE_TIMEOUT_MS 250u   /* a request's next byte */
#define LINK2_QUIET_AFTER_BREAK_MS 20u
#define LINK2_RATE_CONFIRM_MS 500u   /* a switched rate without a good frame */
#define LINK2_RATE_IDLE_MS 2000u     /* another rate without a good request */

#endif
