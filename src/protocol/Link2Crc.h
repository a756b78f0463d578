#pragma once
// The two checksums of Link 2: the CRC-16 that closes every frame and the CRC-32 of a
// flash page, by which the host skips and verifies pages without reading them back.

#include <cstdint>
#include <span>

namespace tavlik::link2 {

// CRC-16/MCRF4XX: reflected polynomial 0x8408, initial value 0xFFFF, no final
// inversion. Give the previous result as crc to go on over more bytes.
std::uint16_t Crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0xFFFF);

// The CRC-32 of zip and Ethernet: reflected polynomial 0xEDB88320, initial and final
// value 0xFFFFFFFF.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

} // namespace tavlik::link2
