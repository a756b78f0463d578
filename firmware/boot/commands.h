/* The loader's twelve commands. */
#ifndef TAVLIK_BOOT_COMMANDS_H
#define TAVLIK_BOOT_COMMANDS_H

#include <stdint.h>

uint8_t command_known(uint8_t letter);

/* Carries out the request that begins with letter: reads the rest of it, acts, and
 * answers. A letter that is no command is ignored. */
void command_run(uint8_t letter);

#endif
