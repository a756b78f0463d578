/* The part's memories as the loader reaches them: flash through self-programming,
 * EEPROM blocks, and the fuse and lock bytes. */
#ifndef TAVLIK_BOOT_MEMORY_H
#define TAVLIK_BOOT_MEMORY_H

#include "config.h"

#include <stdint.h>

/* Erases, fills and writes the part's pages that size bytes from address cover (address
 * on a page boundary, size a multiple of SPM_PAGESIZE), makes the application section
 * readable again, and returns 1 when the flash now holds data. The caller keeps the
 * boot section out. */
uint8_t flash_program(flash_address_t address, const uint8_t *data, uint16_t size);
/* The same, with no erase for a page that is erased: half the time, and less wear. */
uint8_t flash_program_unless_erased(flash_address_t address, const uint8_t *data, uint16_t size);
void flash_read(flash_address_t address, uint8_t *data, uint16_t size);
uint8_t flash_read_byte(flash_address_t address);
/* The CRC-32 of zip and Ethernet carried on over count bytes (0: 256) of flash at
 * address, without its final inversion (crc32.S). */
uint32_t flash_crc32_update(uint32_t crc, flash_address_t address, uint8_t count);

void eeprom_write_at(uint16_t address, const uint8_t *data, uint16_t count);
void eeprom_write_block_at(uint16_t block, const uint8_t *data);
void eeprom_read_block_at(uint16_t block, uint8_t *data);

/* Fuse low, lock, fuse extended, fuse high: the order of their self-programming read. */
void fuses_read(uint8_t *bytes);
/* Programs the boot lock bits that are 0 in lock (bits 2..5); others are left alone.
 * Returns 1 when the lock byte read back has every one of them programmed. */
uint8_t lock_bits_write(uint8_t lock);

#endif
