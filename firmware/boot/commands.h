/* The loader's twelve commands. */
#ifndef TAVLIK_BOOT_COMMANDS_H
#define TAVLIK_BOOT_COMMANDS_H

#include <stdint.h>

/* What became of a request. */
enum request_outcome {
    REQUEST_IGNORED,   /* the letter is no command */
    REQUEST_SERVED,    /* complete and well formed; answered, with '+' or a refusal */
    REQUEST_MALFORMED, /* complete, but its block's checksum was wrong; answered '-' */
    REQUEST_STALLED,   /* the host stopped sending; dropped unanswered */
    REQUEST_DAMAGED,   /* a byte came with a line error; dropped unanswered */
    REQUEST_BROKEN,    /* a framed request that was damaged; dropped unanswered */
};

/* Carries out the request that begins with letter: reads the rest of it, acts, and
 * answers. */
enum request_outcome command_run(uint8_t letter);

#endif
