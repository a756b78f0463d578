/*
 * Copies a firmware image into the simulated core's flash, with the reader chosen by the ending of
 * the file's name. Each reader holds the image against kFlashSize and reports a failure through
 * error and a false result. The HEX reader writes just the bytes its chunks hold, so flash loaded
 * before it keeps its contents elsewhere.
 */
#include "FirmwareFile.h"

#include "AvrRig.h"

extern "C" {
#include <sim_avr.h>
#include <sim_elf.h>
#include <sim_hex.h>
}

#include <cstring>

namespace tavlik::avrsim {
namespace {

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The size comes first: with a text shorter than the tail, the subtraction would wrap around.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool LoadElf(avr_t* avr, const std::string& path, std::string& error)
{
    elf_firmware_t firmware{};
    if (elf_read_firmware(path.c_str(), &firmware) != 0) {
        error = path + ": not a readable AVR ELF file";
        return false;
    }
    if (firmware.flashbase + firmware.flashsize > kFlashSize) {
        error = path + ": its code does not fit the ATmega644's 64 KB of flash";
        return false;
    }
    avr_load_firmware(avr, &firmware);
    return true;
}

bool LoadHex(avr_t* avr, const std::string& path, std::string& error)
{
    ihex_chunk_p chunks = nullptr;
    const int count = read_ihex_chunks(path.c_str(), &chunks);
    if (count < 0) {
        error = path + ": not a readable Intel HEX file";
        return false;
    }
    // Leaving the loop instead of returning lets one call free the chunks on both outcomes.
    bool fits = true;
    for (int i = 0; i < count; ++i) {
        if (chunks[i].baseaddr + chunks[i].size > kFlashSize) {
            fits = false;
            break;
        }
        std::memcpy(avr->flash + chunks[i].baseaddr, chunks[i].data, chunks[i].size);
    }
    free_ihex_chunks(chunks);
    if (!fits)
        error = path + ": its data do not fit the ATmega644's 64 KB of flash";
    return fits;
}

} // namespace

bool LoadFlashFile(avr_t* avr, const std::string& path, std::string& error)
{
    return EndsWith(path, ".elf") ? LoadElf(avr, path, error) : LoadHex(avr, path, error);
}

} // namespace tavlik::avrsim
