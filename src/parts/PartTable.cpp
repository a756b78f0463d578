#include "parts/PartTable.h"

#include "parts/SameLetters.h"

#include <algorithm>
#include <cstdio>

namespace tavlik {

const Part* FindPart(std::string_view name)
{
    const auto* found = std::ranges::find_if(
        kParts, [name](const Part& part) { return SameLetters(name, part.Name) || SameLetters(name, part.Id); });
    return found == std::end(kParts) ? nullptr : found;
}

std::string SignatureText(const Signature& signature)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X", signature[0], signature[1], signature[2]);
    return text;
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
