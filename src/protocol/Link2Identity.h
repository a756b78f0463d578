#pragma once
// Whether what a loader says in its Link 2 identity is a real AVR: the identity is input
// like any other, and the jobs size their buffers, pages and ranges by it.

#include "protocol/Link2Frame.h"

#include <string>

namespace tavlik::link2 {

// The figures of the AVRs a loader may sit on.
constexpr std::uint32_t kMinPageSize = 32;
constexpr std::uint32_t kMaxPageSize = 512;
constexpr std::uint32_t kMaxFlashSize = 256 * 1024;
constexpr std::uint32_t kMaxEepromSize = 4 * 1024;

// Why identity is not that of a real AVR, in a few words ("page size 65535, not a
// power of two from 32 to 512"); empty when it is: page size a power of two from 32 to
// 512, flash a whole number of pages up to 256 KB, the boot section on a page inside
// the flash, EEPROM up to 4 KB, a known signature with its part's sizes or else an
// Atmel signature whose flash code agrees with the flash size, a protocol revision
// and a write window.
std::string IdentityProblem(const Identity& identity);

} // namespace tavlik::link2
