#pragma once
// Names users type (parts, loaders, lock bits) are taken whatever their case.

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tavlik {

// a and b are the same letters, whatever their case.
inline bool SameLetters(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace tavlik
