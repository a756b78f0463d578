#include "emulator/VirtualDevice.h"

#include "emulator/BootloaderCommands.h"
#include "emulator/ReplyFaults.h"
#include "line/CharacterTime.h"

#include <algorithm>
#include <span>

namespace tavlik::emulator {
namespace {

// The line's default: 9600 bits per second, even parity, two stop bits.
constexpr int kDefaultBaud = 9600;
constexpr int kDefaultParity = 2;
constexpr int kDefaultStopBits = 2;

} // namespace

VirtualDevice::VirtualDevice(DeviceMemory memory, bool paceReplies)
    : memory_(std::move(memory)),
      pacing_(paceReplies),
      frame_{kDefaultBaud, kDefaultParity, kDefaultStopBits},
      hostBaud_(kDefaultBaud)
{
}

std::unique_ptr<VirtualDevice> VirtualDevice::OurLoader()
{
    auto device = std::make_unique<VirtualDevice>();
    device->OfferLink2(true);
    return device;
}

void VirtualDevice::NoteTime(std::int64_t nowMicros)
{
    latestKnownMicros_ = std::max(latestKnownMicros_, nowMicros);
}

void VirtualDevice::Configure(int baudRate, int parity, int stopBits)
{
    if (baudRate > 0) {
        frame_ = {baudRate, parity, stopBits};
        hostBaud_ = baudRate;
    }
}

void VirtualDevice::Receive(std::uint8_t byte, std::int64_t atMicros)
{
    if (faults_.FlipReceivedByte != 0 && ++receivedCount_ == faults_.FlipReceivedByte)
        byte ^= 0x01;
    if (recordReceived_)
        received_.push_back(byte);
    NoteTime(atMicros);
    if (!request_.empty() && atMicros - lastReceivedMicros_ > kRequestGapMicros)
        request_.clear(); // the host gave up on that request
    lastReceivedMicros_ = atMicros;
    if (faults_.Silent) {
        request_.clear();
        return;
    }
    if (offersLink2_ && ReceiveLink2(byte, atMicros))
        return;
    if (request_.empty()) {
        const int length = RequestLength(byte);
        if (length < 0)
            return; // not a command: ignored
        requestSize_ = std::size_t(length) + 1;
    }
    request_.push_back(byte);
    if (request_.size() == requestSize_) {
        CompleteRequest(atMicros);
        request_.clear();
    }
}

void VirtualDevice::CompleteRequest(std::int64_t atMicros)
{
    const std::uint8_t letter = request_.front();
    const ClassicResult reply = Execute(letter, std::span(request_).subspan(1), memory_);
    started_ = started_ || reply.Started;
    link2_.NoteGoodRequest(atMicros);
    const Transmission line = ApplyFaults(letter, reply, faults_, replyBytesSeen_);
    // One thing at a time: a request that comes in while a reply is still going out is
    // handled once that reply is through.
    const std::int64_t begin = std::max(atMicros, lineFreeMicros_);
    Schedule(line.Bytes, begin + reply.ProcessingMicros + line.ExtraDelayMicros);
    if (reply.MemoryChanged && onChanged_)
        onChanged_();
}

bool VirtualDevice::ReceiveLink2(std::uint8_t byte, std::int64_t atMicros)
{
    const Link2Session::Outcome outcome =
        link2_.Receive(byte, atMicros, request_.empty(), hostBaud_, memory_, faults_);
    started_ = started_ || outcome.Started;
    for (const Link2Session::Output& output : outcome.Replies) {
        // The faults that concern any reply: lost, cut and stray bytes.
        ClassicResult asData;
        for (const std::uint8_t b : output.Bytes)
            asData.Bytes.push_back({b, ReplyRole::Data});
        Schedule(ApplyFaults(0, asData, faults_, replyBytesSeen_).Bytes, output.ReadyMicros);
        if (output.SwitchRateAfter)
            link2_.SwitchRate(lineFreeMicros_, hostBaud_);
    }
    if (outcome.MemoryChanged && onChanged_)
        onChanged_();
    return outcome.Taken;
}

void VirtualDevice::Schedule(const std::vector<std::uint8_t>& bytes, std::int64_t readyMicros)
{
    const std::int64_t start = std::max(readyMicros, lineFreeMicros_);
    const int rate = link2_.DeviceRate().value_or(0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::int64_t at = start + PacedTransferTime(std::int64_t(i) + 1);
        outgoing_.push_back({bytes[i], at, rate});
        lineFreeMicros_ = at;
    }
}

bool VirtualDevice::Peek(std::uint8_t& byte, std::int64_t& arrivalMicros)
{
    if (outgoing_.empty() && faults_.Babble) {
        // Generated one at a time, at the line rate even when replies are not paced,
        // so that a reader bounded by time still sees time pass. The stream keeps its
        // cadence while it runs; after a quiet spell it starts from the time now.
        const bool lineWasQuiet = latestKnownMicros_ - lineFreeMicros_ > CharacterTime();
        const std::int64_t at = (lineWasQuiet ? latestKnownMicros_ : lineFreeMicros_) + CharacterTime();
        outgoing_.push_back({nextBabble_, at});
        lineFreeMicros_ = at;
        nextBabble_ = std::uint8_t(nextBabble_ + 1);
    }
    // Sent at a rate the host's end does not run at: what arrives there is noise, which
    // a receiver with parity and framing checks drops.
    while (!outgoing_.empty() && outgoing_.front().Rate != 0 && !RatesMatch(outgoing_.front().Rate, hostBaud_))
        outgoing_.pop_front();
    if (outgoing_.empty())
        return false;
    byte = outgoing_.front().Byte;
    arrivalMicros = outgoing_.front().ArrivalMicros;
    return true;
}

void VirtualDevice::Pop()
{
    if (!outgoing_.empty())
        outgoing_.pop_front();
}

} // namespace tavlik::emulator
