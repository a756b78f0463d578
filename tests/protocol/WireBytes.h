#pragma once
// Byte sequences the protocol tests build their requests and replies from.

#include <cstdint>
#include <string>
#include <vector>

namespace tavlik::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// count bytes of first, first + step, ... (modulo 256).
inline Bytes Pattern(int count, int first, int step)
{
    Bytes bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<std::uint8_t>(first + i * step));
    return bytes;
}

// The byte that brings the sum of bytes to zero, worked out independently of the link.
inline std::uint8_t ZeroSumByte(const Bytes& bytes)
{
    unsigned sum = 0;
    for (std::uint8_t b : bytes)
        sum += b;
    return static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

inline Bytes WithChecksum(const Bytes& block) { return block + Bytes{ZeroSumByte(block)}; }

} // namespace tavlik::test
