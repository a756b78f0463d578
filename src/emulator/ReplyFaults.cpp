/*
 * Takes a copy of the reply through the faults in a fixed order: replaced answer, corrupted data,
 * wrong code, status or checksum, truncation, dropped bytes, then stray ones. The order matters:
 * CorruptData mends the checksum, so BadChecksum must come after it to have an effect.
 */
#include "emulator/ReplyFaults.h"

#include <algorithm>

namespace tavlik::emulator {
namespace {

// Flips one data byte of a checked block and mends the checksum, so that the block
// still looks whole.
void CorruptData(std::vector<ReplyByte>& bytes, int index)
{
    auto checksum = std::find_if(bytes.begin(), bytes.end(),
                                 [](const ReplyByte& b) { return b.Role == ReplyRole::Checksum; });
    if (checksum == bytes.end())
        return;
    std::vector<std::uint8_t> data;
    for (ReplyByte& b : bytes) {
        if (b.Role != ReplyRole::Data)
            continue;
        // The index counts data bytes only; one past the last changes nothing.
        if (int(data.size()) == index)
            b.Value ^= 0xFF;
        data.push_back(b.Value);
    }
    checksum->Value = BlockChecksum(data);
}

} // namespace

Transmission ApplyFaults(std::uint8_t letter, const ClassicResult& reply, const DeviceFaults& faults,
                         std::uint64_t& replyBytesSeen)
{
    std::vector<ReplyByte> bytes = reply.Bytes;
    if (letter == CLASSIC_COMPARE && faults.CompareMismatch)
        bytes = {{CLASSIC_COMPARE_DIFFERS, ReplyRole::Code}};
    if (faults.CorruptDataByte >= 0)
        CorruptData(bytes, faults.CorruptDataByte);
    for (ReplyByte& b : bytes) {
        if (b.Role == ReplyRole::Code && faults.WrongCodeByte != 0)
            b.Value = faults.WrongCodeByte;
        else if (b.Role == ReplyRole::Status && faults.WrongStatusByte != 0)
            b.Value = faults.WrongStatusByte;
        else if (b.Role == ReplyRole::Checksum && faults.BadChecksum)
            b.Value = std::uint8_t(b.Value + 1);
    }
    if (faults.TruncateReplyAfter >= 0 && std::size_t(faults.TruncateReplyAfter) < bytes.size())
        bytes.resize(std::size_t(faults.TruncateReplyAfter));

    Transmission out;
    for (const ReplyByte& b : bytes) {
        // Dropped bytes count too, but those cut off by truncation do not. With DropEveryNthByte
        // at 3, bytes 3, 6 and 9 are lost, even when they fall in different replies.
        ++replyBytesSeen;
        if (faults.DropEveryNthByte > 0 && replyBytesSeen % std::uint64_t(faults.DropEveryNthByte) == 0)
            continue;
        out.Bytes.push_back(b.Value);
    }
    // Added after the dropping, so stray bytes are neither counted nor lost; a negative number
    // adds none.
    out.Bytes.insert(out.Bytes.end(), std::size_t(std::max(0, faults.StrayBytesAfterReply)),
                     faults.StrayByte);
    if (letter == CLASSIC_WRITE_EEPROM && reply.Succeeded)
        out.ExtraDelayMicros = std::max<std::int64_t>(0, faults.ExtraEepromDelayMicros);
    return out;
}

} // namespace tavlik::emulator
