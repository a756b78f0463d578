/* The loader's side of the serial link: bytes with time-outs, and data blocks that
 * carry the checksum byte which makes their 8-bit sum zero. */
#ifndef TAVLIK_BOOT_LINK_H
#define TAVLIK_BOOT_LINK_H

#include <stdint.h>

#define LINK_QUIET (-1)

void link_init(void);

/* Waits for a byte without limit. */
uint8_t link_receive(void);
/* The next byte of a request, or LINK_QUIET when the host stopped sending. */
int16_t link_receive_within_gap(void);

/* Receives count data bytes and their checksum byte into data (count + 1 bytes).
 * Returns 1 for a whole block, 0 for a wrong checksum, LINK_QUIET for a stalled one. */
int8_t link_receive_block(uint8_t *data, uint16_t count);

void link_send(uint8_t byte);
/* Sends count bytes, then their checksum byte. */
void link_send_block(const uint8_t *data, uint16_t count);
/* The end of a command: the command letter again, then '+' or '-'. */
void link_send_end(uint8_t letter, uint8_t accepted);
/* Returns once every byte sent has left the line driver. */
void link_flush(void);

#endif
