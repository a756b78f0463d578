#include "commands.h"

#include "config.h"
#include "handover.h"
#include "link.h"
#include "memory.h"

#include <string.h>

/* The page buffer that 'W' loads and 'R', 'P' and 'C' use. A block arrives in the
 * staging buffer first, so that a refused one leaves the page buffer as it was. */
static uint8_t page_buffer[FLASH_PAGE_SIZE];
static uint8_t incoming[FLASH_PAGE_SIZE + 1];

static void write_buffer(void)
{
    const int8_t whole = link_receive_block(incoming, FLASH_PAGE_SIZE);
    if (whole == LINK_QUIET)
        return;
    if (whole)
        memcpy(page_buffer, incoming, FLASH_PAGE_SIZE);
    link_send_end('W', whole);
}

static void read_buffer(void)
{
    link_send_block(page_buffer, FLASH_PAGE_SIZE);
    link_send_end('R', 1);
}

static void page_write(uint8_t page)
{
    /* The boot section holds this loader: rewriting it could leave the part with none. */
    const uint8_t allowed = page < FIRST_BOOT_PAGE;
    if (allowed)
        flash_program_page(page, page_buffer);
    link_send_end('P', allowed);
}

static void read_page(uint8_t page)
{
    flash_read_page(page, incoming);
    link_send_block(incoming, FLASH_PAGE_SIZE);
    link_send_end('M', 1);
}

static void compare(uint8_t page)
{
    flash_read_page(page, incoming);
    if (memcmp(incoming, page_buffer, FLASH_PAGE_SIZE) == 0)
        link_send_end('C', 1);
    else
        link_send('E'); /* in place of the code byte, with no status */
}

static void write_eeprom(uint8_t block)
{
    /* 16 data bytes after the block number, then a checksum over the data only. */
    const int8_t whole = link_receive_block(incoming, EEPROM_BLOCK_SIZE);
    if (whole == LINK_QUIET)
        return;
    /* A block past the EEPROM is refused rather than wrapped onto another one. */
    const uint8_t accepted = whole && block < EEPROM_BLOCK_COUNT;
    if (accepted)
        eeprom_write_block_at(block, incoming);
    link_send_end('E', accepted);
}

static void read_eeprom(uint8_t block)
{
    /* A block past the EEPROM still gets a whole reply, of erased bytes, and '-'. */
    const uint8_t inside = block < EEPROM_BLOCK_COUNT;
    if (inside)
        eeprom_read_block_at(block, incoming);
    else
        memset(incoming, 0xFF, EEPROM_BLOCK_SIZE);
    link_send_block(incoming, EEPROM_BLOCK_SIZE);
    link_send_end('O', inside);
}

static void read_fuses(void)
{
    fuses_read(incoming);
    link_send_block(incoming, FUSE_BLOCK_SIZE);
    link_send_end('B', 1);
}

static void write_lock(uint8_t lock)
{
    lock_bits_write(lock);
    link_send_end('L', 1);
}

static void start(void)
{
    const uint8_t present = application_present();
    link_send_end('S', present);
    if (!present)
        return;
    link_flush();
    start_application();
}

static void send_version(uint8_t major, uint8_t minor)
{
    link_send(major);
    link_send(minor);
}

uint8_t command_known(uint8_t letter)
{
    return strchr("VvWRPMCEOBLS", letter) != NULL && letter != 0;
}

/* The commands whose request carries a page, block or lock byte after the letter. */
static uint8_t takes_parameter(uint8_t letter)
{
    return strchr("PMCEOL", letter) != NULL && letter != 0;
}

void command_run(uint8_t letter)
{
    uint8_t parameter = 0;
    if (takes_parameter(letter)) {
        const int16_t byte = link_receive_within_gap();
        if (byte == LINK_QUIET)
            return;
        parameter = (uint8_t)byte;
    }
    switch (letter) {
    case 'V': send_version(BOOT_VERSION_MAJOR, BOOT_VERSION_MINOR); break;
    case 'v':
        send_version(flash_read_byte(PROGRAM_VERSION_ADDRESS), flash_read_byte(PROGRAM_VERSION_ADDRESS + 1));
        break;
    case 'W': write_buffer(); break;
    case 'R': read_buffer(); break;
    case 'P': page_write(parameter); break;
    case 'M': read_page(parameter); break;
    case 'C': compare(parameter); break;
    case 'E': write_eeprom(parameter); break;
    case 'O': read_eeprom(parameter); break;
    case 'B': read_fuses(); break;
    case 'L': write_lock(parameter); break;
    case 'S': start(); break;
    default: break;
    }
}
