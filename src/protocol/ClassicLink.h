#pragma once
// The classic loader's command set, the twelve letters, over the serial port object.
// Every command drains the input, sends its request, reads its reply with the block
// checksum and the end of command (code byte, then '+'), and on the first failure
// fills the caller's error text and purges the input. Results: 1 success, 0 failure.

#include "protocol/LineClearing.h"
#include "rs232/CRs232.h"
#include "wire/ClassicWire.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tavlik {

enum class LinkTiming {
    Standard, // drain until a 300 ms read times out; one byte per call
    // One write per request; a reply awaited for its wire time and taken in one read.
    // The drain waits for 20 character times of quiet (at least 2 ms), except before a
    // command that follows one which ended with '+': the device has nothing left to
    // send then, so the drain takes only what has already arrived.
    Fast,
};

// The data blocks of the classic commands: a flash page and an EEPROM block.
constexpr int kPageSize = CLASSIC_PAGE_SIZE;
constexpr int kEepromBlockSize = CLASSIC_EEPROM_BLOCK_SIZE;

// How late the answer to a probe may begin with fast timing: a loaded host or a USB
// adapter's latency timer can hold a reply back for tens of milliseconds.
constexpr std::int64_t kLateAnswerMicros = 50'000;

class ClassicLink {
public:
    // showReport shows PurgeInput's report (a warning box in the window).
    ClassicLink(CRs232& port, std::function<void(const std::string&)> showReport,
             LinkTiming timing = LinkTiming::Standard);

    CRs232& Port() { return port_; }
    LinkTiming Timing() const { return timing_; }
    // Fast timing also asks the port for the driver's low-latency flag.
    void SetTiming(LinkTiming timing);

    // The drain that begins a job (and the window): it always waits for the line to be
    // quiet, in either timing.
    void DrainInput();
    // The drain that begins a command: with fast timing, on a line known to be settled,
    // it takes only what has arrived.
    void DrainBeforeCommand();
    // The drain that begins a job, with request sent at its start (an extension's
    // probe): waits as DrainInput waits and keeps what arrives. Until the next request
    // the line counts as just drained: the job's own drain and its first command's take
    // only what has come since. With fast timing the first wait lasts at least
    // kLateAnswerMicros and the request's way, so that a late answer is not left for
    // the first classic command to read: a job on a classic loader waits that much
    // longer, once. replyCharacters: the longest answer the request may have. On a port
    // with a server between (ser2net), which may hold an answer until it is whole, the
    // first wait also covers the request and that answer on the line.
    std::vector<std::uint8_t> DrainAfter(std::span<const std::uint8_t> request, int replyCharacters);
    // What the command shape tells the link about the line: a request went out (the
    // device may answer), or a command ended with its status '+' or failed.
    void NoteRequestSent()
    {
        settled_ = false;
        drained_ = false;
    }
    void NoteCommandEnded(bool succeeded) { settled_ = succeeded; }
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
    // Waits for a quiet line, adding what it takes to kept when given.
    void Drain(std::vector<std::uint8_t>* kept, std::int64_t firstWaitMicros = 0);
    // DrainAfter has just found the line quiet: true unless something has come since.
    bool JustDrained();

    // Nothing is in flight: the last command ended with '+', or a drain found the line
    // quiet, and nothing was sent since.
    bool settled_ = false;
    // DrainAfter found the line quiet and nothing was sent since.
    bool drained_ = false;
};

// The byte that makes the 8-bit sum of data and checksum zero.
std::uint8_t BlockChecksum(const std::uint8_t* data, int count);

// "%c(%d)" with the byte twice: as ReceivedCharacter shows it, then in decimal.
std::string CharAndCode(std::uint8_t byte);

} // namespace tavlik
