/*
 * Works out when bytes pass between host and loader, as times in microseconds, without ever
 * waiting itself. Take tells when the loader picks up a host byte; Send queues reply bytes with
 * their arrival times, for Peek and Pop to hand out in order. Arrival times given to Take must not
 * go backwards, since it forgets bytes already picked up by then.
 */
#include "emulator/LoaderUart.h"

#include <algorithm>
#include <cstdlib>

namespace tavlik::emulator {
namespace {

// Two characters in the receive buffer and one in the shift register.
constexpr std::size_t kReceiverHolds = 3;
// An asynchronous receiver samples mid-bit: beyond this the frames fall apart.
constexpr int kRateTolerancePercent = 4;

} // namespace

LoaderUart::LoaderUart(int loaderBaud)
    : frame_{loaderBaud, 0, 0}, loaderBaud_(loaderBaud)
{
}

void LoaderUart::SetHostLine(int baudRate, int parity, int /*stopBits*/)
{
    // A second stop bit only lengthens the pause between characters.
    const long long off = std::llabs(static_cast<long long>(baudRate) - loaderBaud_) * 100;
    // At 115,200 a difference of up to 4,608 still matches.
    hostMatches_ = parity == 0 && off <= static_cast<long long>(loaderBaud_) * kRateTolerancePercent;
}

std::optional<std::int64_t> LoaderUart::Take(std::int64_t arrivalMicros, std::int64_t readyMicros)
{
    if (!hostMatches_)
        return std::nullopt;
    while (!waitingTakenAt_.empty() && waitingTakenAt_.front() <= arrivalMicros)
        waitingTakenAt_.pop_front();
    if (waitingTakenAt_.size() >= kReceiverHolds)
        return std::nullopt; // overrun
    // Never earlier than the byte before it, which keeps the queue sorted, so clearing from the
    // front is enough.
    const std::int64_t takenAt = std::max({arrivalMicros, readyMicros,
                                           waitingTakenAt_.empty() ? arrivalMicros : waitingTakenAt_.back()});
    waitingTakenAt_.push_back(takenAt);
    return takenAt;
}

std::int64_t LoaderUart::Send(std::span<const std::uint8_t> bytes, std::int64_t readyMicros)
{
    const std::int64_t start = std::max(readyMicros, lineFreeMicros_);
    std::int64_t at = start;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Counted from start rather than from the previous byte, so rounding cannot add up over a
        // long reply.
        at = start + TransferMicros(std::int64_t(i) + 1, frame_);
        outgoing_.push_back({bytes[i], at});
    }
    lineFreeMicros_ = at;
    return at;
}

void LoaderUart::Reset(std::int64_t atMicros)
{
    waitingTakenAt_.clear();
    // Arrival times only rise along the queue, so trimming from the back finds every byte still
    // under way.
    while (!outgoing_.empty() && outgoing_.back().ArrivalMicros > atMicros)
        outgoing_.pop_back();
    lineFreeMicros_ = std::min(lineFreeMicros_, atMicros);
}

bool LoaderUart::Peek(std::uint8_t& byte, std::int64_t& arrivalMicros) const
{
    if (outgoing_.empty())
        return false;
    byte = outgoing_.front().Byte;
    arrivalMicros = outgoing_.front().ArrivalMicros;
    return true;
}

void LoaderUart::Pop()
{
    if (!outgoing_.empty())
        outgoing_.pop_front();
}

} // namespace tavlik::emulator
