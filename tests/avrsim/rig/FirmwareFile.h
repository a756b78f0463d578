#pragma once
// Puts a firmware file into the simulated flash: an ELF at the addresses it was linked
// for, or an Intel HEX file at the addresses of its records.

#include <string>

struct avr_t;

namespace tavlik::avrsim {

bool LoadFlashFile(avr_t* avr, const std::string& path, std::string& error);

} // namespace tavlik::avrsim
