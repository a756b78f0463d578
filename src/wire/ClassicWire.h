/* The classic loader protocol on the line: command letters, status bytes, the sizes of
 * its blocks and where the loader's own section begins. The one definition that the
 * boot loader (avr-gcc), the emulated device and the host share, so that the three
 * cannot drift apart. Plain C: macros only, with no suffixes, so that the assembler
 * takes them too. */
#ifndef TAVLIK_WIRE_CLASSIC_WIRE_H
#define TAVLIK_WIRE_CLASSIC_WIRE_H

/* Command letters. A request is the letter, then what the comment names. */
#define CLASSIC_BOOT_VERSION 'V'    /* nothing; answers two bytes, with no end */
#define CLASSIC_PROGRAM_VERSION 'v' /* nothing; answers two bytes, with no end */
#define CLASSIC_WRITE_BUFFER 'W'    /* a page of data, checksum */
#define CLASSIC_READ_BUFFER 'R'     /* nothing */
#define CLASSIC_PAGE_WRITE 'P'      /* page number */
#define CLASSIC_READ_PAGE 'M'       /* page number */
#define CLASSIC_COMPARE 'C'         /* page number */
#define CLASSIC_WRITE_EEPROM 'E'    /* block number, a block of data, checksum */
#define CLASSIC_READ_EEPROM 'O'     /* block number */
#define CLASSIC_READ_FUSES 'B'      /* nothing */
#define CLASSIC_WRITE_LOCK 'L'      /* lock byte */
#define CLASSIC_START 'S'           /* nothing */

/* A reply ends with the command letter, then one of these. */
#define CLASSIC_ACCEPTED '+'
#define CLASSIC_REFUSED '-'
/* 'C' answers this alone, in place of its letter and status, when the page differs. */
#define CLASSIC_COMPARE_DIFFERS 'E'

/* Data blocks; each travels with a checksum byte that makes their 8-bit sum zero. */
#define CLASSIC_PAGE_SIZE 256
#define CLASSIC_EEPROM_BLOCK_SIZE 16
#define CLASSIC_FUSE_BLOCK_SIZE 4 /* fuse low, lock, fuse extended, fuse high */

/* The lock bits BLB01 and BLB02 (bits 2 and 3 of the lock byte, programmed at 0):
 * with either programmed the loader can no longer write the application, and only an
 * ISP programmer brings the board back. 'L' and its byte carry no check, so two bytes
 * of noise could send them: the loader refuses through 'L' ('-', nothing programmed)
 * any lock byte that would program one, and programs them only through Link 2's framed
 * lock request, whose CRC noise does not pass. */
#define CLASSIC_APPLICATION_LOCK_BITS 0x0Cu
#define CLASSIC_LOCK_REFUSED(lock) ((~(unsigned)(lock) & CLASSIC_APPLICATION_LOCK_BITS) != 0u)

/* The loader's own section, to the end of the 64 KB: its pages refuse writes. */
#define CLASSIC_BOOT_START 0xF800
#define CLASSIC_FIRST_BOOT_PAGE (CLASSIC_BOOT_START / CLASSIC_PAGE_SIZE) /* 248 */

#endif
