#pragma once
// Test data that a shifted, dropped or repeated byte cannot pass for.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavlik::test {

// count bytes of varied data from seed: no short period, no runs, and never 0xFF, so
// that every byte counts as written data.
inline std::vector<std::uint8_t> VariedBytes(std::size_t count, unsigned seed = 1)
{
    std::vector<std::uint8_t> data(count);
    unsigned value = seed;
    for (auto& byte : data) {
        value = value * 1103515245u + 12345u;
        byte = std::uint8_t((value >> 16) % 0xFF);
    }
    return data;
}

// VariedBytes with erased stretches and every value: of each 1792 bytes, a 256-byte
// stretch is all 0xFF and another counts 0..255, so that 0xFF data travels as well.
inline std::vector<std::uint8_t> VariedBytesWithErased(std::size_t count, unsigned seed = 1)
{
    std::vector<std::uint8_t> data = VariedBytes(count, seed);
    for (std::size_t i = 0; i < count; ++i) {
        if ((i / 256) % 7 == 3)
            data[i] = 0xFF;
        else if ((i / 256) % 7 == 5)
            data[i] = std::uint8_t(i);
    }
    return data;
}

} // namespace tavlik::test
