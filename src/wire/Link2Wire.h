/* Link 2 on the line (docs/LINK2.md): start bytes, frame sizes, command codes, status
 * codes, the identity's ability bits and the flags of a rate switch, with the times
 * both ends keep to. The one definition that the boot loader (C and assembler,
 * avr-gcc), the emulated device and the host share. Plain C: macros only, with no
 * suffixes, so that the assembler takes them too. */
#ifndef TAVLIK_WIRE_LINK2_WIRE_H
#define TAVLIK_WIRE_LINK2_WIRE_H

/* Frames. A request: LINK2_REQUEST_START, a 16-bit length, the command, its
 * arguments, a CRC-16. A reply: LINK2_REPLY_START, the length, the command it answers,
 * a status, its data, a CRC-16. Numbers travel least significant byte first. */
#define LINK2_REQUEST_START 0xA5
#define LINK2_REPLY_START 0x5A
#define LINK2_HEADER_SIZE 3 /* the start byte and the length */
#define LINK2_CRC_SIZE 2
/* The longest request from the command on, for a part's page size: the command, a page
 * number and a page. The loader drops a longer one at its length. */
#define LINK2_MAX_REQUEST_BODY(page_size) (3 + (page_size))

/* Commands. The comment names the arguments, then the reply's data. */
#define LINK2_IDENTIFY 0x01     /* nothing; the identity */
#define LINK2_PING 0x02         /* nothing; nothing */
#define LINK2_WRITE_PAGE 0x10   /* page (2), the page; page (2) */
#define LINK2_READ_PAGES 0x11   /* first page (2), count (2); one reply a page: page (2), the page */
#define LINK2_PAGE_CRCS 0x12    /* first page (2), count (2); a CRC-32 (4) a page */
#define LINK2_WRITE_EEPROM 0x20 /* address (2), 1 to page size bytes; nothing */
#define LINK2_READ_EEPROM 0x21  /* address (2), count (2); the bytes */
#define LINK2_READ_FUSES 0x30   /* nothing; fuse low, lock, fuse extended, fuse high */
#define LINK2_WRITE_LOCK 0x31   /* lock byte; nothing */
#define LINK2_START 0x32        /* nothing; nothing, then the application starts */
#define LINK2_SET_RATE 0x40     /* UBRR (2), flags (1); nothing */

/* Status of a reply. */
#define LINK2_OK 0
#define LINK2_UNKNOWN 1 /* a command the loader does not know; nothing done */
#define LINK2_REFUSED 2 /* arguments out of range; nothing done */
#define LINK2_FAILED 3  /* tried, and it did not take */

/* SET_RATE's flags. */
#define LINK2_RATE_DOUBLE_SPEED 0x01
#define LINK2_RATE_OWN 0x80 /* back to the loader's own rate; the UBRR is not used */

/* The identity: what IDENTIFY answers. */
#define LINK2_IDENTITY_REVISION 1
#define LINK2_IDENTITY_SIZE 29
/* In the identity's UBRR of the loader's own rate: its double-speed bit. */
#define LINK2_OWN_UBRR_DOUBLE_SPEED 0x8000
/* The identity's abilities, one bit each. */
#define LINK2_CAN_STREAM_WRITES (1 << 0)
#define LINK2_CAN_PAGE_CRCS (1 << 1)
#define LINK2_CAN_READ_PAGES (1 << 2)
#define LINK2_CAN_EEPROM (1 << 3)
#define LINK2_CAN_READ_FUSES (1 << 4)
#define LINK2_CAN_WRITE_LOCK (1 << 5)
#define LINK2_CAN_START (1 << 6)
#define LINK2_CAN_SWITCH_RATE (1 << 7)

/* Times, in milliseconds. A request whose next byte does not come within
 * LINK2_BYTE_TIMEOUT_MS is broken; after a broken request the loader takes nothing
 * until the line has been quiet for LINK2_BROKEN_QUIET_MS, and the host, after a reply
 * that did not come, sends nothing for LINK2_HOST_QUIET_MS after its last byte. At a
 * switched rate the loader goes back when no good frame comes within
 * LINK2_RATE_CONFIRM_MS of the switch, or none for LINK2_RATE_IDLE_MS later on. */
#define LINK2_BYTE_TIMEOUT_MS 250
#define LINK2_BROKEN_QUIET_MS 20
#define LINK2_HOST_QUIET_MS 50
#define LINK2_RATE_CONFIRM_MS 500
#define LINK2_RATE_IDLE_MS 2000

#endif
