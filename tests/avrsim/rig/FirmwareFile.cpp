/*
 * Copies a firmware image into the core's flash and reports its lowest address. LoadFlashFile
 * picks the reader by the file name's ending; both readers check the size against the part's flash
 * before they write, so a refused file leaves the flash as it was.
 */
#include "FirmwareFile.h"

#include "IntelHex.h"

extern "C" {
#include <sim_avr.h>
#include <sim_elf.h>
}

#include <algorithm>
#include <cstring>

namespace tavlik::avrsim {
namespace {

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The size test comes first because the subtraction would wrap for a text shorter than the
    // tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string TooLarge(const std::string& path, std::uint32_t flashSize)
{
    return path + ": its data do not fit the part's " + std::to_string(flashSize / 1024) + " KB of flash";
}

bool LoadElf(avr_t* avr, const std::string& path, std::uint32_t flashSize, std::uint32_t& lowest, std::string& error)
{
    elf_firmware_t firmware{};
    if (elf_read_firmware(path.c_str(), &firmware) != 0) {
        error = path + ": not a readable AVR ELF file";
        return false;
    }
    // An image based at 0x7800 with 0x800 bytes ends at 0x8000 and just fits a 32 KB part.
    if (firmware.flashbase + firmware.flashsize > flashSize) {
        error = TooLarge(path, flashSize);
        return false;
    }
    const std::uint32_t frequency = avr->frequency;
    avr_load_firmware(avr, &firmware);
    avr->frequency = frequency; // the rig's clock, not the one the ELF may name
    lowest = firmware.flashbase;
    return true;
}

bool LoadHex(avr_t* avr, const std::string& path, std::uint32_t flashSize, std::uint32_t& lowest, std::string& error)
{
    std::vector<HexRecord> records;
    if (!ReadIntelHex(path, records, error))
        return false;
    if (records.empty()) {
        error = path + ": holds no data";
        return false;
    }
    lowest = flashSize;
    for (const HexRecord& record : records) {
        if (record.Address + record.Data.size() > flashSize) {
            error = TooLarge(path, flashSize);
            return false;
        }
        // A record without data writes nothing, so its address must not count as the file's first.
        if (!record.Data.empty())
            lowest = std::min(lowest, record.Address);
    }
    for (const HexRecord& record : records)
        std::memcpy(avr->flash + record.Address, record.Data.data(), record.Data.size());
    return true;
}

} // namespace

bool LoadFlashFile(avr_t* avr, const std::string& path, std::uint32_t flashSize, std::uint32_t& lowest,
                   std::string& error)
{
    // The match is case-sensitive: a name ending in .ELF goes to the HEX reader.
    return EndsWith(path, ".elf") ? LoadElf(avr, path, flashSize, lowest, error)
                                  : LoadHex(avr, path, flashSize, lowest, error);
}

} // namespace tavlik::avrsim
