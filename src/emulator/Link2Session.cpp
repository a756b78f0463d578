#include "emulator/Link2Session.h"

#include "emulator/Link2Checksums.h"

#include <algorithm>
#include <cstdlib>

namespace tavlik::emulator {
namespace {

// Two USARTs understand each other within about 2.5 % of each other's rate.
constexpr int kRateToleranceTenthsPercent = 25;

} // namespace

bool RatesMatch(int a, int b)
{
    return std::int64_t(std::abs(a - b)) * 1000 <= std::int64_t(kRateToleranceTenthsPercent) * std::max(a, b);
}

void Link2Session::Advance(std::int64_t atMicros)
{
    if (!rate_)
        return;
    if (!confirmed_ && atMicros - switchedMicros_ > kLink2ConfirmMicros) {
        rate_ = previousRate_;
        confirmed_ = true;
        lastGoodMicros_ = switchedMicros_ + kLink2ConfirmMicros;
    }
    if (confirmed_ && *rate_ != ownRate_ && atMicros - lastGoodMicros_ > kLink2IdleMicros)
        rate_ = ownRate_;
}

Link2Session::Outcome Link2Session::Receive(std::uint8_t byte, std::int64_t atMicros, bool classicIdle, int hostBaud,
                                            DeviceMemory& memory, const DeviceFaults& faults)
{
    Advance(atMicros);
    Outcome outcome;
    const std::int64_t quiet = atMicros - lastByteMicros_;
    // At a rate of its own the loader hears noise, with framing and parity errors,
    // unless the host runs at the same rate.
    if (rate_ && !RatesMatch(*rate_, hostBaud)) {
        if (inFrame_) {
            inFrame_ = false;
            discarding_ = true;
        }
        lastByteMicros_ = atMicros;
        outcome.Taken = true;
        return outcome;
    }
    lastByteMicros_ = atMicros;
    if (discarding_) {
        if (quiet < kLink2ResyncQuietMicros) {
            outcome.Taken = true;
            return outcome;
        }
        discarding_ = false;
    }
    if (inFrame_ && quiet > kLink2RequestGapMicros)
        inFrame_ = false; // dropped; the line has been quiet since, so no resync is due
    if (!inFrame_) {
        if (!classicIdle)
            return outcome;
        if (byte != kLink2RequestStart) {
            // At a rate not yet confirmed only frames count: the rest is noise.
            outcome.Taken = !confirmed_;
            return outcome;
        }
        inFrame_ = true;
        frame_.clear();
        outcome.Taken = true;
        return outcome;
    }
    outcome.Taken = true;
    frame_.push_back(byte);
    const std::size_t body = frame_.size() >= 2 ? std::size_t(frame_[0] | frame_[1] << 8) : 0;
    if (frame_.size() == 2 && (body < 1 || body > kLink2MaxRequestBody)) {
        inFrame_ = false;
        discarding_ = true;
        return outcome;
    }
    if (frame_.size() < 2 + body + 2)
        return outcome;
    inFrame_ = false;
    const std::uint16_t crc = std::uint16_t(frame_[2 + body] | frame_[3 + body] << 8);
    if (FrameCrc(std::span(frame_).first(2 + body)) != crc) {
        discarding_ = true;
        return outcome;
    }
    Outcome done = Complete(atMicros, memory, faults);
    done.Taken = true;
    return done;
}

Link2Session::Outcome Link2Session::Complete(std::int64_t atMicros, DeviceMemory& memory, const DeviceFaults& faults)
{
    confirmed_ = true;
    lastGoodMicros_ = atMicros;
    const std::size_t body = std::size_t(frame_[0] | frame_[1] << 8);
    const Link2Result result = ExecuteLink2(std::span(frame_).subspan(2, body), memory, faults.FailingPage);
    // Every reply waits for the page being programmed: replies keep the order of requests.
    const std::int64_t start = std::max(atMicros, programFreeMicros_);
    const std::int64_t ready = start + result.ProcessingMicros;
    if (result.Programs)
        programFreeMicros_ = ready;

    Outcome outcome;
    outcome.MemoryChanged = result.MemoryChanged;
    outcome.Started = result.Started;
    for (const std::vector<std::uint8_t>& frame : result.Frames)
        outcome.Replies.push_back({frame, ready, false});
    if (result.Rate && !outcome.Replies.empty()) {
        outcome.Replies.back().SwitchRateAfter = true;
        pendingRate_ = result.Rate;
        if (faults.RateSwitchUnanswered && !result.Rate->Own)
            pendingRate_->Ubrr = std::uint16_t(pendingRate_->Ubrr + 1); // a rate the host cannot meet
    }
    return outcome;
}

void Link2Session::SwitchRate(std::int64_t atMicros, int hostBaud)
{
    if (!pendingRate_)
        return;
    if (!rate_)
        ownRate_ = hostBaud; // the rate the board was found at
    previousRate_ = rate_.value_or(ownRate_);
    rate_ = pendingRate_->Own ? ownRate_ : RateOfSetting(pendingRate_->Ubrr, pendingRate_->DoubleSpeed);
    pendingRate_.reset();
    confirmed_ = false;
    switchedMicros_ = atMicros;
}

} // namespace tavlik::emulator
