#pragma once
// Reading the settings dialog's number boxes: blanks and tabs around the number are
// allowed, the digits are read in base 10 with the standard library's saturation at
// the ends of the 32-bit range, and a result of 0 counts only when the text starts
// with '0' (so an empty box is refused).

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavlik {

// A leading '-' is refused.
std::optional<std::uint32_t> ReadUnsignedNumber(std::string_view text);
std::optional<std::int32_t> ReadSignedNumber(std::string_view text);

} // namespace tavlik
