#pragma once
// Intel HEX reading and writing, as the tool reads and writes it.

#include "host/JobEvents.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace tavlik {

// Where ReadHex counts the data bytes it stores in each page: Pages[position /
// PageSize] goes up by one for every stored byte (a byte given twice counts twice).
// Pages must hold size / PageSize entries (rounded up); ReadHex clears them first.
struct HexPageMarks {
    int* Pages = nullptr;
    int PageSize = 1;
};

// Where a file went wrong: the box's text, and the log's, which is the same for all
// records but one.
struct HexFailure {
    const char* BoxText;
    const char* LogText;
};

// The records that set the base of the data records that follow: segment records
// (type 02, base = segment × 16, up to 1 MB), and linear ones (type 04, base = value ×
// 65,536), which come with start linear address records (type 05) instead of start
// segment address records (type 03).
enum class HexAddressRecords {
    Segment, // read: segment records alone, types 04 and 05 are unknown; written: segment
    Linear,  // read: linear records too; written: linear
};

// What the reader does with a data byte beyond the image: fail ("ReadHex:Error max num
// data"), or go on without storing it, so that the highest address says how far the
// file reaches and the caller can name the limit it passed.
enum class HexBeyondImage {
    Fail,
    Count, // counted as a data byte, its position as the highest address, not stored
};

// How a read ended: a failure, or the count of data bytes stored and the highest
// position stored.
struct HexReadOutcome {
    std::optional<HexFailure> Failure;
    int ByteCount = 0;
    std::int64_t MaxAddress = 0; // a linear address reaches beyond an int
    // For a failure: the file's line it met (from 1), and the text there ("" at the end
    // of the file).
    int FailedLine = 0;
    std::string FailedText;
};

// For a failure: "Line N: \"TEXT\"" (the start of a long line), or "Line N: the file
// ends before its end record :00000001FF". The line the reader adds after its text.
std::string HexFailurePlace(const HexReadOutcome& outcome);

// Reads a file opened in text mode into image (size bytes, first set to 0xFF), up to
// and including the end record ":00000001FF". Reports nothing.
HexReadOutcome ParseHex(std::FILE* stream, std::uint8_t* image, int size, const HexPageMarks& marks = {},
                        HexAddressRecords records = HexAddressRecords::Segment,
                        HexBeyondImage beyond = HexBeyondImage::Fail);

// ParseHex, then its outcome reported as a result: success as "Max Real Data Address
// = ...", a failure with its text. Writes byteCount and maxAddress only on success.
// Returns 1 on success, 0 on failure.
int ReadHex(std::FILE* stream, std::uint8_t* image, int size, int& byteCount, std::int64_t& maxAddress,
            JobEvents& events, const HexPageMarks& marks = {},
            HexAddressRecords records = HexAddressRecords::Segment, HexBeyondImage beyond = HexBeyondImage::Fail);

// Writes length bytes (a multiple of 16, at most 1 MB) as Intel HEX in 16-byte data
// records. Segment records: ":020000020000FC" first, a segment record at every 64 KB
// beyond, a start segment address 0000:0000 at the end, so that up to 64 KB the file
// is the one every version of the tool wrote. Linear records: the same with extended
// linear and start linear address records. Returns 1 when every write succeeded, 0
// when one failed.
int WriteHex(std::FILE* stream, const std::uint8_t* image, int length,
             HexAddressRecords records = HexAddressRecords::Segment);

// Writes the image as the file path, safely (image/SafeSave.h): it appears whole or not
// at all, and replaces an existing name only when events.ReplaceExistingFile agrees.
// On failure reports "Error open %s" with the path (no file can be made there), and
// "Reason: " with why on a line of its own, or
// "Error write %s: %s" with the path and the system's reason (a full disk), with the
// warning icon; a refused replacement the host reports.
// Returns 1 when the file was written completely.
int SaveHexFile(const std::string& path, const std::uint8_t* image, int length, JobEvents& events,
                HexAddressRecords records = HexAddressRecords::Segment);

// The filter of every Intel HEX file dialog.
inline constexpr const char* kHexFileFilter = "hex файлы (*.hex)|*.hex|Все файлы (*.*)|*.*||";

} // namespace tavlik
