#pragma once
// Helpers of the Intel HEX tests: reading a text through ReadHex, a scratch directory,
// whole-file reads and writes.

#include "image/IntelHex.h"
#include "support/RecordingWindow.h"
#include "support/TestFiles.h"
#include "support/VariedBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace tavlik::test {

inline void PrintTo(const ShownBox& box, std::ostream* out)
{
    *out << "{\"" << box.Text << "\", 0x" << std::hex << box.Flags << std::dec << "}";
}

inline constexpr int kUnwritten = -7; // out parameters before the call

struct ReadOutcome {
    int Result = 0;
    int ByteCount = kUnwritten;
    std::int64_t MaxAddress = kUnwritten;
    RecordingWindow Window;
};

// ":" + body + the checksum that makes the record's bytes sum to 0.
inline std::string Rec(const std::string& body)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < body.size(); i += 2)
        sum += static_cast<unsigned>(std::stoul(body.substr(i, 2), nullptr, 16));
    char checksum[3];
    std::snprintf(checksum, sizeof checksum, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return ":" + body + checksum;
}

// Runs ReadHex on the text, given as the bytes of a file.
inline ReadOutcome ReadHexText(const std::string& text, std::uint8_t* image, int size,
                               HexAddressRecords records = HexAddressRecords::Segment,
                               HexBeyondImage beyond = HexBeyondImage::Fail)
{
    ReadOutcome outcome;
    char empty = 0;
    std::FILE* stream = fmemopen(text.empty() ? &empty : const_cast<char*>(text.data()), text.size(), "r");
    if (stream == nullptr) {
        ADD_FAILURE() << "fmemopen failed";
        return outcome;
    }
    outcome.Result = ReadHex(stream, image, size, outcome.ByteCount, outcome.MaxAddress, outcome.Window, {}, records, beyond);
    std::fclose(stream);
    return outcome;
}

// The text WriteHex produces for the image.
inline std::string WriteHexText(const std::uint8_t* image, int length,
                                HexAddressRecords records = HexAddressRecords::Segment)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    EXPECT_NE(stream, nullptr);
    if (stream == nullptr)
        return {};
    EXPECT_EQ(WriteHex(stream, image, length, records), 1);
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

} // namespace tavlik::test
