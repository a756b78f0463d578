#include "memory.h"

#include "config.h"

#include <avr/boot.h>
#include <avr/eeprom.h>
#include <avr/pgmspace.h>

#include <string.h>

/* SPM must not start while an EEPROM write runs, nor an EEPROM write while SPM runs. */
static void wait_for_memories(void)
{
    eeprom_busy_wait();
    boot_spm_busy_wait();
}

uint8_t flash_program_page(uint8_t page, const uint8_t *data)
{
    const uint16_t address = (uint16_t)page * FLASH_PAGE_SIZE;
    wait_for_memories();
    boot_page_erase(address);
    boot_spm_busy_wait();
    for (uint16_t i = 0; i < FLASH_PAGE_SIZE; i += 2)
        boot_page_fill(address + i, data[i] | (uint16_t)data[i + 1] << 8);
    boot_page_write(address);
    boot_spm_busy_wait();
    boot_rww_enable();
    /* A brown-out, a lock bit or a worn page can leave it otherwise. */
    return memcmp_P(data, (PGM_P)address, FLASH_PAGE_SIZE) == 0;
}

void flash_read_page(uint8_t page, uint8_t *data)
{
    memcpy_P(data, (PGM_P)((uint16_t)page * FLASH_PAGE_SIZE), FLASH_PAGE_SIZE);
}

uint8_t flash_read_byte(uint16_t address)
{
    return pgm_read_byte(address);
}

void eeprom_write_block_at(uint8_t block, const uint8_t *data)
{
    boot_spm_busy_wait();
    /* Only the bytes that differ are erased and written: less wear, less time. */
    eeprom_update_block(data, (void *)((uint16_t)block * EEPROM_BLOCK_SIZE), EEPROM_BLOCK_SIZE);
}

void eeprom_read_block_at(uint8_t block, uint8_t *data)
{
    eeprom_read_block(data, (const void *)((uint16_t)block * EEPROM_BLOCK_SIZE), EEPROM_BLOCK_SIZE);
}

void fuses_read(uint8_t *bytes)
{
    wait_for_memories();
    bytes[0] = boot_lock_fuse_bits_get(GET_LOW_FUSE_BITS);
    bytes[1] = boot_lock_fuse_bits_get(GET_LOCK_BITS);
    bytes[2] = boot_lock_fuse_bits_get(GET_EXTENDED_FUSE_BITS);
    bytes[3] = boot_lock_fuse_bits_get(GET_HIGH_FUSE_BITS);
}

uint8_t lock_bits_write(uint8_t lock)
{
    /* Self-programming reaches only the boot lock bits; the datasheet asks for ones in
     * bits 7, 6, 1 and 0 of the value. boot_lock_bits_set takes the bits to program. */
    const uint8_t wanted = (uint8_t)~lock & 0x3C;
    wait_for_memories();
    boot_lock_bits_set(wanted);
    boot_spm_busy_wait();
    return (boot_lock_fuse_bits_get(GET_LOCK_BITS) & wanted) == 0;
}
