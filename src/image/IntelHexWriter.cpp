/*
 * Turns a memory image into Intel HEX text and saves it: WriteHex formats the records into the
 * stream that SaveFileSafely opens, and SaveHexFile turns the outcome into 1 or 0, with a warning
 * box for failures.
 */
#include "image/IntelHex.h"

#include "host/BoxThenLog.h"
#include "image/SafeSave.h"

#include <string>

namespace tavlik {

// Each pass reads 16 whole bytes, so image must be readable up to length rounded up to 16;
// addresses take four digits, so length stays within 0x10000.
int WriteHex(std::FILE* stream, const std::uint8_t* image, int length)
{
    bool ok = std::fputs(":020000020000FC\n", stream) >= 0;
    for (int address = 0; ok && address < length; address += 16) {
        char line[64];
        int used = std::snprintf(line, sizeof line, ":10%04x00", static_cast<unsigned>(address));
        // Sums the count, address and data bytes modulo 256; the record ends in the negated sum.
        // Sixteen 0xFF bytes at 0x0100: 0x11 + 0xFF0 = 0x1001, kept as 0x01, written as ff.
        std::uint8_t checksum = static_cast<std::uint8_t>(0x10 + (address & 0xFF) + ((address >> 8) & 0xFF));
        for (int i = 0; i < 16; ++i) {
            const std::uint8_t byte = image[address + i];
            checksum = static_cast<std::uint8_t>(checksum + byte);
            used += std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used), "%02x", byte);
        }
        std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used), "%02x\n",
                      static_cast<unsigned>(static_cast<std::uint8_t>(-checksum)));
        ok = std::fputs(line, stream) >= 0;
    }
    ok = ok && std::fputs(":0400000300000000F9\n", stream) >= 0;
    ok = ok && std::fputs(":00000001FF\n", stream) >= 0;
    // A write error may only show when the buffer goes out.
    ok = ok && std::fflush(stream) == 0 && !std::ferror(stream);
    return ok ? 1 : 0;
}

int SaveHexFile(const std::string& path, const std::uint8_t* image, int length, WindowServices& ui)
{
    const SaveOutcome outcome = SaveFileSafely(
        path, [&](std::FILE* stream) { return WriteHex(stream, image, length) == 1; },
        [&] { return ui.ReplaceExistingFile(path); });
    // NameTaken gets no message, as the user has just refused the replacement.
    switch (outcome) {
    case SaveOutcome::Saved: return 1;
    case SaveOutcome::NameTaken: return 0;
    case SaveOutcome::OpenFailed: BoxThenLog(ui, "Error open " + path, MB_ICONWARNING); return 0;
    case SaveOutcome::WriteFailed: break;
    }
    BoxThenLog(ui, "Error write " + path, MB_ICONWARNING);
    return 0;
}

} // namespace tavlik
