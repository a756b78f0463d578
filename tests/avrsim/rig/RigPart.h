#pragma once
// The AVR parts the rig can run, with what their datasheets say about them and what
// simavr does not know: the signature, the self-programming and EEPROM write times,
// the sizes of the boot sections that the high fuse selects.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavlik::avrsim {

struct RigPart {
    std::string_view Name; // as --mcu and simavr name it
    std::uint32_t FlashSize;
    std::uint32_t PageSize;
    std::uint32_t SmallestBootWords; // BOOTSZ 11; each lower setting doubles it
    std::array<std::uint8_t, 3> Signature;
    // Datasheet maxima: page erase, page write and lock-bit write by SPM (tWD_FLASH),
    // and an EEPROM byte written by the CPU.
    std::uint32_t SpmMicros;
    std::uint32_t EepromWriteMicros;
    // USART0's RX pin: RXD0 is PD0, on the ATmega2560 PE0.
    char RxPort;
};

// Null for a part the rig does not know.
const RigPart* FindRigPart(std::string_view name);
// "atmega328p, atmega644, ..." for messages.
std::string RigPartNames();

// The boot section that the high fuse's BOOTSZ1:0 (bits 2:1) selects, in bytes.
std::uint32_t BootSectionBytes(const RigPart& part, std::uint8_t highFuse);
// The high fuse bits BOOTSZ1:0 for a boot section that starts at start, with BOOTRST
// programmed; nothing when no setting starts there.
bool BootSizeBitsFor(const RigPart& part, std::uint32_t start, std::uint8_t& bits);

} // namespace tavlik::avrsim
