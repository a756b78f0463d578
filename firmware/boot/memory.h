/* The part's memories as the loader reaches them: flash pages through self-programming,
 * EEPROM blocks, and the fuse and lock bytes. */
#ifndef TAVLIK_BOOT_MEMORY_H
#define TAVLIK_BOOT_MEMORY_H

#include <stdint.h>

/* Erases, fills and writes one page of the application section, makes that section
 * readable again, and returns 1 when the page now holds data. The caller keeps boot
 * pages out. */
uint8_t flash_program_page(uint8_t page, const uint8_t *data);
void flash_read_page(uint8_t page, uint8_t *data);
uint8_t flash_read_byte(uint16_t address);

void eeprom_write_block_at(uint8_t block, const uint8_t *data);
void eeprom_read_block_at(uint8_t block, uint8_t *data);

/* Fuse low, lock, fuse extended, fuse high: the order of their self-programming read. */
void fuses_read(uint8_t *bytes);
/* Programs the boot lock bits that are 0 in lock (bits 2..5); others are left alone.
 * Returns 1 when the lock byte read back has every one of them programmed. */
uint8_t lock_bits_write(uint8_t lock);

#endif
