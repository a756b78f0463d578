#pragma once
// The CRC-16 that closes every frame of Link 2. (A page's checksum is the CRC-32 of
// bootloader/Crc32.h.)

#include <cstdint>
#include <span>

namespace tavlik::link2 {

// CRC-16/MCRF4XX: reflected polynomial 0x8408, initial value 0xFFFF, no final
// inversion. Give the previous result as crc to go on over more bytes.
std::uint16_t Crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0xFFFF);

} // namespace tavlik::link2
