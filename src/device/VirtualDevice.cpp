#include "device/VirtualDevice.h"

#include "device/BootloaderCommands.h"
#include "device/ReplyFaults.h"
#include "line/CharacterTime.h"

#include <algorithm>
#include <span>

namespace tavlik::sim {
namespace {

// The line's default: 9600 bits per second, even parity, two stop bits.
constexpr int kDefaultBaud = 9600;
constexpr int kDefaultParity = 2;
constexpr int kDefaultStopBits = 2;

} // namespace

VirtualDevice::VirtualDevice(DeviceMemory memory, bool paceReplies)
    : memory_(std::move(memory)),
      pacing_(paceReplies),
      characterMicros_(CharacterMicros(kDefaultBaud, kDefaultParity, kDefaultStopBits))
{
}

void VirtualDevice::NoteTime(std::int64_t nowMicros)
{
    latestKnownMicros_ = std::max(latestKnownMicros_, nowMicros);
}

void VirtualDevice::Configure(int baudRate, int parity, int stopBits)
{
    const std::int64_t micros = CharacterMicros(baudRate, parity, stopBits);
    if (micros > 0)
        characterMicros_ = micros;
}

void VirtualDevice::Receive(std::uint8_t byte, std::int64_t atMicros)
{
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
    const Reply reply = Execute(letter, std::span(request_).subspan(1), memory_);
    started_ = started_ || reply.Started;
    const Transmission line = ApplyFaults(letter, reply, faults_, replyBytesSeen_);
    // One thing at a time: a request that comes in while a reply is still going out is
    // handled once that reply is through.
    const std::int64_t begin = std::max(atMicros, lineFreeMicros_);
    Schedule(line.Bytes, begin + reply.ProcessingMicros + line.ExtraDelayMicros);
    if (reply.MemoryChanged && onChanged_)
        onChanged_();
}

void VirtualDevice::Schedule(const std::vector<std::uint8_t>& bytes, std::int64_t readyMicros)
{
    const std::int64_t step = PacedCharacterTime();
    std::int64_t at = readyMicros;
    for (std::uint8_t b : bytes) {
        at += step;
        outgoing_.push_back({b, at});
        lineFreeMicros_ = at;
    }
}

bool VirtualDevice::Peek(std::uint8_t& byte, std::int64_t& arrivalMicros)
{
    if (outgoing_.empty() && faults_.Babble) {
        // Generated one at a time, at the line rate even when replies are not paced,
        // so that a reader bounded by time still sees time pass. The stream keeps its
        // cadence while it runs; after a quiet spell it starts from the time now.
        const bool lineWasQuiet = latestKnownMicros_ - lineFreeMicros_ > characterMicros_;
        const std::int64_t at = (lineWasQuiet ? latestKnownMicros_ : lineFreeMicros_) + characterMicros_;
        outgoing_.push_back({nextBabble_, at});
        lineFreeMicros_ = at;
        nextBabble_ = std::uint8_t(nextBabble_ + 1);
    }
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

} // namespace tavlik::sim
