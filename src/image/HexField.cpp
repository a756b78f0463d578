#include "image/HexField.h"

namespace tavlik {

namespace {

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool ScanHexField(const char* text, const char* limit, int width, unsigned& value)
{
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
