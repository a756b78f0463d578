/*
 * Speaks the host's side of STK500 version 2, where each command and each answer is a framed
 * message with a sequence number and an XOR checksum. The command methods build a body and pass it
 * to Command, which has ExchangeMessage frame and send it and ReadAnswer check the frame that
 * comes back, then tests the status. ChipErase skips that test and hands the status to its caller.
 * An exchange that fails leaves unsettled_ set, and the next one drains the line first. Flash and
 * EEPROM transfers carry no address, so LoadAddress has to come before them.
 */
#include "protocol/Stk500v2.h"

#include "protocol/ClassicLink.h"


namespace tavlik {
namespace {

using namespace stk500v2;

constexpr std::size_t kFrameBytes = 6; // start, sequence, two size bytes, token, checksum
// The largest answer a loader may send: a read of 256 bytes with its three bytes
// around, with room to spare. A longer one is taken for noise.
constexpr std::size_t kLongestAnswer = 1024;
// A code without a name here is shown in hex, so the text still tells what the loader sent.
std::string StatusName(std::uint8_t status)
{
    switch (status) {
    case 0x80:
        return "STATUS_CMD_TOUT";
    case 0x81:
        return "STATUS_RDY_BSY_TOUT";
    case 0x82:
        return "STATUS_SET_PARAM_MISSING";
    case kStatusFailed:
        return "STATUS_CMD_FAILED";
    case 0xC1:
        return "STATUS_CKSUM_ERROR";
    case 0xC9:
        return "STATUS_CMD_UNKNOWN";
    default:
        return "status " + HexByte(status);
    }
}

// XOR over a message with its own checksum included gives 0, which is how ReadAnswer tests an
// answer.
std::uint8_t Xor(std::span<const std::uint8_t> bytes)
{
    std::uint8_t sum = 0;
    for (const std::uint8_t b : bytes)
        sum ^= b;
    return sum;
}

} // namespace

const char* StkV2Name(std::uint8_t command)
{
    switch (command) {
    case kSignOn:
        return "CMD_SIGN_ON";
    case kSetParameter:
        return "CMD_SET_PARAMETER";
    case kGetParameter:
        return "CMD_GET_PARAMETER";
    case kLoadAddress:
        return "CMD_LOAD_ADDRESS";
    case kEnterProgramming:
        return "CMD_ENTER_PROGMODE_ISP";
    case kLeaveProgramming:
        return "CMD_LEAVE_PROGMODE_ISP";
    case kChipErase:
        return "CMD_CHIP_ERASE_ISP";
    case kProgramFlash:
        return "CMD_PROGRAM_FLASH_ISP";
    case kReadFlash:
        return "CMD_READ_FLASH_ISP";
    case kProgramEeprom:
        return "CMD_PROGRAM_EEPROM_ISP";
    case kReadEeprom:
        return "CMD_READ_EEPROM_ISP";
    case kProgramFuse:
        return "CMD_PROGRAM_FUSE_ISP";
    case kReadFuse:
        return "CMD_READ_FUSE_ISP";
    case kProgramLock:
        return "CMD_PROGRAM_LOCK_ISP";
    case kReadLock:
        return "CMD_READ_LOCK_ISP";
    case kReadSignature:
        return "CMD_READ_SIGNATURE_ISP";
    default:
        return "STK500 v2 command";
    }
}

// The size counts the body alone, high byte first: a 256-byte page behind its 10 command bytes
// makes 266, sent as 0x01 0x0A. Two bytes hold it, so a body may have at most 65535 bytes.
std::vector<std::uint8_t> StkV2Message(std::uint8_t sequence, std::span<const std::uint8_t> body)
{
    std::vector<std::uint8_t> message{kMessageStart, sequence, std::uint8_t(body.size() >> 8),
                                      std::uint8_t(body.size() & 0xFF), kToken};
    message.insert(message.end(), body.begin(), body.end());
    // The checksum covers everything before it, the start byte included, so it has to be added
    // last.
    message.push_back(Xor(message));
    return message;
}

// True means that a well-formed answer to this command came, whatever its status. The answer then
// has at least two bytes, the command and the status, and callers index those two without a check.
// The body must not be empty, since its first byte names the command.
bool Stk500v2Link::ExchangeMessage(std::span<const std::uint8_t> body, std::int64_t loaderMicros,
                                   std::vector<std::uint8_t>& answer, std::string& error)
{
    if (unsettled_)
        wire_.DiscardUntilQuiet(kStkSettleQuietMicros, kStkSettleBoundMicros);
    // The number moves on even when the exchange fails, so a late answer to an earlier message can
    // be told from this one's. It is one byte: 0 follows 255.
    const std::uint8_t sequence = sequence_++;
    const std::vector<std::uint8_t> message = StkV2Message(sequence, body);
    // Set ahead of the write, so that a failed write or a bad answer leaves it set for the next
    // exchange.
    unsettled_ = true;
    if (!wire_.Send(message)) {
        error = std::string("the port did not send ") + StkV2Name(body.front());
        return false;
    }
    if (!ReadAnswer(body.front(), sequence, message.size(), loaderMicros, answer, error))
        return false;
    unsettled_ = false;
    return true;
}

// Checks the frame from the outside in and hands over the body without its checksum. The caller's
// answer is left as it was on any failure.
bool Stk500v2Link::ReadAnswer(std::uint8_t command, std::uint8_t sequence, std::size_t requestBytes,
                              std::int64_t loaderMicros, std::vector<std::uint8_t>& answer, std::string& error)
{
    const std::string name = StkV2Name(command);
    // The deadline counts the shortest answer; a longer one extends it by its size.
    std::int64_t deadline = wire_.AnswerDeadline(requestBytes, kFrameBytes + 2, loaderMicros);
    // Start, sequence, two size bytes and token: the part of a frame whose length is fixed, read
    // first because it tells how much follows.
    std::uint8_t header[5];
    const std::size_t got = wire_.Receive(header, sizeof header, deadline);
    if (got == 0) {
        error = "no answer to " + name;
        return false;
    }
    // Tested before the length, so that a few stray bytes are reported as a wrong start and not as
    // an answer cut short. At least one byte is in by now; the others are looked at only once all
    // five are.
    if (header[0] != kMessageStart) {
        error = "the answer to " + name + " does not begin with MESSAGE_START (" + HexByte(header[0]) + ")";
        return false;
    }
    if (got < sizeof header) {
        error = "the answer to " + name + " stopped after " + std::to_string(got) + " bytes";
        return false;
    }
    if (header[4] != kToken) {
        error = "the answer to " + name + " has no TOKEN (" + HexByte(header[4]) + ")";
        return false;
    }
    // A different number marks the answer to another message, such as an earlier one that ran out
    // of time.
    if (header[1] != sequence) {
        error = "the answer to " + name + " has sequence number " + std::to_string(header[1]) + " instead of " +
                std::to_string(sequence);
        return false;
    }
    const std::size_t size = std::size_t(header[2]) << 8 | header[3];
    // Tested before the size is used, so that noise read as a size can neither ask for up to 65535
    // bytes nor stretch the deadline to match. The usual longest, 256 bytes read, has a body of
    // 259.
    if (size == 0 || size > kLongestAnswer) {
        error = "the answer to " + name + " has a body of " + std::to_string(size) + " bytes";
        return false;
    }
    deadline += wire_.TransferMicros(size);
    // One byte more than the body, for the checksum.
    std::vector<std::uint8_t> rest(size + 1);
    const std::size_t restGot = wire_.Receive(rest.data(), rest.size(), deadline);
    if (restGot < rest.size()) {
        error = "the answer to " + name + " stopped after " + std::to_string(sizeof header + restGot) + " of " +
                std::to_string(sizeof header + rest.size()) + " bytes";
        return false;
    }
    // The checksum is the last byte of rest, so the XOR of both parts is 0 when the frame is
    // whole.
    if ((Xor(header) ^ Xor(rest)) != 0) {
        error = "the answer to " + name + " has a wrong checksum";
        return false;
    }
    rest.pop_back();
    // This code stands in the place of the command, so it has to be tested before the comparison
    // below, which would report it as an answer to another command.
    if (rest[0] == kAnswerChecksumError) {
        error = "the loader found a wrong checksum in " + name;
        return false;
    }
    if (rest[0] != command) {
        error = "the answer to " + name + " is for command " + HexByte(rest[0]);
        return false;
    }
    // A body of the command alone passes the size test above, but callers read answer[1].
    if (rest.size() < 2) {
        error = "the answer to " + name + " has no status";
        return false;
    }
    answer = std::move(rest);
    return true;
}

// For commands where any status but OK is a failure. When the status is bad, answer still holds
// what the loader sent.
bool Stk500v2Link::Command(std::span<const std::uint8_t> body, std::int64_t loaderMicros,
                           std::vector<std::uint8_t>& answer, std::string& error)
{
    if (!ExchangeMessage(body, loaderMicros, answer, error))
        return false;
    if (answer[1] != kStatusOk) {
        error = std::string(StkV2Name(body.front())) + " failed (" + StatusName(answer[1]) + ")";
        return false;
    }
    return true;
}

// Signs on until an attempt brings a good answer, and gives back the text the loader signs on
// with. With no attempts left the error is one general text, in place of the last attempt's own.
bool Stk500v2Link::Synchronise(int attempts, std::int64_t attemptMicros, std::string& signature, std::string& error)
{
    const std::uint8_t body[] = {kSignOn};
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Whatever an application or an earlier attempt left on the line goes first.
        wire_.DiscardUntilQuiet(FastQuietMicros(wire_.Port()), kStkSettleBoundMicros);
        // The line was drained just above, so ExchangeMessage need not wait for quiet again.
        unsettled_ = false;
        const std::int64_t until = wire_.Now() + attemptMicros;
        std::vector<std::uint8_t> answer;
        // The answer is command, status, text length, text. The length byte is read only once it
        // is known to be there, and the text must be whole: a length of 8 needs 11 bytes. Anything
        // shorter counts as a failed attempt.
        if (Command(body, 0, answer, error) && answer.size() >= 3 && answer.size() >= 3 + std::size_t(answer[2])) {
            signature.assign(answer.begin() + 3, answer.begin() + 3 + answer[2]);
            return true;
        }
        // A wrong answer may come sooner than the attempt's time is up.
        if (const std::int64_t left = until - wire_.Now(); left > 0)
            wire_.DiscardUntilQuiet(left, left);
    }
    error = "no answer to CMD_SIGN_ON";
    return false;
}

