#pragma once
// What an emulated Arduino board remembers: its flash with the boot loader at the top,
// its EEPROM, fuse and lock bytes. Sizes are the board's own, written apart from the
// host's part table on purpose (see DeviceMemory.h).

#include <cstdint>
#include <vector>

namespace tavlik::emulator {

struct BoardMemory {
    std::vector<std::uint8_t> Flash;
    std::vector<std::uint8_t> Eeprom;
    std::uint8_t FuseLow = 0xFF;
    std::uint8_t FuseHigh = 0xFF;
    std::uint8_t FuseExtended = 0xFF;
    std::uint8_t Lock = 0xFF;
};

// Erased flash and EEPROM, and the loader's own bytes at loaderStart: a recognisable
// pattern that a read-back of the whole flash shows and that nothing may overwrite.
inline BoardMemory ErasedBoard(std::size_t flashSize, std::size_t loaderStart, std::size_t eepromSize)
{
    BoardMemory memory;
    memory.Flash.assign(flashSize, 0xFF);
    for (std::size_t a = loaderStart; a < flashSize; ++a)
        memory.Flash[a] = static_cast<std::uint8_t>(a * 7 + 3);
    memory.Eeprom.assign(eepromSize, 0xFF);
    return memory;
}

} // namespace tavlik::emulator
