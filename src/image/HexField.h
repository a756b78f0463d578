#pragma once
// Conversion of one hexadecimal field of an Intel HEX line, with the rules of the C
// library's "%02x" and "%04x" input conversions.

namespace tavlik {

// Converts the field that starts at text, reading no further than limit (nor past a
// NUL): leading white space is skipped without counting towards width; then up to
// width characters: an optional sign, an optional "0x"/"0X" prefix and hexadecimal
// digits of either case. The "0" of the prefix is itself a digit, so "0x" alone gives
// 0. A negative number is taken in two's complement. The result is cut to 4 × width
// bits (width is 2 or 4). Returns false, leaving value alone, when no digit was found (end of text,
// or a character that cannot start a number).
bool ScanHexField(const char* text, const char* limit, int width, unsigned& value);

} // namespace tavlik