bool Stk500v2Link::GetParameter(std::uint8_t parameter, std::uint8_t& value, std::string& error)
{
    const std::uint8_t body[] = {kGetParameter, parameter};
    std::vector<std::uint8_t> answer;
    if (!Command(body, 0, answer, error))
        return false;
    // Command, status, value: a loader may send an OK status and nothing after it.
    if (answer.size() < 3) {
        error = "the answer to CMD_GET_PARAMETER has no value";
        return false;
    }
    value = answer[2];
    return true;
}

bool Stk500v2Link::EnterProgramming(std::string& error)
{
    // The timing a programmer would use on an ATmega; the loaders take it as it is.
    const std::uint8_t body[] = {kEnterProgramming, 200, 100, 25, 32, 0, 0x53, 3, 0xAC, 0x53, 0x00, 0x00};
    std::vector<std::uint8_t> answer;
    return Command(body, 0, answer, error);
}

bool Stk500v2Link::LeaveProgramming(std::string& error)
{
    const std::uint8_t body[] = {kLeaveProgramming, 1, 1};
    std::vector<std::uint8_t> answer;
    return Command(body, 0, answer, error);
}

// True says only that the loader answered; whether it erased anything is in status, which the
// caller must look at. The loader is given 10 ms beyond the transfer time.
bool Stk500v2Link::ChipErase(std::uint8_t& status, std::string& error)
{
    const std::uint8_t body[] = {kChipErase, 9, 1, 0xAC, 0x80, 0x00, 0x00};
    std::vector<std::uint8_t> answer;
    if (!ExchangeMessage(body, 10'000, answer, error))
        return false;
    status = answer[1];
    return true;
}

// The address is sent as given, high byte first, and not halved as in version 1. The top bit is
// the extended flag, so bit 31 of the address is masked out and cannot set it: 0x00010000 with
// extended goes as 0x80 0x01 0x00 0x00.
bool Stk500v2Link::LoadAddress(std::uint32_t address, bool extended, std::string& error)
{
    const std::uint8_t body[] = {kLoadAddress, std::uint8_t(((address >> 24) & 0x7F) | (extended ? 0x80 : 0)),
                                 std::uint8_t(address >> 16), std::uint8_t(address >> 8), std::uint8_t(address)};
    std::vector<std::uint8_t> answer;
    return Command(body, 0, answer, error);
}

// The size bytes count the page only, not the 10 bytes in front of it. programMicros extends the
// wait for the answer by the time the loader needs to write the page.
bool Stk500v2Link::ProgramFlash(std::span<const std::uint8_t> page, std::int64_t programMicros, std::string& error)
{
    // Page mode, written once the page is in; the ISP bytes a programmer would use.
    std::vector<std::uint8_t> body{kProgramFlash, std::uint8_t(page.size() >> 8), std::uint8_t(page.size() & 0xFF),
                                   0xC1, 10, 0x40, 0x4C, 0x20, 0x00, 0x00};
    body.insert(body.end(), page.begin(), page.end());
    std::vector<std::uint8_t> answer;
    return Command(body, programMicros, answer, error);
}

// Laid out like ProgramFlash, with 10 bytes before the data, but with the EEPROM's instruction
// bytes.
bool Stk500v2Link::ProgramEeprom(std::span<const std::uint8_t> data, std::int64_t writeMicros, std::string& error)
{
    std::vector<std::uint8_t> body{kProgramEeprom, std::uint8_t(data.size() >> 8), std::uint8_t(data.size() & 0xFF),
                                   0xC1, 10, 0xC1, 0xC2, 0xA0, 0x00, 0x00};
    body.insert(body.end(), data.begin(), data.end());
    std::vector<std::uint8_t> answer;
    return Command(body, writeMicros, answer, error);
}

// Reads from the address loaded before. The answer is command, status, data and a second status,
// so 256 bytes of data make an answer of 259.
bool Stk500v2Link::ReadBlock(std::uint8_t command, std::uint8_t readCommand, std::span<std::uint8_t> data,
                             std::string& error)
{
    const std::uint8_t body[] = {command, std::uint8_t(data.size() >> 8), std::uint8_t(data.size() & 0xFF),
                                 readCommand};
    std::vector<std::uint8_t> answer;
    if (!Command(body, 0, answer, error))
        return false;
    // The size must match exactly, or the copy below could read past the answer or take the
    // closing status for data.
    if (answer.size() != data.size() + 3) {
        error = std::string("the answer to ") + StkV2Name(command) + " holds " + std::to_string(answer.size()) +
                " bytes instead of " + std::to_string(data.size() + 3);
        return false;
    }
    // Command has tested the status before the data; this one follows the data and tells whether
    // the read itself went well.
    if (answer.back() != kStatusOk) {
        error = std::string(StkV2Name(command)) + " failed (" + StatusName(answer.back()) + ")";
        return false;
    }
    std::copy_n(answer.begin() + 2, data.size(), data.begin());
    return true;
}

bool Stk500v2Link::ReadFlash(std::span<std::uint8_t> data, std::string& error)
{
    return ReadBlock(kReadFlash, 0x20, data, error);
}

bool Stk500v2Link::ReadEeprom(std::span<std::uint8_t> data, std::string& error)
{
    return ReadBlock(kReadEeprom, 0xA0, data, error);
}

// For the signature, fuse and lock reads, whose answers are command, status, value, status. Both
// statuses must be OK before value is set.
bool Stk500v2Link::ReadOneByte(std::span<const std::uint8_t> body, std::uint8_t& value, std::string& error)
{
    std::vector<std::uint8_t> answer;
    if (!Command(body, 0, answer, error))
        return false;
    if (answer.size() < 4) {
        error = std::string("the answer to ") + StkV2Name(body.front()) + " has no value";
        return false;
    }
    if (answer[3] != kStatusOk) {
        error = std::string(StkV2Name(body.front())) + " failed (" + StatusName(answer[3]) + ")";
        return false;
    }
    value = answer[2];
    return true;
}

// One exchange for each byte, with the index in the address byte of the instruction. If a later
// one fails, the earlier bytes of signature are already overwritten.
bool Stk500v2Link::ReadSignature(std::array<std::uint8_t, 3>& signature, std::string& error)
{
    for (std::uint8_t index = 0; index < 3; ++index) {
        const std::uint8_t body[] = {kReadSignature, 4, 0x30, 0x00, index, 0x00};
        if (!ReadOneByte(body, signature[index], error))
            return false;
    }
    return true;
}

bool Stk500v2Link::ReadFuse(Fuse fuse, std::uint8_t& value, std::string& error)
{
    // The two bytes together choose the fuse: Low is 0x50 0x00, High is 0x58 0x08, and any other
    // value of fuse gives 0x50 0x08, the extended fuse.
    const std::uint8_t first = fuse == Fuse::High ? 0x58 : 0x50;
    const std::uint8_t second = fuse == Fuse::Low ? 0x00 : 0x08;
    const std::uint8_t body[] = {kReadFuse, 4, first, second, 0x00, 0x00};
    return ReadOneByte(body, value, error);
}

// 0x58 0x00 reads the lock bits; with 0x08 as second byte it would read the high fuse, as in
// ReadFuse.
bool Stk500v2Link::ReadLock(std::uint8_t& value, std::string& error)
{
    const std::uint8_t body[] = {kReadLock, 4, 0x58, 0x00, 0x00, 0x00};
    return ReadOneByte(body, value, error);
}

// The value goes out unchanged as the last instruction byte. On an AVR a 0 programs a lock bit and
// only a chip erase brings it back to 1, so the caller must pass 1 for each bit it wants left
// alone.
bool Stk500v2Link::ProgramLock(std::uint8_t value, std::string& error)
{
    const std::uint8_t body[] = {kProgramLock, 0xAC, 0xE0, 0x00, value};
    std::vector<std::uint8_t> answer;
    return Command(body, 10'000, answer, error);
}

} // namespace tavlik
