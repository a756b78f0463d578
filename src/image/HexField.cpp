#include "image/HexField.h"

#include <array>
#include <cstddef>

namespace tavlik {

namespace {

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The value of every character as a hexadecimal digit, -1 for the others.
constexpr auto kDigitValues = [] {
    std::array<signed char, 256> values{};
    values.fill(-1);
    for (int c = '0'; c <= '9'; ++c)
        values[std::size_t(c)] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) {
        values[std::size_t(c)] = static_cast<signed char>(c - 'a' + 10);
        values[std::size_t(c - 'a' + 'A')] = static_cast<signed char>(c - 'a' + 10);
    }
    return values;
}();

int HexDigit(char c)
{
    return kDigitValues[static_cast<unsigned char>(c)];
}

} // namespace

bool ScanHexField(const char* text, const char* limit, int width, unsigned& value)
{
    // Nearly every field is width plain digits: no blank, sign or prefix can be among
    // them, so they convert as they stand.
    if (limit - text >= width) {
        unsigned plain = 0;
        int i = 0;
        for (; i < width; ++i) {
            const int digit = HexDigit(text[i]);
            if (digit < 0)
                break;
            plain = plain * 16 + unsigned(digit);
        }
        if (i == width) {
            value = plain;
            return true;
        }
    }

    const char* p = text;
    while (p < limit && *p != '\0' && IsCSpace(*p))
        ++p;

    // The field: at most width characters, and never past the NUL or the limit.
    const char* end = p;
    while (end < limit && *end != '\0' && end - p < width)
        ++end;

    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    bool anyDigit = false;
    if (p + 1 < end && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        anyDigit = true;
        p += 2;
    }
    unsigned number = 0;
    for (; p < end && HexDigit(*p) >= 0; ++p) {
        number = number * 16 + static_cast<unsigned>(HexDigit(*p));
        anyDigit = true;
    }
    if (!anyDigit)
        return false;
    if (negative)
        number = 0u - number;
    value = number & ((1u << (4 * width)) - 1u);
    return true;
}

} // namespace tavlik
