/* The loader's side of the serial link: bytes with time-outs, and data blocks that
 * carry the checksum byte which makes their 8-bit sum zero. A byte that arrives with a
 * framing, parity or overrun error is never taken for data. */
#ifndef TAVLIK_BOOT_LINK_H
#define TAVLIK_BOOT_LINK_H

#include <stdint.h>

#define LINK_QUIET (-1) /* no byte within the time allowed */
#define LINK_FAULT (-2) /* a byte came, damaged */

/* Sets up the USART and starts the window of BOOT_WAIT_MS. */
void link_init(void);

/* The next byte or LINK_FAULT; LINK_QUIET once the window has passed, when asked to
 * stop there, and never otherwise. */
int16_t link_receive_command(uint8_t until_window_ends);
/* The next byte of a request, or LINK_QUIET when the host stopped sending. */
int16_t link_receive_within_gap(void);
/* Discards what arrives until the line has been quiet for a request gap: after a
 * damaged byte, the rest of that request must not be read as commands. */
void link_skip_until_quiet(void);

/* Receives count data bytes and their checksum byte into data (count + 1 bytes).
 * Returns 1 for a whole block, 0 for a wrong checksum, or LINK_QUIET or LINK_FAULT,
 * at once, for a block that stalled or lost a byte. */
int8_t link_receive_block(uint8_t *data, uint16_t count);

void link_send(uint8_t byte);
/* Sends count bytes, then their checksum byte. */
void link_send_block(const uint8_t *data, uint16_t count);
/* The end of a command: the command letter again, then '+' or '-'. */
void link_send_end(uint8_t letter, uint8_t accepted);
/* Returns once every byte sent has left the line driver. */
void link_flush(void);

#endif
