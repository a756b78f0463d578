#include "memory.h"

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

/* Past 64 KB only ELPM, with RAMPZ, reaches the flash. */
#if FLASH_IS_FAR
#define flash_copy(data, address, size) memcpy_PF(data, address, size)
#define flash_differs(data, address, size) memcmp_PF(data, address, size)
#else
#define flash_copy(data, address, size) memcpy_P(data, (PGM_P)(address), size)
#define flash_differs(data, address, size) memcmp_P(data, (PGM_P)(address), size)
#endif

uint8_t flash_program(flash_address_t address, const uint8_t *data, uint16_t size)
{
    for (uint16_t done = 0; done < size; done += SPM_PAGESIZE) {
        const flash_address_t page = address + done;
        wait_for_memories();
        boot_page_erase(page);
        boot_spm_busy_wait();
        for (uint16_t i = 0; i < SPM_PAGESIZE; i += 2)
            boot_page_fill(page + i, data[done + i] | (uint16_t)data[done + i + 1] << 8);
        boot_page_write(page);
        boot_spm_busy_wait();
    }
    boot_rww_enable();
    /* A brown-out, a lock bit or a worn page can leave it otherwise. */
    return flash_differs(data, address, size) == 0;
}

void flash_read(flash_address_t address, uint8_t *data, uint16_t size)
{
    flash_copy(data, address, size);
}

uint8_t flash_read_byte(flash_address_t address)
{
#if FLASH_IS_FAR
    return pgm_read_byte_far(address);
#else
    return pgm_read_byte(address);
#endif
}

void eeprom_write_block_at(uint16_t block, const uint8_t *data)
{
    boot_spm_busy_wait();
    /* Only the bytes that differ are erased and written: less wear, less time. */
    eeprom_update_block(data, (void *)(block * EEPROM_BLOCK_SIZE), EEPROM_BLOCK_SIZE);
}

void eeprom_read_block_at(uint16_t block, uint8_t *data)
{
    eeprom_read_block(data, (const void *)(block * EEPROM_BLOCK_SIZE), EEPROM_BLOCK_SIZE);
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
