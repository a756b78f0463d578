#pragma once
// Puts a firmware file into the simulated flash: an ELF at the addresses it was linked
// for, or an Intel HEX file at the addresses of its records.

#include <cstdint>
#include <string>

struct avr_t;

namespace tavlik::avrsim {

// lowest is set to the file's first address: where a boot loader's code begins (an
// ELF's vector table). False, with a reason, for a file that cannot be read or that
// does not fit the part's flashSize bytes.
bool LoadFlashFile(avr_t* avr, const std::string& path, std::uint32_t flashSize, std::uint32_t& lowest,
                   std::string& error);

} // namespace tavlik::avrsim
