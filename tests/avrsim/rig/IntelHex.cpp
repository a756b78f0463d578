/*
 * Turns the text of an Intel HEX file into blocks of bytes with absolute addresses. ReadIntelHex
 * trims and decodes one line at a time; address records change the base that later data records
 * build on, so the order of lines matters. Reading stops at the end record or at the first bad
 * line, and then the blocks before it are already in records.
 */
#include "IntelHex.h"

#include <fstream>

namespace tavlik::avrsim {
namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool DecodeLine(const std::string& line, std::vector<std::uint8_t>& bytes)
{
    if (line.size() < 11 || line[0] != ':' || (line.size() - 1) % 2 != 0)
        return false;
    bytes.clear();
    unsigned sum = 0;
    for (std::size_t i = 1; i < line.size(); i += 2) {
        const int high = HexDigit(line[i]);
        const int low = HexDigit(line[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(std::uint8_t(high << 4 | low));
        sum += bytes.back();
    }
    // The checksum brings the sum to 0 modulo 256, and the count must match the length:
    // ":00000001FF" sums to 0x100 and has 0 + 5 bytes. The caller's indexing relies on this.
    return (sum & 0xFF) == 0 && bytes.size() == std::size_t(bytes[0]) + 5;
}

} // namespace

bool ReadIntelHex(const std::string& path, std::vector<HexRecord>& records, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    records.clear();
    std::uint32_t base = 0;
    std::vector<std::uint8_t> bytes;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty())
            continue;
        if (!DecodeLine(line, bytes)) {
            error = path + ":" + std::to_string(number) + ": not an Intel HEX record";
            return false;
        }
        const std::uint32_t offset = std::uint32_t(bytes[1]) << 8 | bytes[2];
        const std::uint8_t type = bytes[3];
        // With no data there is no bytes[5], and with one data byte it is the checksum.
        const std::uint32_t value = bytes[0] >= 2 ? std::uint32_t(bytes[4]) << 8 | bytes[5] : 0;
        switch (type) {
        case 0x00: {
            // The offset wraps within its 64 KB segment.
            HexRecord record{base + offset, {}};
            for (std::size_t i = 0; i < bytes[0]; ++i) {
                const std::uint32_t address = base + ((offset + i) & 0xFFFF);
                // With base 0x10000 and offset 0xFFFE, four bytes fall at 0x1FFFE, 0x1FFFF,
                // 0x10000 and 0x10001: the jump closes the first block and opens a second.
                if (address != record.Address + record.Data.size()) {
                    records.push_back(record);
                    record = {address, {}};
                }
                record.Data.push_back(bytes[4 + i]);
            }
            records.push_back(record);
            break;
        }
        case 0x01: return true;
        // A value of 0x1000 gives base 0x10000 here; type 04 reaches the same base with 1.
        case 0x02: base = value << 4; break;
        case 0x04: base = value << 16; break;
        case 0x03:
        case 0x05: break;
        default:
            error = path + ":" + std::to_string(number) + ": unknown record type " + std::to_string(type);
            return false;
        }
    }
    return true;
}

} // namespace tavlik::avrsim
