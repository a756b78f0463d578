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
    int MaxAddress = kUnwritten;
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

// The text as the bytes of a file, open for reading: a file in a folder of its own (of
// ASCII names), which every system's C library opens; fmemopen is POSIX's alone.
class TextStream {
public:
    explicit TextStream(const std::string& text)
    {
        const std::string path = dir_ / "text";
        WriteWholeFile(path, text);
        stream_ = std::fopen(path.c_str(), "rb");
        if (stream_ == nullptr)
            ADD_FAILURE() << "cannot open " << path;
    }
    ~TextStream()
    {
        if (stream_ != nullptr)
            std::fclose(stream_);
    }
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;
    std::FILE* Get() const { return stream_; }

private:
    TempDir dir_;
    std::FILE* stream_ = nullptr;
};

// Runs ReadHex on the text, given as the bytes of a file.
inline ReadOutcome ReadHexText(const std::string& text, std::uint8_t* image, int size,
                               HexAddressRecords records = HexAddressRecords::Segment,
                               HexBeyondImage beyond = HexBeyondImage::Fail)
{
    ReadOutcome outcome;
    const TextStream stream(text);
    if (stream.Get() == nullptr)
        return outcome;
    outcome.Result =
        ReadHex(stream.Get(), image, size, outcome.ByteCount, outcome.MaxAddress, outcome.Window, {}, records, beyond);
    return outcome;
}

// The text WriteHex produces for the image.
inline std::string WriteHexText(const std::uint8_t* image, int length,
                                HexAddressRecords records = HexAddressRecords::Segment)
{
    TempDir dir;
    const std::string path = dir / "written.hex";
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    EXPECT_NE(stream, nullptr);
    if (stream == nullptr)
        return {};
    EXPECT_EQ(WriteHex(stream, image, length, records), 1);
    std::fclose(stream);
    return ReadWholeFile(path);
}

} // namespace tavlik::test
