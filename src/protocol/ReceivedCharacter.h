#pragma once
// How a byte received from the device is shown in a text: the messages that quote a
// wrong code or status byte, and the purge report.

#include <cstdint>
#include <string>

namespace tavlik {

// Printable ASCII (0x20 to 0x7e) as itself; 0x80 to 0xff as the code page 1251
// character, in UTF-8 (0x98, unassigned there, as nothing); control bytes (below 0x20,
// and 0x7f) as nothing, so that a device cannot move the terminal's cursor, break a log
// line or make a text invalid UTF-8.
std::string ReceivedCharacter(std::uint8_t byte);

} // namespace tavlik
