/* The loader's side of the serial link: bytes with time-outs, and data blocks that
 * carry the checksum byte which makes their 8-bit sum zero. A byte that arrives with a
 * framing, parity or overrun error is never taken for data.
 *
 * Received bytes pass through a ring that every wait of the loader fills (link_poll),
 * so that the next request arrives while the loader programs a page or sends a reply.
 * Every byte received and sent also goes into link_sum and link_crc. */
#ifndef TAVLIK_BOOT_LINK_H
#define TAVLIK_BOOT_LINK_H

#include <stdint.h>

#define LINK_QUIET (-1) /* no byte within the time allowed */
#define LINK_FAULT (-2) /* a byte came, damaged */

/* Sets up the USART and starts the window of BOOT_WAIT_MS. */
void link_init(void);

/* Takes a byte the USART holds into the ring. Called by every loop that waits. */
void link_poll(void);

/* The 8-bit sum and the CRC-16/MCRF4XX (Link 2's) of the bytes since link_checks_reset. */
extern uint8_t link_sum;
extern uint16_t link_crc;
void link_checks_reset(void);

/* The next byte or LINK_FAULT; LINK_QUIET once the window has passed, when asked to
 * stop there, and never otherwise. */
int16_t link_receive_command(uint8_t until_window_ends);
/* The next byte of a request, or LINK_QUIET when the host stopped sending. */
int16_t link_receive_within_gap(void);
/* count bytes of a request into data: 0, or LINK_QUIET or LINK_FAULT at once. */
int8_t link_receive_into(uint8_t *data, uint16_t count);
/* Discards what arrives until the line has been quiet for quiet_ticks of timer 1:
 * after a damaged byte, the rest of that request must not be read as commands. */
void link_skip_until_quiet(uint16_t quiet_ticks);

/* Receives count data bytes and their checksum byte into data (count + 1 bytes).
 * Returns 1 for a whole block, 0 for a wrong checksum, or LINK_QUIET or LINK_FAULT,
 * at once, for a block that stalled or lost a byte. */
int8_t link_receive_block(uint8_t *data, uint16_t count);

void link_send(uint8_t byte);
/* True when link_send would not wait. */
uint8_t link_send_ready(void);
/* Sends count bytes, then their checksum byte. */
void link_send_block(const uint8_t *data, uint16_t count);
/* The end of a command: the command letter again, then '+' or '-'. */
void link_send_end(uint8_t letter, uint8_t accepted);
/* Returns once every byte sent has left the line driver. */
void link_flush(void);

#endif
