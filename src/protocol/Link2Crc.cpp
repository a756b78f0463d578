#include "protocol/Link2Crc.h"

#include <array>

namespace tavlik::link2 {
namespace {

// One table a polynomial, so that a byte costs a look-up: the host checks a 256 KB
// flash image page by page on every write and verify.
template <class Value>
constexpr std::array<Value, 256> ReflectedTable(Value polynomial)
{
    std::array<Value, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        Value value = Value(i);
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? Value((value >> 1) ^ polynomial) : Value(value >> 1);
        table[i] = value;
    }
    return table;
}

constexpr auto kCrc16Table = ReflectedTable<std::uint16_t>(0x8408);
constexpr auto kCrc32Table = ReflectedTable<std::uint32_t>(0xEDB88320u);

} // namespace

std::uint16_t Crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc)
{
    for (const std::uint8_t byte : bytes)
        crc = std::uint16_t((crc >> 8) ^ kCrc16Table[(crc ^ byte) & 0xFF]);
    return crc;
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t byte : bytes)
        crc = (crc >> 8) ^ kCrc32Table[(crc ^ byte) & 0xFF];
    return ~crc;
}

} // namespace tavlik::link2
