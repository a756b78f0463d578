#pragma once
// STK500 version 2 as the Mega 2560's stock loader speaks it: every message, either
// way, is MESSAGE_START, a sequence number, the body's size (two bytes, high first),
// TOKEN, the body, and the XOR of all bytes before it. The answer echoes the sequence
// number and begins its body with the command and a status. The loader answers a
// message whose checksum is wrong with nothing at all.

#include "protocol/StkWire.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavlik {

namespace stk500v2 {
constexpr std::uint8_t kMessageStart = 0x1B;
constexpr std::uint8_t kToken = 0x0E;

constexpr std::uint8_t kSignOn = 0x01;
constexpr std::uint8_t kSetParameter = 0x02;
constexpr std::uint8_t kGetParameter = 0x03;
constexpr std::uint8_t kLoadAddress = 0x06;
constexpr std::uint8_t kEnterProgramming = 0x10;
constexpr std::uint8_t kLeaveProgramming = 0x11;
constexpr std::uint8_t kChipErase = 0x12;
constexpr std::uint8_t kProgramFlash = 0x13;
constexpr std::uint8_t kReadFlash = 0x14;
constexpr std::uint8_t kProgramEeprom = 0x15;
constexpr std::uint8_t kReadEeprom = 0x16;
constexpr std::uint8_t kProgramFuse = 0x17;
constexpr std::uint8_t kReadFuse = 0x18;
constexpr std::uint8_t kProgramLock = 0x19;
constexpr std::uint8_t kReadLock = 0x1A;
constexpr std::uint8_t kReadSignature = 0x1B;

constexpr std::uint8_t kStatusOk = 0x00;
constexpr std::uint8_t kStatusFailed = 0xC0;
constexpr std::uint8_t kAnswerChecksumError = 0xB0;

constexpr std::uint8_t kParameterSoftwareMajor = 0x91;
constexpr std::uint8_t kParameterSoftwareMinor = 0x92;

enum class Fuse { Low, High, Extended };
} // namespace stk500v2

class Stk500v2Link {
public:
    explicit Stk500v2Link(CRs232& port) : wire_(port) {}

    StkWire& Wire() { return wire_; }
    // The sequence number of the next message.
    std::uint8_t NextSequence() const { return sequence_; }

    // One message with body; answer gets the answer's body, which is for the same
    // command. loaderMicros: what the loader needs before it answers. False with
    // error naming the command and what was wrong; the next message then first waits
    // for a quiet line.
    bool ExchangeMessage(std::span<const std::uint8_t> body, std::int64_t loaderMicros,
                         std::vector<std::uint8_t>& answer, std::string& error);
    // The same, and the answer's status must be STATUS_CMD_OK.
    bool Command(std::span<const std::uint8_t> body, std::int64_t loaderMicros, std::vector<std::uint8_t>& answer,
                 std::string& error);

    // CMD_SIGN_ON once per attempt, each given attemptMicros, until the loader answers;
    // signature gets its name ("AVRISP_2" for the Mega's loader).
    bool Synchronise(int attempts, std::int64_t attemptMicros, std::string& signature, std::string& error);
    bool GetParameter(std::uint8_t parameter, std::uint8_t& value, std::string& error);
    bool EnterProgramming(std::string& error);
    bool LeaveProgramming(std::string& error);
    // The status of CMD_CHIP_ERASE_ISP, which a loader may answer as it likes.
    bool ChipErase(std::uint8_t& status, std::string& error);
    // Flash takes word addresses, EEPROM byte addresses; the loader moves on by itself
    // after every read and write. extended: a part with more than 128 KB of flash.
    bool LoadAddress(std::uint32_t address, bool extended, std::string& error);
    // One flash page from the address loaded; programMicros: its erase and write.
    bool ProgramFlash(std::span<const std::uint8_t> page, std::int64_t programMicros, std::string& error);
    bool ReadFlash(std::span<std::uint8_t> data, std::string& error);
    // writeMicros: the time of the whole block.
    bool ProgramEeprom(std::span<const std::uint8_t> data, std::int64_t writeMicros, std::string& error);
    bool ReadEeprom(std::span<std::uint8_t> data, std::string& error);
    bool ReadSignature(std::array<std::uint8_t, 3>& signature, std::string& error);
    bool ReadFuse(stk500v2::Fuse fuse, std::uint8_t& value, std::string& error);
    bool ReadLock(std::uint8_t& value, std::string& error);
    bool ProgramLock(std::uint8_t value, std::string& error);

private:
    bool ReadAnswer(std::uint8_t command, std::uint8_t sequence, std::size_t requestBytes, std::int64_t loaderMicros,
                    std::vector<std::uint8_t>& answer, std::string& error);
    // A command whose answer carries one byte between two statuses.
    bool ReadOneByte(std::span<const std::uint8_t> body, std::uint8_t& value, std::string& error);
    bool ReadBlock(std::uint8_t command, std::uint8_t readCommand, std::span<std::uint8_t> data, std::string& error);

    StkWire wire_;
    std::uint8_t sequence_ = 1;
    bool unsettled_ = false;
};

// The command's name as the protocol calls it, for the texts.
const char* StkV2Name(std::uint8_t command);

// The message as it goes on the line: frame, body and checksum.
std::vector<std::uint8_t> StkV2Message(std::uint8_t sequence, std::span<const std::uint8_t> body);

} // namespace tavlik
