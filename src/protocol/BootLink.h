#pragma once
// The bootloader's command set over the serial port object. Every command drains the
// input, sends its request, reads its reply with the block checksum and the end of
// command (code byte, then '+'), and on the first failure fills the caller's error
// text and purges the input. Results: 1 success, 0 failure.

#include "serial/CRs232.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tavlik {

enum class LinkTiming {
    Standard, // drain until a 300 ms read times out; one byte per call
    Fast,     // drain until 20 character times of quiet (at least 2 ms); one write per request
};

constexpr int kPageSize = 256;
constexpr int kEepromBlockSize = 16;

// A line that never goes quiet would keep a drain or a purge reading for ever; both
// give up after this much continuous input.
constexpr std::int64_t kDrainBoundMicros = 2'000'000;
// PurgeInput keeps this many bytes for its report and counts the rest.
constexpr int kPurgeBufferSize = 512;

class BootLink {
public:
    // showReport shows PurgeInput's report (a warning box in the window).
    BootLink(CRs232& port, std::function<void(const std::string&)> showReport,
             LinkTiming timing = LinkTiming::Standard);

    CRs232& Port() { return port_; }
    LinkTiming Timing() const { return timing_; }
    void SetTiming(LinkTiming timing) { timing_ = timing; }

    void DrainInput();
    // text may be null: the report then has no text in its header.
    void PurgeInput(const char* text = nullptr);
    int ReadVersion(std::uint8_t version[4]);

    int WriteBuffer(const std::uint8_t data[kPageSize], std::string* errorText = nullptr);
    int ReadBuffer(std::uint8_t buffer[kPageSize], std::string* errorText = nullptr);
    int PageWrite(const std::uint8_t data[kPageSize], int page, std::string* errorText = nullptr);
    int ReadPage(std::uint8_t buffer[kPageSize], int page, std::string* errorText = nullptr);
    int Compare(int page, std::string* errorText = nullptr);

    int WriteEep(int block, const std::uint8_t data[kEepromBlockSize], std::string* errorText = nullptr);
    int ReadEep(int block, std::uint8_t buffer[kEepromBlockSize], std::string* errorText = nullptr);

    int ReadFuseBytes(std::uint8_t fuseBytes[4], std::string* errorText = nullptr);
    int WriteBlbBits(std::uint8_t lockByte, std::string* errorText = nullptr);
    int StartProgram(std::string* errorText = nullptr);

private:
    CRs232& port_;
    std::function<void(const std::string&)> showReport_;
    LinkTiming timing_;
};

// The byte that makes the 8-bit sum of data and checksum zero.
std::uint8_t BlockChecksum(const std::uint8_t* data, int count);

// "%c(%d)" with the byte twice; a zero byte prints as nothing before "(0)".
std::string CharAndCode(std::uint8_t byte);

} // namespace tavlik
