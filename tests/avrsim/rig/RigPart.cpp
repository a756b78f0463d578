/*
 * Holds the constant table of parts the rig can simulate, and converts between a boot section's
 * size or start and the high fuse's size bits. A lookup by name returns a pointer into that table,
 * or null for a name it lacks.
 */
#include "RigPart.h"

namespace tavlik::avrsim {
namespace {

// Flash write 3.7-4.5 ms by SPM on all of them. EEPROM: 3.4 ms on the ATmega644,
// 3.3 ms (26,368 cycles of the 8 MHz RC oscillator) on the others.
constexpr RigPart kParts[] = {
    {"atmega328p", 0x8000, 128, 256, {0x1E, 0x95, 0x0F}, 4500, 3300, 'D'},
    {"atmega644", 0x10000, 256, 512, {0x1E, 0x96, 0x09}, 4500, 3400, 'D'},
    {"atmega644p", 0x10000, 256, 512, {0x1E, 0x96, 0x0A}, 4500, 3300, 'D'},
    {"atmega1284p", 0x20000, 256, 512, {0x1E, 0x97, 0x05}, 4500, 3300, 'D'},
    {"atmega2560", 0x40000, 256, 512, {0x1E, 0x98, 0x01}, 4500, 3300, 'E'},
};

} // namespace

const RigPart* FindRigPart(std::string_view name)
{
    for (const RigPart& part : kParts)
        if (part.Name == name)
            return &part;
    return nullptr;
}

std::string RigPartNames()
{
    std::string names;
    for (const RigPart& part : kParts)
        names += (names.empty() ? "" : ", ") + std::string(part.Name);
    return names;
}

std::uint32_t BootSectionBytes(const RigPart& part, std::uint8_t highFuse)
{
    const unsigned bootsz = (highFuse >> 1) & 3;
    // Each step down in bootsz doubles the section: with 512 as the smallest word count, 3 gives
    // 1024 bytes and 0 gives 8192.
    return 2 * part.SmallestBootWords << (3 - bootsz);
}

// Tries the four sizes for one that begins at start and ends with the flash. bits gets just the
// size field, already shifted into place, and is left alone on false. With 0x10000 bytes of flash
// and 512 words, 0xFC00 gives 6 and 0xE000 gives 0.
bool BootSizeBitsFor(const RigPart& part, std::uint32_t start, std::uint8_t& bits)
{
    for (unsigned bootsz = 0; bootsz < 4; ++bootsz) {
        const std::uint8_t candidate = std::uint8_t(bootsz << 1);
        if (part.FlashSize - BootSectionBytes(part, candidate) == start) {
            bits = candidate;
            return true;
        }
    }
    return false;
}

} // namespace tavlik::avrsim
