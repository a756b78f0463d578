#pragma once
// The emulated loader's own CRC-16 (frames) and CRC-32 (pages), bit by bit as a small
// loader computes them. Apart from the host's table-driven ones on purpose: the
// emulated loader checks the host, and a mistake shared by both would pass every test.

#include <cstdint>
#include <span>

namespace tavlik::emulator {

// Reflected 0x8408, from 0xFFFF, not inverted at the end.
std::uint16_t FrameCrc(std::span<const std::uint8_t> bytes);
// Reflected 0xEDB88320, from 0xFFFFFFFF, inverted at the end.
std::uint32_t PageCrc(std::span<const std::uint8_t> bytes);

} // namespace tavlik::emulator
