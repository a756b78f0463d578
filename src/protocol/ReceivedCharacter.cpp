#include "protocol/ReceivedCharacter.h"

namespace tavlik {
namespace {

// Code page 1251, 0x80 to 0xbf; 0 marks the unassigned 0x98. From 0xc0 on the
// Cyrillic capitals and small letters follow in order from U+0410.
constexpr char16_t kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // a0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // a8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // b0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // b8
};

char16_t CodePoint1251(std::uint8_t byte)
{
    if (byte >= 0xC0)
        return char16_t(0x0410 + (byte - 0xC0));
    return kUpperHalf[byte - 0x80];
}

// Every code point here is below U+FFFF and outside the surrogates.
std::string Utf8(char16_t c)
{
    std::string text;
    if (c < 0x800) {
        text += char(0xC0 | (c >> 6));
        text += char(0x80 | (c & 0x3F));
    } else {
        text += char(0xE0 | (c >> 12));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    }
    return text;
}

} // namespace

std::string ReceivedCharacter(std::uint8_t byte)
{
    if (byte >= 0x20 && byte <= 0x7E)
        return std::string(1, char(byte));
    if (byte < 0x80)
        return std::string(); // a control byte
    const char16_t c = CodePoint1251(byte);
    return c == 0 ? std::string() : Utf8(c);
}

} // namespace tavlik
