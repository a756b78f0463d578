#pragma once
// The one shape of every bootloader command: drain, send the request (letter,
// parameter bytes, data block and its checksum), read any data block the device
// returns with its checksum, then the code byte and the status byte '+'. The first
// failing step gives the command's failure text, which goes to the caller and,
// as the command says, to PurgeInput. Each command only describes its bytes and texts.

#include "protocol/ClassicLink.h"
#include "protocol/ClassicTexts.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace tavlik {

struct Command {
    std::uint8_t Letter = 0; // sent first, and expected back as the code byte
    std::span<const std::uint8_t> Parameters;
    std::span<const std::uint8_t> DataOut; // sent after the parameters, then its checksum
    std::span<std::uint8_t> DataIn;        // filled byte by byte as the reply arrives
    CommandTexts Texts;
    // Reads of the code byte while it keeps timing out (a device that needs time).
    int CodeReads = 1;
    // A code byte by which the device refuses, ending the command with RefusalText.
    std::optional<std::uint8_t> RefusalCode;
    const char* RefusalText = "";
    // Whether PurgeInput shows the failure text in its report.
    bool PurgeWithText = false;
    // The whole reply (block, checksum, code, status) in one CRs232::ReadBlock;
    // a short reply fails with Texts.DataTimeout.
    bool ReplyInOneBlock = false;
    // Runs after the drain and before the request; false ends the command with the
    // text it set.
    std::function<bool(std::string& failure)> BeforeRequest;
};

// 1 on success; 0 after filling errorText (when given) and purging.
int RunCommand(ClassicLink& link, const Command& command, std::string* errorText);

// One request: byte by byte with standard timing, in one write with fast timing.
void SendRequest(ClassicLink& link, std::span<const std::uint8_t> request);

// pattern with its "%c(%d)" replaced by CharAndCode(byte); without one, pattern alone.
std::string WithByte(const char* pattern, std::uint8_t byte);

// Page and block numbers travel as their low byte.
inline std::uint8_t LowByte(int number) { return static_cast<std::uint8_t>(number & 0xFF); }

inline bool TimedOut(int reply) { return (reply & RX_TIMEOUT) != 0; }

// Now on the port's clock.
std::int64_t LinkNowMicros(CRs232& port);

} // namespace tavlik
