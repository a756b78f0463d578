#include "link2.h"

#ifdef LINK2

#include "config.h"
#include "handover.h"
#include "link.h"
#include "link_rate.h"
#include "memory.h"
#include "../common/line_settings.h"

#include <avr/eeprom.h>
#include <avr/pgmspace.h>
#include <string.h>

/* The flash address of a constant of this loader's: beyond 64 KB on the 1284P and 2560,
 * where the loader lives. */
#if FLASH_IS_FAR
#define FLASH_ADDRESS_OF(object) pgm_get_far_address(object)
#else
#define FLASH_ADDRESS_OF(object) ((flash_address_t)(uint16_t)(object))
#endif

#define REPLY_START 0x5Au

enum {
    DO_IDENTIFY = 0x01,
    DO_PING = 0x02,
    DO_WRITE_PAGE = 0x10,
    DO_READ_PAGES = 0x11,
    DO_PAGE_CRCS = 0x12,
    DO_WRITE_EEPROM = 0x20,
    DO_READ_EEPROM = 0x21,
    DO_READ_FUSES = 0x30,
    DO_WRITE_LOCK = 0x31,
    DO_START = 0x32,
    DO_SET_RATE = 0x40,
};
enum { STATUS_OK = 0, STATUS_UNKNOWN = 1, STATUS_REFUSED = 2, STATUS_FAILED = 3 };

/* Streaming writes, page checksums, reading pages, EEPROM, fuses, lock, start and
 * the rate switch. */
#define ABILITIES 0x00FFu
#define RATE_OWN 0x80u
#define RATE_DOUBLE_SPEED 0x01u
#define WRITE_WINDOW 2u /* a page programmed while the next arrives */

/* Link 2 moves the part's own pages. */
#define PAGE_SIZE SPM_PAGESIZE
#define PAGE_COUNT (FLASH_SIZE / PAGE_SIZE)
#define FIRST_BOOT_PART_PAGE (BOOT_SECTION_START / PAGE_SIZE)

/* From the command on: the command, a page number and a page. */
#define MAX_BODY (3u + PAGE_SIZE)

#define U16(value) (uint8_t)(value), (uint8_t)((value) >> 8)
#define U32(value) U16(value), U16((value) >> 16)

#define IDENTITY_REVISION 1u
/* The identity after the revision and the two versions. */
static const uint8_t identity_rest[] PROGMEM = {
    SIGNATURE_0, SIGNATURE_1, SIGNATURE_2,
    U32(FLASH_SIZE),
    U16(PAGE_SIZE),
    U32(BOOT_SECTION_START),
    U16(EEPROM_SIZE),
    U32(F_CPU),
    U16(LINE_UBRR_VALUE | (LINE_DOUBLE_SPEED ? 0x8000u : 0)),
    WRITE_WINDOW,
    U16(ABILITIES),
};

/* The length, the command, its arguments and the CRC of the request being served. */
static uint8_t request[2 + MAX_BODY + 2];
#define COMMAND (request[2])
#define ARGUMENTS (request + 3)

static uint16_t argument_word(uint8_t at)
{
    return ARGUMENTS[at] | (uint16_t)ARGUMENTS[at + 1] << 8;
}

enum source { FROM_RAM, FROM_FLASH, FROM_EEPROM };

/* address: a flash address, or one of RAM or the EEPROM (16 bits). */
static void send_from(enum source source, flash_address_t address, uint16_t count)
{
    for (; count != 0; --count, ++address) {
        uint8_t byte;
        if (source == FROM_RAM)
            byte = *(const uint8_t *)(uint16_t)address;
        else if (source == FROM_FLASH)
            byte = flash_read_byte(address);
        else
            byte = eeprom_read_byte((const uint8_t *)(uint16_t)address);
        link_send(byte);
    }
}

static void send_word(uint16_t word)
{
    link_send((uint8_t)word);
    link_send((uint8_t)(word >> 8));
}

/* A reply to the request, data_length bytes of data to follow before reply_end. */
static void reply_begin(uint8_t status, uint16_t data_length)
{
    link_send(REPLY_START);
    link_checks_reset();
    send_word(data_length + 2);
    link_send(COMMAND);
    link_send(status);
}

static void reply_end(void)
{
    send_word(link_crc);
}

static void reply(uint8_t status, const uint8_t *data, uint8_t count)
{
    reply_begin(status, count);
    send_from(FROM_RAM, (uint16_t)data, count);
    reply_end();
}

/* count units from first lie within size units. */
static uint8_t within(uint16_t first, uint16_t count, uint16_t size)
{
    return count != 0 && first < size && count <= size - first;
}

static void identify(void)
{
    reply_begin(STATUS_OK, 5 + sizeof identity_rest);
    link_send(IDENTITY_REVISION);
    link_send(BOOT_VERSION_MAJOR);
    link_send(BOOT_VERSION_MINOR);
    send_from(FROM_FLASH, PROGRAM_VERSION_ADDRESS, 2);
    send_from(FROM_FLASH, FLASH_ADDRESS_OF(identity_rest), sizeof identity_rest);
    reply_end();
}

/* Programmed and read back before the reply; the next page meanwhile waits in the
 * link's ring. Only the application section is written: the boot section holds this
 * loader. */
static void write_page(uint16_t arguments)
{
    if (arguments != 2 + PAGE_SIZE) {
        reply(STATUS_REFUSED, 0, 0);
        return;
    }
    const uint16_t page = argument_word(0);
    uint8_t status = STATUS_REFUSED;
    if (page < FIRST_BOOT_PART_PAGE) {
        const uint8_t took = flash_program_unless_erased((flash_address_t)page * PAGE_SIZE, ARGUMENTS + 2, PAGE_SIZE);
        status = took ? STATUS_OK : STATUS_FAILED;
    }
    reply(status, ARGUMENTS, 2);
}

