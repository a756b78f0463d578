#include "protocol/Link2Crc.h"

#include <array>

namespace tavlik::link2 {
namespace {

// A look-up a byte: every page of a write or a read-back goes through it.
constexpr std::array<std::uint16_t, 256> MakeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0x8408u : value >> 1;
        table[i] = std::uint16_t(value);
    }
    return table;
}

constexpr auto kCrc16Table = MakeTable();

} // namespace

std::uint16_t Crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc)
{
    for (const std::uint8_t byte : bytes)
        crc = std::uint16_t((crc >> 8) ^ kCrc16Table[(crc ^ byte) & 0xFF]);
    return crc;
}

} // namespace tavlik::link2
