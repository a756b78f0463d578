#pragma once
// What the virtual device remembers.
//
// The wire's letters and block sizes come from wire/ClassicWire.h, as the firmware's
// and the host's do. The checksum and the request lengths of BootloaderCommands are the
// device's own, written apart from the host's (protocol/, image/MemoryImages.h) on
// purpose: the virtual device is an independent check of the host, and a mistake
// shared by both sides would pass every test. Do not merge them into the host's code.

#include "parts/PartTable.h"
#include "wire/ClassicWire.h"

#include <array>
#include <cstdint>

namespace tavlik::emulator {

// The part the emulated loader sits on, for its signature and its chip's times.
inline constexpr const Part& kDevicePart = kATmega644;
constexpr int kDeviceFlashSize = 0x10000;
constexpr int kDeviceEepromSize = 0x800;
constexpr int kDevicePageSize = CLASSIC_PAGE_SIZE;
constexpr int kFirstBootPage = CLASSIC_FIRST_BOOT_PAGE; // pages 248..255 hold the bootloader and refuse writes

struct DeviceMemory {
    DeviceMemory()
    {
        Flash.fill(0xFF);
        Eeprom.fill(0xFF);
        PageBuffer.fill(0xFF);
    }
    std::array<std::uint8_t, kDeviceFlashSize> Flash;
    std::array<std::uint8_t, kDeviceEepromSize> Eeprom;
    std::array<std::uint8_t, kDevicePageSize> PageBuffer;
    // A good 'W' arms the buffer for one 'P'; any 'P' and a refused 'W' disarm it, so
    // that two bytes of noise never program a page. A reset leaves it disarmed.
    bool BufferArmed = false;
    // In the order 'B' sends them: fuse low, lock, fuse extended, fuse high.
    std::array<std::uint8_t, 4> FuseBytes{0xFF, 0xEF, 0xFD, 0xD8};
    // Boot version major.minor, program version major.minor.
    std::array<std::uint8_t, 4> Version{1, 2, 3, 4};
};

} // namespace tavlik::emulator
