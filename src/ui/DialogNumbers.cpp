#include "ui/DialogNumbers.h"

namespace tavlik {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The white space that the string-to-integer conversions skip before the sign.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

struct Scan {
    bool Negative = false;
    bool Overflow = false;
    std::uint64_t Magnitude = 0; // capped just above any 32-bit value
    std::size_t End = 0;         // where the conversion stopped; the start if it read nothing
};

// Reads [space][sign]digits from position start, as strtol/strtoul do.
Scan ScanDecimal(std::string_view text, std::size_t start)
{
    Scan scan;
    scan.End = start;
    std::size_t i = start;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        scan.Negative = text[i] == '-';
        ++i;
    }
    std::size_t digitsStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (scan.Magnitude <= 0xFFFFFFFFull)
            scan.Magnitude = scan.Magnitude * 10 + static_cast<unsigned>(text[i] - '0');
        if (scan.Magnitude > 0xFFFFFFFFull)
            scan.Overflow = true;
        ++i;
    }
    if (i == digitsStart) {
        scan.Negative = false;
        scan.Magnitude = 0;
        return scan; // nothing converted
    }
    scan.End = i;
    return scan;
}

std::size_t SkipBlanks(std::string_view text, std::size_t i)
{
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return i;
}

// The checks common to both forms once the conversion has run.
bool Accepted(std::string_view text, std::size_t start, const Scan& scan, bool valueIsZero)
{
    char first = start < text.size() ? text[start] : '\0';
    if (valueIsZero && first != '0')
        return false;
    return SkipBlanks(text, scan.End) == text.size();
}

} // namespace

std::optional<std::uint32_t> ReadUnsignedNumber(std::string_view text)
{
    std::size_t start = SkipBlanks(text, 0);
    if (start < text.size() && text[start] == '-')
        return std::nullopt;
    Scan scan = ScanDecimal(text, start);
    std::uint32_t value = scan.Overflow ? 0xFFFFFFFFu : static_cast<std::uint32_t>(scan.Magnitude);
    // A sign further on ("\v-5") is negated as strtoul does, modulo 2^32.
    if (scan.Negative && !scan.Overflow)
        value = static_cast<std::uint32_t>(0u - value);
    if (!Accepted(text, start, scan, value == 0))
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> ReadSignedNumber(std::string_view text)
{
    std::size_t start = SkipBlanks(text, 0);
    Scan scan = ScanDecimal(text, start);
    std::int64_t value;
    if (scan.Negative)
        value = scan.Overflow || scan.Magnitude > 0x80000000ull ? INT32_MIN : -static_cast<std::int64_t>(scan.Magnitude);
    else
        value = scan.Overflow || scan.Magnitude > 0x7FFFFFFFull ? INT32_MAX : static_cast<std::int64_t>(scan.Magnitude);
    if (!Accepted(text, start, scan, value == 0))
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace tavlik
