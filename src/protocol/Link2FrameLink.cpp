#include "protocol/Link2FrameLink.h"

#include "line/CharacterTime.h"
#include "protocol/CommandFrame.h"

#include <algorithm>

namespace tavlik::link2 {
namespace {

// A reply this many bytes short of whole is read as it comes; more, and the reader
// sleeps for the time they need on the line.
constexpr std::size_t kSleptReplyBytes = 8;

} // namespace

std::int64_t FrameLink::NowMicros()
{
    return LinkNowMicros(Port());
}

std::int64_t FrameLink::TransferMicros(std::int64_t count) const
{
    const SerialConfig& line = link_.Port().Dcb;
    return tavlik::TransferMicros(count, {line.BaudRate, line.Parity, line.StopBits});
}

void FrameLink::Send(Command command, std::span<const std::uint8_t> arguments)
{
    const std::vector<std::uint8_t> frame = RequestFrame(command, arguments);
    link_.NoteRequestSent();
    Port().PutBytes(frame.data(), int(frame.size()));
    requestsLeaveMicros_ = std::max(requestsLeaveMicros_, NowMicros()) + TransferMicros(std::int64_t(frame.size()));
}

Failure FrameLink::Receive(Command command, std::size_t maxData, std::int64_t loaderMicros, Reply& reply,
                           std::int64_t marginMicros)
{
    CRs232& port = Port();
    const std::int64_t roundTrip = port.RoundTripMicros();
    const std::int64_t deadline = std::max(requestsLeaveMicros_, NowMicros()) + loaderMicros +
                                  TransferMicros(std::int64_t(kHeaderSize + 2 + maxData + kCrcSize)) + roundTrip +
                                  marginMicros;
    ReplyReader reader(2 + maxData);
    std::uint8_t buffer[4096];
    for (;;) {
        while (next_ < pending_.size()) {
            const ReplyReader::Step step = reader.Feed(pending_[next_++]);
            if (step == ReplyReader::Step::Broken)
                return Failure::Broken;
            if (step == ReplyReader::Step::Whole) {
                reply = reader.Taken();
                if (reply.Command != std::uint8_t(command))
                    return Failure::Broken;
                lastAnswerMicros_ = NowMicros();
                return Failure::None;
            }
        }
        pending_.clear();
        next_ = 0;
        const std::int64_t now = NowMicros();
        if (now >= deadline)
            return Failure::NoReply;
        // Once the reply has begun, its header tells how much is still to come.
        const std::size_t missing = reader.Missing();
        if (reader.Begun() && missing > kSleptReplyBytes && port.Environment().Time)
            port.Environment().Time->SleepUntil(std::min(deadline, now + TransferMicros(std::int64_t(missing - 1))));
        const int n = port.ReadPending(buffer, int(sizeof buffer), deadline - NowMicros());
        if (n <= 0 && LineLost())
            return Failure::NoReply;
        pending_.assign(buffer, buffer + std::max(n, 0));
    }
}

Failure FrameLink::SendAndReceive(Command command, std::span<const std::uint8_t> arguments, std::size_t maxData,
                                  std::int64_t loaderMicros, Reply& reply, std::int64_t marginMicros)
{
    Send(command, arguments);
    return Receive(command, maxData, loaderMicros, reply, marginMicros);
}

void FrameLink::Resynchronise()
{
    pending_.clear();
    next_ = 0;
    if (Clock* clock = Port().Environment().Time)
        clock->SleepUntil(requestsLeaveMicros_ + kResyncQuietMicros);
    link_.DrainInput();
}

} // namespace tavlik::link2
