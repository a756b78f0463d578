/* The boot loader's page-write entry point, for an application that writes its own
 * flash: one page of the part (SPM_PAGESIZE bytes) from a buffer in RAM, erased and
 * programmed by the loader's code in the boot section, where alone the part lets SPM
 * run, then read back. The entry point is the boot section's second word, at the same
 * place in every version of the loader that has it.
 *
 * Call it with interrupts off (an interrupt would run from the application section
 * while that cannot be read). It waits for an EEPROM write that runs, leaves the
 * USART's received bytes where they are, changes RAMPZ on parts with more than 64 KB,
 * and refuses the pages of the boot section.
 *
 * Returns 0 (written and read back equal), 2 (refused: a page of the boot section) or
 * 3 (the page did not take), Link 2's status codes (src/wire/Link2Wire.h), which the
 * loader's code returns. */
#ifndef TAVLIK_PAGE_WRITE_H
#define TAVLIK_PAGE_WRITE_H

#include <avr/io.h>
#include <stdint.h>

#define PAGE_WRITE_OK 0
#define PAGE_WRITE_REFUSED 2
#define PAGE_WRITE_FAILED 3

/* The 1024-word boot section at the top of the flash; the entry point is its second
 * word (a byte address, as call takes it). */
#define PAGE_WRITE_BOOT_SECTION_START (FLASHEND + 1UL - 2048UL)
#define PAGE_WRITE_ENTRY (PAGE_WRITE_BOOT_SECTION_START + 2UL)

static inline uint8_t page_write(uint16_t page, const void *data)
{
    register uint16_t page_and_status __asm__("r24") = page;
    register const void *from __asm__("r22") = data;
    /* What the loader's code uses besides the arguments; it keeps r1 at 0. */
    __asm__ __volatile__("call %[entry]"
                         : "+r"(page_and_status), "+r"(from)
                         : [entry] "i"(PAGE_WRITE_ENTRY)
                         : "r0", "r5", "r6", "r7", "r8", "r9", "r16", "r17", "r18", "r19", "r20", "r21", "r26",
                           "r27", "r30", "r31", "memory");
    return (uint8_t)page_and_status;
}

#endif
