#include "memory.h"

#include "link.h"

#include <avr/boot.h>
#include <avr/eeprom.h>
#include <avr/pgmspace.h>

#include <string.h>

/* Every wait here keeps taking what arrives on the line: the next page of a stream
 * comes while this one is programmed. */
static void wait_for_spm(void)
{
    while (boot_spm_busy())
        link_poll();
}

/* SPM must not start while an EEPROM write runs, nor an EEPROM write while SPM runs. */
static void wait_for_memories(void)
{
    while (!eeprom_is_ready())
        link_poll();
    wait_for_spm();
}

/* Past 64 KB only ELPM, with RAMPZ, reaches the flash. */
#if FLASH_IS_FAR
#define flash_copy(data, address, size) memcpy_PF(data, address, size)
#define flash_differs(data, address, size) memcmp_PF(data, address, size)
#else
#define flash_copy(data, address, size) memcpy_P(data, (PGM_P)(address), size)
#define flash_differs(data, address, size) memcmp_P(data, (PGM_P)(address), size)
#endif

/* 1 when the part's page at address is erased. */
static uint8_t page_erased(flash_address_t address)
{
    for (uint16_t i = 0; i < SPM_PAGESIZE; ++i)
        if (flash_read_byte(address + i) != 0xFF)
            return 0;
    return 1;
}

static uint8_t program(flash_address_t address, const uint8_t *data, uint16_t size, uint8_t erase)
{
    for (uint16_t done = 0; done < size; done += SPM_PAGESIZE) {
        const flash_address_t page = address + done;
        wait_for_memories();
        if (erase || !page_erased(page)) {
            boot_page_erase(page);
            wait_for_spm();
        }
        for (uint16_t i = 0; i < SPM_PAGESIZE; i += 2) {
            link_poll();
            boot_page_fill(page + i, data[done + i] | (uint16_t)data[done + i + 1] << 8);
        }
        boot_page_write(page);
        wait_for_spm();
    }
    boot_rww_enable();
    /* A brown-out, a lock bit or a worn page can leave it otherwise. */
    return flash_differs(data, address, size) == 0;
}

uint8_t flash_program(flash_address_t address, const uint8_t *data, uint16_t size)
{
    return program(address, data, size, 1);
}

uint8_t flash_program_unless_erased(flash_address_t address, const uint8_t *data, uint16_t size)
{
    return program(address, data, size, 0);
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

void eeprom_write_at(uint16_t address, const uint8_t *data, uint16_t count)
{
    wait_for_spm();
    /* Only the bytes that differ are erased and written: less wear, less time. */
    eeprom_update_block(data, (void *)address, count);
}

void eeprom_write_block_at(uint16_t block, const uint8_t *data)
{
    eeprom_write_at(block * EEPROM_BLOCK_SIZE, data, EEPROM_BLOCK_SIZE);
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
    wait_for_spm();
    return (boot_lock_fuse_bits_get(GET_LOCK_BITS) & wanted) == 0;
}
