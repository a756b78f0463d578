#include "protocol/Link2Frame.h"

#include "protocol/Link2Crc.h"

#include <cstdlib>

namespace tavlik::link2 {

void AppendU16(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    bytes.push_back(std::uint8_t(value));
    bytes.push_back(std::uint8_t(value >> 8));
}

void AppendU32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    AppendU16(bytes, value & 0xFFFF);
    AppendU16(bytes, value >> 16);
}

std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint16_t(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return ReadU16(bytes, at) | std::uint32_t(ReadU16(bytes, at + 2)) << 16;
}

std::vector<std::uint8_t> RequestFrame(Command command, std::span<const std::uint8_t> arguments)
{
    std::vector<std::uint8_t> frame;
    frame.reserve(kHeaderSize + 1 + arguments.size() + kCrcSize);
    frame.push_back(kRequestStart);
    AppendU16(frame, std::uint32_t(1 + arguments.size()));
    frame.push_back(std::uint8_t(command));
    frame.insert(frame.end(), arguments.begin(), arguments.end());
    AppendU16(frame, Crc16(std::span(frame).subspan(1)));
    return frame;
}

ReplyReader::Step ReplyReader::Feed(std::uint8_t byte)
{
    if (!started_) {
        if (byte == kReplyStart)
            started_ = true;
        else
            ++skipped_;
        return Step::Incomplete;
    }
    frame_.push_back(byte);
    if (frame_.size() == 2) {
        bodySize_ = ReadU16(frame_, 0);
        // A reply has at least its command and status.
        if (bodySize_ < 2 || bodySize_ > maxBody_)
            return Step::Broken;
    }
    if (frame_.size() < 2 + bodySize_ + kCrcSize || bodySize_ == 0)
        return Step::Incomplete;
    const std::span<const std::uint8_t> covered = std::span(frame_).first(2 + bodySize_);
    if (Crc16(covered) != ReadU16(frame_, 2 + bodySize_))
        return Step::Broken;
    reply_.Command = frame_[2];
    reply_.State = Status(frame_[3]);
    reply_.Data.assign(frame_.begin() + 4, frame_.begin() + std::ptrdiff_t(2 + bodySize_));
    return Step::Whole;
}

std::size_t ReplyReader::Missing() const
{
    if (!started_)
        return kHeaderSize + 2 + kCrcSize;
    if (frame_.size() < 2)
        return 2 - frame_.size() + 2 + kCrcSize;
    const std::size_t whole = 2 + bodySize_ + kCrcSize;
    return frame_.size() < whole ? whole - frame_.size() : 1;
}

void ReplyReader::Reset()
{
    frame_.clear();
    bodySize_ = 0;
    started_ = false;
    skipped_ = 0;
}

std::optional<Identity> ParseIdentity(std::span<const std::uint8_t> data)
{
    if (data.size() < kIdentitySize)
        return std::nullopt;
    Identity id;
    id.Revision = data[0];
    id.LoaderVersion = {data[1], data[2]};
    id.ProgramVersion = {data[3], data[4]};
    id.Signature = {data[5], data[6], data[7]};
    id.FlashSize = ReadU32(data, 8);
    id.PageSize = ReadU16(data, 12);
    id.BootStart = ReadU32(data, 14);
    id.EepromSize = ReadU16(data, 18);
    id.ClockHz = ReadU32(data, 20);
    id.OwnUbrr = std::uint16_t(ReadU16(data, 24) & 0x0FFF);
    id.OwnDoubleSpeed = (ReadU16(data, 24) & LINK2_OWN_UBRR_DOUBLE_SPEED) != 0;
    id.WriteWindow = data[26];
    id.Abilities = ReadU16(data, 27);
    const bool pageOk = id.PageSize >= 2 && (id.PageSize & (id.PageSize - 1)) == 0;
    const bool sizesOk = pageOk && id.FlashSize % id.PageSize == 0 && id.BootStart % id.PageSize == 0 &&
                         id.BootStart > 0 && id.BootStart <= id.FlashSize;
    if (!sizesOk || id.WriteWindow == 0)
        return std::nullopt;
    return id;
}

std::optional<Identity> FindIdentity(std::span<const std::uint8_t> bytes)
{
    // Every start byte may begin the reply: noise before it may hold one too.
    for (std::size_t start = 0; start < bytes.size(); ++start) {
        if (bytes[start] != kReplyStart)
            continue;
        ReplyReader reader(2 + kIdentitySize);
        for (std::size_t i = start; i < bytes.size(); ++i) {
            const ReplyReader::Step step = reader.Feed(bytes[i]);
            if (step == ReplyReader::Step::Broken)
                break;
            if (step == ReplyReader::Step::Whole) {
                const Reply& reply = reader.Taken();
                if (reply.Command == std::uint8_t(Command::Identify) && reply.State == Status::Ok)
                    return ParseIdentity(reply.Data);
                break;
            }
        }
    }
    return std::nullopt;
}

bool MayContinueToIdentity(std::span<const std::uint8_t> bytes)
{
    for (std::size_t start = 0; start < bytes.size(); ++start) {
        if (bytes[start] != kReplyStart)
            continue;
        ReplyReader reader(2 + kIdentitySize);
        std::size_t i = start;
        for (; i < bytes.size(); ++i) {
            const ReplyReader::Step step = reader.Feed(bytes[i]);
            if (step == ReplyReader::Step::Broken || step == ReplyReader::Step::Whole)
                break;
        }
        if (i == bytes.size())
            return true;
    }
    return false;
}

int RateMade(std::uint32_t clockHz, std::uint16_t ubrr, bool doubleSpeed)
{
    const std::uint64_t samples = doubleSpeed ? 8 : 16;
    return int((clockHz + samples * (ubrr + 1u) / 2) / (samples * (ubrr + 1u)));
}

std::optional<RateSetting> RateFor(std::uint32_t clockHz, int baudRate)
{
    if (clockHz == 0 || baudRate <= 0)
        return std::nullopt;
    std::optional<RateSetting> best;
    for (const bool doubleSpeed : {false, true}) {
        const std::int64_t samples = doubleSpeed ? 8 : 16;
        const std::int64_t divider = (std::int64_t(clockHz) + samples * baudRate / 2) / (samples * baudRate) - 1;
        if (divider < 0 || divider > 4095)
            continue;
        const std::int64_t made = samples * (divider + 1) * baudRate; // clock that divider fits exactly
        const int error = int(std::llabs(std::int64_t(clockHz) - made) * 10000 / made);
        // Normal speed samples more often: double speed only where it comes closer.
        if (!best || error < best->ErrorBasisPoints)
            best = RateSetting{std::uint16_t(divider), doubleSpeed,
                               RateMade(clockHz, std::uint16_t(divider), doubleSpeed), error};
    }
    return best;
}

} // namespace tavlik::link2
