#include "commands.h"

#include "config.h"
#include "handover.h"
#include "link.h"
#include "memory.h"

#include <string.h>

/* The page buffer that 'W' loads and 'R', 'P' and 'C' use. A block arrives in the
 * staging buffer first, so that a refused one leaves the page buffer as it was. */
static uint8_t page_buffer[CLASSIC_PAGE_SIZE];
static uint8_t incoming[CLASSIC_PAGE_SIZE + 1];
/* A good 'W' arms the buffer for one 'P'; any other 'W' or 'P' disarms it, so that
 * two bytes of noise can never program a page. */
static uint8_t buffer_armed;

static enum request_outcome dropped(int16_t why)
{
    return why == LINK_FAULT ? REQUEST_DAMAGED : REQUEST_STALLED;
}

static enum request_outcome answered(uint8_t letter, uint8_t accepted)
{
    link_send_end(letter, accepted);
    return REQUEST_SERVED;
}

static enum request_outcome write_buffer(void)
{
    const int8_t whole = link_receive_block(incoming, CLASSIC_PAGE_SIZE);
    if (whole < 0)
        return dropped(whole);
    link_send_end(CLASSIC_WRITE_BUFFER, whole);
    if (!whole)
        return REQUEST_MALFORMED;
    memcpy(page_buffer, incoming, CLASSIC_PAGE_SIZE);
    buffer_armed = 1;
    return REQUEST_SERVED;
}

static enum request_outcome read_buffer(void)
{
    link_send_block(page_buffer, CLASSIC_PAGE_SIZE);
    return answered(CLASSIC_READ_BUFFER, 1);
}

/* Page numbers arrive in one byte; they are taken wider so that the limits of every
 * part compare alike (on the 1284P and 2560 every one of them is below the boot
 * section). */
static flash_address_t classic_page_address(uint16_t page)
{
    return (flash_address_t)page * CLASSIC_PAGE_SIZE;
}

static uint8_t classic_page_in_flash(uint16_t page)
{
    return page < CLASSIC_PAGES_IN_FLASH;
}

static enum request_outcome page_write(uint16_t page, uint8_t armed)
{
    /* The boot section holds this loader: rewriting it could leave the part with none. */
    const uint8_t allowed = armed && page < FIRST_BOOT_PAGE && classic_page_in_flash(page);
    return answered(CLASSIC_PAGE_WRITE, allowed && flash_program(classic_page_address(page), page_buffer, CLASSIC_PAGE_SIZE));
}

/* A page past the flash gets a whole reply, of erased bytes, and '-'. */
static enum request_outcome read_page(uint16_t page)
{
    const uint8_t inside = classic_page_in_flash(page);
    if (inside)
        flash_read(classic_page_address(page), incoming, CLASSIC_PAGE_SIZE);
    else
        memset(incoming, 0xFF, CLASSIC_PAGE_SIZE);
    link_send_block(incoming, CLASSIC_PAGE_SIZE);
    return answered(CLASSIC_READ_PAGE, inside);
}

static enum request_outcome compare(uint16_t page)
{
    if (!classic_page_in_flash(page))
        return answered(CLASSIC_COMPARE, 0);
    flash_read(classic_page_address(page), incoming, CLASSIC_PAGE_SIZE);
    if (memcmp(incoming, page_buffer, CLASSIC_PAGE_SIZE) == 0)
        return answered(CLASSIC_COMPARE, 1);
    link_send(CLASSIC_COMPARE_DIFFERS);
    return REQUEST_SERVED;
}

static enum request_outcome write_eeprom(uint16_t block)
{
    /* 16 data bytes after the block number, then a checksum over the data only. */
    const int8_t whole = link_receive_block(incoming, EEPROM_BLOCK_SIZE);
    if (whole < 0)
        return dropped(whole);
    /* A block past the EEPROM is refused rather than wrapped onto another one. */
    const uint8_t accepted = whole && block < EEPROM_BLOCK_COUNT;
    if (accepted)
        eeprom_write_block_at(block, incoming);
    link_send_end(CLASSIC_WRITE_EEPROM, accepted);
    return whole ? REQUEST_SERVED : REQUEST_MALFORMED;
}

static enum request_outcome read_eeprom(uint16_t block)
{
    /* A block past the EEPROM still gets a whole reply, of erased bytes, and '-'. */
    const uint8_t inside = block < EEPROM_BLOCK_COUNT;
    if (inside)
        eeprom_read_block_at(block, incoming);
    else
        memset(incoming, 0xFF, EEPROM_BLOCK_SIZE);
    link_send_block(incoming, EEPROM_BLOCK_SIZE);
    return answered(CLASSIC_READ_EEPROM, inside);
}

static enum request_outcome read_fuses(void)
{
    fuses_read(incoming);
    link_send_block(incoming, FUSE_BLOCK_SIZE);
    return answered(CLASSIC_READ_FUSES, 1);
}

static enum request_outcome start(void)
{
    const uint8_t present = application_present();
    link_send_end(CLASSIC_START, present);
    if (present) {
        link_flush();
        start_application();
    }
    return REQUEST_SERVED;
}

static enum request_outcome send_version(uint8_t major, uint8_t minor)
{
    link_send(major);
    link_send(minor);
    return REQUEST_SERVED;
}

/* The commands whose request carries a page, block or lock byte after the letter. */
static uint8_t takes_parameter(uint8_t letter)
{
    switch (letter) {
    case CLASSIC_PAGE_WRITE:
    case CLASSIC_READ_PAGE:
    case CLASSIC_COMPARE:
    case CLASSIC_WRITE_EEPROM:
    case CLASSIC_READ_EEPROM:
    case CLASSIC_WRITE_LOCK: return 1;
    default: return 0;
    }
}

enum request_outcome command_run(uint8_t letter)
{
    const uint8_t armed = buffer_armed;
    if (letter == CLASSIC_WRITE_BUFFER || letter == CLASSIC_PAGE_WRITE)
        buffer_armed = 0;
    uint8_t parameter = 0;
    if (takes_parameter(letter)) {
        const int16_t byte = link_receive_within_gap();
        if (byte < 0)
            return dropped(byte);
        parameter = (uint8_t)byte;
    }
    switch (letter) {
    case CLASSIC_BOOT_VERSION: return send_version(BOOT_VERSION_MAJOR, BOOT_VERSION_MINOR);
    case CLASSIC_PROGRAM_VERSION:
        return send_version(flash_read_byte(PROGRAM_VERSION_ADDRESS), flash_read_byte(PROGRAM_VERSION_ADDRESS + 1));
    case CLASSIC_WRITE_BUFFER: return write_buffer();
    case CLASSIC_READ_BUFFER: return read_buffer();
    case CLASSIC_PAGE_WRITE: return page_write(parameter, armed);
    case CLASSIC_READ_PAGE: return read_page(parameter);
    case CLASSIC_COMPARE: return compare(parameter);
    case CLASSIC_WRITE_EEPROM: return write_eeprom(parameter);
    case CLASSIC_READ_EEPROM: return read_eeprom(parameter);
    case CLASSIC_READ_FUSES: return read_fuses();
    case CLASSIC_WRITE_LOCK:
        return answered(CLASSIC_WRITE_LOCK, !CLASSIC_LOCK_REFUSED(parameter) && lock_bits_write(parameter));
    case CLASSIC_START: return start();
    default: return REQUEST_IGNORED;
    }
}
