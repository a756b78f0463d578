#include "protocol/Link2Identity.h"

#include "parts/PartTable.h"

#include <cstdio>

namespace tavlik::link2 {
namespace {

// An AVR signature begins with Atmel's code; its second byte is 0x90 plus the log2 of
// the flash in KB (0x95: 32 KB, 0x98: 256 KB).
constexpr std::uint8_t kAtmelCode = 0x1E;
constexpr std::uint8_t kFlashCodeBase = 0x90;

bool PowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

std::string Hex3(const Signature& signature)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X", signature[0], signature[1], signature[2]);
    return text;
}

std::string SignatureProblem(const Identity& id)
{
    const std::string signature = "signature " + Hex3(id.Signature);
    if (const Part* known = FindPartBySignature(id.Signature)) {
        if (std::uint32_t(known->FlashSize) == id.FlashSize && std::uint32_t(known->PageSize) == id.PageSize &&
            std::uint32_t(known->EepromSize) == id.EepromSize)
            return {};
        return signature + " is the " + known->Name + "'s, which has " + std::to_string(known->FlashSize) +
               " bytes of flash in " + std::to_string(known->PageSize) + "-byte pages and " +
               std::to_string(known->EepromSize) + " bytes of EEPROM";
    }
    const std::uint32_t flashKb = id.FlashSize / 1024;
    if (id.Signature[0] != kAtmelCode || id.FlashSize % 1024 != 0 || !PowerOfTwo(flashKb))
        return signature + " is no AVR's of " + std::to_string(id.FlashSize) + " bytes of flash";
    unsigned log2 = 0;
    while ((1u << log2) < flashKb)
        ++log2;
    if (id.Signature[1] != kFlashCodeBase + log2)
        return signature + " names another flash size than " + std::to_string(id.FlashSize) + " bytes";
    return {};
}

} // namespace

std::string IdentityProblem(const Identity& id)
{
    if (id.Revision == 0)
        return "protocol revision 0";
    if (!PowerOfTwo(id.PageSize) || id.PageSize < kMinPageSize || id.PageSize > kMaxPageSize)
        return "page size " + std::to_string(id.PageSize) + ", not a power of two from " +
               std::to_string(kMinPageSize) + " to " + std::to_string(kMaxPageSize);
    if (id.FlashSize == 0 || id.FlashSize > kMaxFlashSize)
        return "flash of " + std::to_string(id.FlashSize) + " bytes, not 1 to " + std::to_string(kMaxFlashSize);
    if (id.FlashSize % id.PageSize != 0)
        return "flash of " + std::to_string(id.FlashSize) + " bytes, not a whole number of " +
               std::to_string(id.PageSize) + "-byte pages";
    if (id.BootStart == 0 || id.BootStart >= id.FlashSize || id.BootStart % id.PageSize != 0) {
        char text[128];
        std::snprintf(text, sizeof text, "boot section at 0x%X, not on a page inside the %u bytes of flash",
                      unsigned(id.BootStart), unsigned(id.FlashSize));
        return text;
    }
    if (id.EepromSize > kMaxEepromSize)
        return "EEPROM of " + std::to_string(id.EepromSize) + " bytes, more than " + std::to_string(kMaxEepromSize);
    if (id.WriteWindow == 0)
        return "a write window of 0 pages";
    return SignatureProblem(id);
}

} // namespace tavlik::link2
