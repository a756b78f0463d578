/*
 * Plays a serial line by time stamps. Write hands each byte to the peer with the moment it is
 * complete, and the reads take what the peer has scheduled, sleeping on the clock until it is due.
 * The device keeps no input buffer: bytes wait in the peer until a read pops them. Both reads and
 * Write first ask Latched, so a line error can block them until ClearError, and a failed call
 * leaves its code in lastError_.
 */
#include "line/MemorySerialDevice.h"

#include "line/CharacterTime.h"

#include <algorithm>
#include <cerrno>

namespace tavlik {

// The handle is bits 4 to 23 of the object's address, 0x12345670 giving 0x34567, so two devices
// may show the same one.
MemorySerialDevice::MemorySerialDevice(LinkPeer& peer, Clock& clock, bool paceWrites)
    : peer_(peer), clock_(clock), paceWrites_(paceWrites), handle_((reinterpret_cast<std::uintptr_t>(this) >> 4) & 0xfffff)
{
    // What a freshly opened driver reports before it is configured.
    config_.BaudRate = 9600;
    config_.ByteSize = 8;
    config_.Parity = SerialConfig::NoParity;
    config_.StopBits = SerialConfig::OneStopBit;
}

// peer must not be null, as it is dereferenced here. Moving the pointer afterwards leaves the
// object in place, so peer_ stays valid.
MemorySerialDevice::MemorySerialDevice(std::unique_ptr<LinkPeer> peer, Clock& clock, bool paceWrites)
    : MemorySerialDevice(*peer, clock, paceWrites)
{
    ownedPeer_ = std::move(peer);
}

bool MemorySerialDevice::Fail(int code)
{
    lastError_ = code;
    return false;
}

bool MemorySerialDevice::Latched()
{
    // A line error is consumed by the first transfer after it and judged by the configuration in
    // force then; unless both flags are set it is dropped.
    if (lineError_) {
        lineError_ = false;
        if (config_.ParityCheck && config_.AbortOnError)
            latched_ = true;
    }
    return latched_;
}

bool MemorySerialDevice::GetConfig(SerialConfig& config)
{
    if (faults_.FailGetConfig)
        return Fail(faults_.ErrorCode);
    config = config_;
    return true;
}

bool MemorySerialDevice::SetConfig(const SerialConfig& config)
{
    if (faults_.FailSetConfig)
        return Fail(faults_.ErrorCode);
    // One and a half stop bits go with 5 data bits only (IsAcceptedLineConfig).
    if (config.ByteSize == 8 && config.StopBits == SerialConfig::OnePointFiveStopBits)
        return Fail(EINVAL);
    if (config.BaudRate <= 0)
        return Fail(EINVAL);
    // Reached only when every check has passed, so a refused configuration leaves the old one in
    // force and the peer untold.
    config_ = config;
    peer_.Configure(config_.BaudRate, config_.Parity, config_.StopBits);
    return true;
}

bool MemorySerialDevice::SetTimeouts(const SerialTimeouts& timeouts)
{
    if (faults_.FailSetTimeouts)
        return Fail(faults_.ErrorCode);
    timeouts_ = timeouts;
    return true;
}

bool MemorySerialDevice::SetEventMask()
{
    if (faults_.FailSetEventMask)
        return Fail(faults_.ErrorCode);
    return true;
}

// On false, byte may already hold a later byte that Peek showed and that stays with the peer; use
// it only on true.
bool MemorySerialDevice::TakeBy(std::int64_t deadline, std::uint8_t& byte)
{
    std::int64_t arrival = 0;
    if (peer_.Peek(byte, arrival) && arrival <= deadline) {
        clock_.SleepUntil(arrival);
        peer_.Pop();
        return true;
    }
    clock_.SleepUntil(deadline);
    // The peer may have scheduled a byte that arrives exactly now.
    if (peer_.Peek(byte, arrival) && arrival <= clock_.NowMicros()) {
        peer_.Pop();
        return true;
    }
    return false;
}

bool MemorySerialDevice::Read(std::uint8_t* buffer, std::size_t count, std::size_t& received)
{
    received = 0;
    if (Latched())
        return Fail(EIO);
    if (count == 0)
        return true;
    const std::int64_t start = clock_.NowMicros();
    // Widened before multiplying so that 32 bits cannot wrap. Multiplier 2, count 10 and constant
    // 50 give 70 ms, or 70000 microseconds.
    const std::int64_t total =
        (std::int64_t(timeouts_.ReadTotalTimeoutMultiplier) * std::int64_t(count) +
         timeouts_.ReadTotalTimeoutConstant) * 1000;
    const std::int64_t interval = std::int64_t(timeouts_.ReadIntervalTimeout) * 1000;
    const std::int64_t totalDeadline = start + total;
    std::int64_t lastArrival = 0;
    while (received < count) {
        std::int64_t deadline = totalDeadline;
        // The gap limit starts with the first byte and never extends the total: with a 5 ms
        // interval, a byte at 10000 moves the deadline to 15000 at the latest.
        if (received > 0 && interval > 0)
            deadline = std::min(deadline, lastArrival + interval);
        std::uint8_t byte = 0;
        if (!TakeBy(deadline, byte))
            break;
        buffer[received++] = byte;
        lastArrival = clock_.NowMicros();
    }
    return true;
}

bool MemorySerialDevice::ReadWithin(std::uint8_t* buffer, std::size_t count, std::int64_t timeoutMicros,
                                    std::size_t& received)
{
    received = 0;
    if (Latched())
        return Fail(EIO);
    if (count == 0)
        return true;
    std::uint8_t byte = 0;
    if (!TakeBy(clock_.NowMicros() + timeoutMicros, byte))
        return true;
    buffer[received++] = byte;
    std::int64_t arrival = 0;
    // Takes only bytes already due and never sleeps, so timeoutMicros covers the first byte alone.
    while (received < count && peer_.Peek(byte, arrival) && arrival <= clock_.NowMicros()) {
        peer_.Pop();
        buffer[received++] = byte;
    }
    return true;
}

bool MemorySerialDevice::Write(const std::uint8_t* data, std::size_t count, std::size_t& sent)
{
    sent = 0;
    if (Latched())
        return Fail(EIO);
    if (faults_.FailWrite)
        return Fail(faults_.ErrorCode);
    const LineFrame frame{config_.BaudRate, config_.Parity, config_.StopBits};
    // A write that comes while earlier bytes still occupy the line is timed from their end.
    const std::int64_t start = std::max(clock_.NowMicros(), lineFreeAt_);
    std::int64_t t = start;
    for (std::size_t i = 0; i < count; ++i) {
        // Byte i is whole once i + 1 characters have gone at the line rate.
        if (paceWrites_)
            t = start + TransferMicros(std::int64_t(i) + 1, frame);
        peer_.Receive(data[i], t);
        ++sent;
    }
    lineFreeAt_ = t;
    // Return once the bytes are on the line, so that a reply's time-out starts after
    // the request has gone out.
    clock_.SleepUntil(t);
    return true;
}

bool MemorySerialDevice::ClearError()
{
    lineError_ = false;
    latched_ = false;
    return true;
}

bool MemorySerialDevice::SetModemLines(unsigned lines, bool active)
{
    const std::int64_t now = clock_.NowMicros();
    modemLineChanges_.push_back({now, lines, active});
    // Lines not named keep their bits: with both active (3), releasing kModemRts (2) leaves 1. The
    // peer gets the whole resulting state.
    activeLines_ = active ? (activeLines_ | lines) : (activeLines_ & ~lines);
    peer_.ModemLinesChanged(activeLines_, now);
    return true;
}

} // namespace tavlik