static void read_pages(uint16_t first, uint16_t count)
{
    for (uint16_t page = first; page != first + count; ++page) {
        /* One reply a page. */
        reply_begin(STATUS_OK, 2 + PAGE_SIZE);
        send_word(page);
        send_from(FROM_FLASH, (flash_address_t)page * PAGE_SIZE, PAGE_SIZE);
        reply_end();
    }
}

/* The CRC of a page goes out while the next one is computed, a byte whenever the line
 * takes one: the line and the computation overlap. */
#define CRC_CHUNK 8u /* 600 cycles at most: less than a character at 250000 bit/s */
static uint8_t crc_out[4];
static uint8_t crc_left;

static void send_crc_bytes(uint8_t until_done)
{
    while (crc_left != 0 && (until_done || link_send_ready())) {
        link_send(crc_out[4 - crc_left]);
        --crc_left;
    }
}

static void page_crcs(uint16_t first, uint16_t count)
{
    reply_begin(STATUS_OK, 4 * count);
    for (uint16_t page = first; page != first + count; ++page) {
        const flash_address_t address = (flash_address_t)page * PAGE_SIZE;
        uint32_t crc = 0xFFFFFFFFul;
        for (uint16_t done = 0; done < PAGE_SIZE; done += CRC_CHUNK) {
            crc = flash_crc32_update(crc, address + done, CRC_CHUNK);
            send_crc_bytes(0);
        }
        send_crc_bytes(1);
        crc = ~crc;
        memcpy(crc_out, &crc, 4); /* little-endian, as the reply wants it */
        crc_left = 4;
    }
    send_crc_bytes(1);
    reply_end();
}

static void start(void)
{
    const uint8_t present = application_present();
    reply(present ? STATUS_OK : STATUS_REFUSED, 0, 0);
    if (present) {
        link_flush();
        start_application();
    }
}

/* Answered at the old rate; the new one holds once the reply has left. */
static void set_rate(uint16_t arguments)
{
    const uint8_t flags = ARGUMENTS[2];
    uint16_t setting = argument_word(0);
    if (flags & RATE_OWN)
        setting = link_rate_own();
    else if (setting > 0x0FFF)
        arguments = 0; /* a divider the USART does not have */
    else if (flags & RATE_DOUBLE_SPEED)
        setting |= LINK_RATE_DOUBLE_SPEED;
    if (arguments != 3) {
        reply(STATUS_REFUSED, 0, 0);
        return;
    }
    reply(STATUS_OK, 0, 0);
    link_rate_switch(setting);
}

static enum request_outcome receive_request(uint16_t *arguments)
{
    /* The CRC over the length, the body and the CRC itself (low byte first) leaves 0
     * when it is right. */
    link_checks_reset();
    int8_t got = link_receive_into(request, 2);
    const uint16_t length = request[0] | (uint16_t)request[1] << 8;
    /* A length that no request has: noise, or a request of another loader. */
    if (got == 0 && (length == 0 || length > MAX_BODY))
        got = LINK_FAULT;
    if (got == 0)
        got = link_receive_into(request + 2, length + 2);
    if (got == 0 && link_crc != 0)
        got = LINK_FAULT;
    *arguments = length - 1;
    /* Stalled, the line has been quiet since: nothing to skip. */
    return got == 0 ? REQUEST_SERVED : got == LINK_QUIET ? REQUEST_STALLED : REQUEST_BROKEN;
}

enum request_outcome link2_serve(void)
{
    uint16_t arguments;
    const enum request_outcome received = receive_request(&arguments);
    if (received != REQUEST_SERVED)
        return received;
    const uint16_t first = argument_word(0);
    const uint16_t count = argument_word(2);
    uint8_t status = STATUS_REFUSED;
    switch (COMMAND) {
    case DO_IDENTIFY:
        identify();
        return REQUEST_SERVED;
    case DO_PING:
        status = STATUS_OK;
        break;
    case DO_WRITE_PAGE:
        write_page(arguments);
        return REQUEST_SERVED;
    case DO_READ_PAGES:
    case DO_PAGE_CRCS:
        if (arguments == 4 && within(first, count, PAGE_COUNT)) {
            if (COMMAND == DO_READ_PAGES)
                read_pages(first, count);
            else
                page_crcs(first, count);
            return REQUEST_SERVED;
        }
        break;
    case DO_WRITE_EEPROM:
        /* An address, then 1 to a page of bytes: the length of the request says how many. */
        if (arguments > 2 && within(first, arguments - 2, EEPROM_SIZE)) {
            eeprom_write_at(first, ARGUMENTS + 2, arguments - 2);
            status = STATUS_OK;
        }
        break;
    case DO_READ_EEPROM:
        if (arguments == 4 && count <= PAGE_SIZE && within(first, count, EEPROM_SIZE)) {
            reply_begin(STATUS_OK, count);
            send_from(FROM_EEPROM, first, count);
            reply_end();
            return REQUEST_SERVED;
        }
        break;
    case DO_READ_FUSES:
        fuses_read(ARGUMENTS);
        reply(STATUS_OK, ARGUMENTS, FUSE_BLOCK_SIZE);
        return REQUEST_SERVED;
    case DO_WRITE_LOCK:
        if (arguments == 1)
            status = lock_bits_write(ARGUMENTS[0]) ? STATUS_OK : STATUS_FAILED;
        break;
    case DO_START:
        start();
        return REQUEST_SERVED;
    case DO_SET_RATE:
        set_rate(arguments);
        return REQUEST_SERVED;
    default:
        status = STATUS_UNKNOWN;
        break;
    }
    reply(status, 0, 0);
    return REQUEST_SERVED;
}

#endif
