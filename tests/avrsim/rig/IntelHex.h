#pragma once
// Reads an Intel HEX file with every record kind an AVR file may hold: data, end of
// file, extended segment (02) and linear (04) addresses, and the start addresses (03,
// 05), which a loaded file does not need. simavr's own reader refuses type 03 and the
// data above 64 KB that the Mega's loader carries.

#include <cstdint>
#include <string>
#include <vector>

namespace tavlik::avrsim {

struct HexRecord {
    std::uint32_t Address;
    std::vector<std::uint8_t> Data;
};

// The data records with their full addresses, in file order; false and a reason
// (with the line number) for a file that is not well-formed.
bool ReadIntelHex(const std::string& path, std::vector<HexRecord>& records, std::string& error);

} // namespace tavlik::avrsim
