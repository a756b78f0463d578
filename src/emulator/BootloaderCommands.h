#pragma once
// The bootloader's command set: how long each request is and what the device does and
// answers once a request is complete. Pure functions on DeviceMemory; timing of the
// reply on the line and faults are added by VirtualDevice.

#include "emulator/DeviceMemory.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tavlik::emulator {

constexpr int kEepromBlockSize = CLASSIC_EEPROM_BLOCK_SIZE;
constexpr int kEepromBlockCount = kDeviceEepromSize / kEepromBlockSize; // 128

// Realistic times between the last request byte and the first reply byte.
constexpr std::int64_t kCommandMicros = 100;          // buffer, read, compare, fuses, ...
constexpr std::int64_t kFlashPageProgramMicros = 9000; // page erase and page write
constexpr std::int64_t kEepromByteMicros = kDevicePart.EepromByteMicros; // one EEPROM byte erase and write

// Two's complement of the 8-bit sum, so that data plus checksum add up to zero. The
// device's own, apart from the host's on purpose (see DeviceMemory.h).
std::uint8_t BlockChecksum(std::span<const std::uint8_t> data);

// Bytes that follow the command letter in a request; -1 when the byte is no command.
int RequestLength(std::uint8_t letter);

enum class ReplyRole { Data, Checksum, Code, Status };

struct ReplyByte {
    std::uint8_t Value;
    ReplyRole Role;
};

struct ClassicResult {
    std::vector<ReplyByte> Bytes;
    std::int64_t ProcessingMicros = kCommandMicros;
    bool MemoryChanged = false; // flash, EEPROM or lock byte now differ
    bool Started = false;       // the application was started
    bool Succeeded = true;      // status '+' (false for a refused request)
};

// Carries out one complete request: the letter and its RequestLength(letter) bytes.
// As the firmware does: 'P' programs only a buffer that a good 'W' just armed, EEPROM
// blocks past the 2 KB are refused ('O' still sends a whole block, erased), and 'S'
// refuses an erased application.
ClassicResult Execute(std::uint8_t letter, std::span<const std::uint8_t> parameters, DeviceMemory& memory);

} // namespace tavlik::emulator
