#include "image/IntelHex.h"

#include "image/SafeSave.h"

#include <cstring>
#include <string>

namespace tavlik {

namespace {

// The record that puts the base at base (a multiple of 64 KB), in upper-case digits
// like every record but the data records.
std::string BaseRecord(int base, HexAddressRecords records)
{
    const bool linear = records == HexAddressRecords::Linear;
    const unsigned type = linear ? 0x04 : 0x02;
    const unsigned value = linear ? static_cast<unsigned>(base) >> 16 : static_cast<unsigned>(base) >> 4;
    const unsigned sum = 0x02 + type + (value >> 8) + (value & 0xFF);
    char record[32];
    std::snprintf(record, sizeof record, ":020000%02X%04X%02X\n", type, value, (0x100 - (sum & 0xFF)) & 0xFF);
    return record;
}

bool WriteDataRecord(std::FILE* stream, const std::uint8_t* bytes, unsigned address)
{
    char line[64];
    int used = std::snprintf(line, sizeof line, ":10%04x00", address);
    std::uint8_t checksum = static_cast<std::uint8_t>(0x10 + (address & 0xFF) + ((address >> 8) & 0xFF));
    for (int i = 0; i < 16; ++i) {
        checksum = static_cast<std::uint8_t>(checksum + bytes[i]);
        used += std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used), "%02x", bytes[i]);
    }
    std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used), "%02x\n",
                  static_cast<unsigned>(static_cast<std::uint8_t>(-checksum)));
    return std::fputs(line, stream) >= 0;
}

} // namespace

int WriteHex(std::FILE* stream, const std::uint8_t* image, int length, HexAddressRecords records)
{
    bool ok = std::fputs(BaseRecord(0, records).c_str(), stream) >= 0;
    for (int address = 0; ok && address < length; address += 16) {
        if (address != 0 && address % 0x10000 == 0)
            ok = std::fputs(BaseRecord(address, records).c_str(), stream) >= 0;
        ok = ok && WriteDataRecord(stream, image + address, static_cast<unsigned>(address) & 0xFFFF);
    }
    const char* start = records == HexAddressRecords::Linear ? ":0400000500000000F7\n" : ":0400000300000000F9\n";
    ok = ok && std::fputs(start, stream) >= 0;
    ok = ok && std::fputs(":00000001FF\n", stream) >= 0;
    // A write error may only show when the buffer goes out.
    ok = ok && std::fflush(stream) == 0 && !std::ferror(stream);
    return ok ? 1 : 0;
}

int SaveHexFile(const std::string& path, const std::uint8_t* image, int length, JobEvents& events,
                HexAddressRecords records)
{
    int error = 0;
    const SaveOutcome outcome = SaveFileSafely(
        path, [&](std::FILE* stream) { return WriteHex(stream, image, length, records) == 1; },
        [&] { return events.ReplaceExistingFile(path); }, &error);
    switch (outcome) {
    case SaveOutcome::Saved: return 1;
    case SaveOutcome::NameTaken: return 0;
    case SaveOutcome::OpenFailed: {
        // Why, on a line of its own after the text every version has shown.
        std::string reason = SavePathProblem(path);
        if (reason.empty())
            reason = std::strerror(error);
        JobResult result = TextResult(false, "Error open " + path, MB_ICONWARNING);
        result.BoxText += "\nReason: " + reason;
        result.LogLine += "Reason: " + reason + "\r\n";
        events.Result(result);
        return 0;
    }
    case SaveOutcome::WriteFailed: break;
    }
    // The file system's reason (a full disk, a quota) tells the user what to mend.
    events.Result(TextResult(false, "Error write " + path + ": " + std::strerror(error), MB_ICONWARNING));
    return 0;
}

} // namespace tavlik
