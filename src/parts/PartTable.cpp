#include "parts/PartTable.h"

#include <algorithm>
#include <cctype>

namespace tavlik {
namespace {

bool SameLetters(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

const Part* FindPart(std::string_view name)
{
    const auto* found = std::ranges::find_if(
        kParts, [name](const Part& part) { return SameLetters(name, part.Name) || SameLetters(name, part.Id); });
    return found == std::end(kParts) ? nullptr : found;
}

std::string PartNames()
{
    std::string names;
    for (const Part& part : kParts)
        names += (names.empty() ? "" : ", ") + std::string(part.Name);
    return names;
}

const Part* FindPartBySignature(const Signature& signature)
{
    const auto* found = std::ranges::find(kParts, signature, &Part::DeviceSignature);
    return found == std::end(kParts) ? nullptr : found;
}

} // namespace tavlik
