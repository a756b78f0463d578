#pragma once
// The page checksum of loaders that send one: CRC-32 as zlib, Ethernet and PNG compute
// it (polynomial 0x04C11DB7, bits reflected, initial value and final XOR 0xFFFFFFFF;
// "123456789" gives 0xCBF43926). The device must compute the same over a page's bytes
// in address order.

#include <cstdint>
#include <span>

namespace tavlik {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

} // namespace tavlik
