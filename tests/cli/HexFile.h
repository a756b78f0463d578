#pragma once
// Intel HEX text for test inputs, written independently of the product's writer.

#include "support/VariedBytes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tavlik::test {

// Data records of up to 16 bytes from address, then the end-of-file record; "\n" line
// ends. Addresses stay below 64 KB, as the tool's files do.
inline std::string HexText(const std::vector<std::uint8_t>& data, int address = 0)
{
    std::string text;
    char line[64];
    for (std::size_t at = 0; at < data.size(); at += 16) {
        const std::size_t count = std::min<std::size_t>(16, data.size() - at);
        const int recordAddress = address + int(at);
        unsigned sum = unsigned(count) + unsigned(recordAddress >> 8) + unsigned(recordAddress & 0xFF);
        std::snprintf(line, sizeof line, ":%02X%04X00", unsigned(count), unsigned(recordAddress));
        text += line;
        for (std::size_t i = 0; i < count; ++i) {
            std::snprintf(line, sizeof line, "%02X", unsigned(data[at + i]));
            text += line;
            sum += data[at + i];
        }
        std::snprintf(line, sizeof line, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += line;
    }
    return text + ":00000001FF\n";
}

} // namespace tavlik::test
