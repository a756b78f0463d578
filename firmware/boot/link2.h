/* Link 2, the loader's framed requests beside the classic letters (docs/LINK2.md): a
 * request starts with LINK2_REQUEST_START, carries its length and a CRC-16, and is
 * acted on only when it came whole and good. */
#ifndef TAVLIK_BOOT_LINK2_H
#define TAVLIK_BOOT_LINK2_H

#include "commands.h"

#define LINK2_REQUEST_START 0xA5u

/* Receives the rest of a framed request whose start byte has come, and serves it. */
enum request_outcome link2_serve(void);

#endif
