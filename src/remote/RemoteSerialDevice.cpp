/*
 * Turns the calls of a serial port into requests and bytes on one Rfc2217Link, which the device
 * owns from Open to its end. Settings and modem lines pass through Ask, which sends them as a
 * batch, notes what the server refused or changed and learns the round trip. Reads drain the
 * link's input queue; writes hand bytes to the link and then wait out their time on the far line.
 * A lost connection stays lost: its error is copied to lastError_, and only input already queued
 * can still be read. A server without serial control still carries the bytes.
 */
#include "remote/RemoteSerialDevice.h"

#include "line/CharacterTime.h"
#include "line/ReadTimeouts.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace tavlik {
namespace {

// For a write without a time-out: the link then waits for room as long as the connection lives,
// and the sleep after it is bounded by the line time alone.
constexpr std::int64_t kNoDeadline = INT64_MAX;
// A server that takes the serial controls answers them at once; one that stays silent
// (ser2net over a pseudo-terminal drops the answer to a modem-line request it could not
// carry out) is given this many round trips, and at least kShortestModemWait.
constexpr std::int64_t kModemWaitRoundTrips = 10;
constexpr std::int64_t kShortestModemWait = 50'000;
// The longest wait for the answers to the line settings.
constexpr std::int64_t kLongestAnswerWait = 2'000'000;

unsigned FarParity(int parity)
{
    switch (parity) {
    case SerialConfig::OddParity: return kFarParityOdd;
    case SerialConfig::EvenParity: return kFarParityEven;
    default: return kFarParityNone;
    }
}

// Not a full inverse of FarParity: a far parity other than odd or even reads back here as none.
int LocalParity(unsigned parity)
{
    switch (parity) {
    case kFarParityOdd: return SerialConfig::OddParity;
    case kFarParityEven: return SerialConfig::EvenParity;
    default: return SerialConfig::NoParity;
    }
}

// RFC 2217 numbers stop bits 1 one, 2 two, 3 one and a half.
unsigned FarStopBits(int stopBits)
{
    switch (stopBits) {
    case SerialConfig::OnePointFiveStopBits: return 3;
    case SerialConfig::TwoStopBits: return 2;
    default: return 1;
    }
}

int LocalStopBits(unsigned stopBits)
{
    switch (stopBits) {
    case 3: return SerialConfig::OnePointFiveStopBits;
    case 2: return SerialConfig::TwoStopBits;
    default: return SerialConfig::OneStopBit;
    }
}

const char* SettingName(FarSetting setting)
{
    switch (setting) {
    case FarSetting::Baud: return "baud rate";
    case FarSetting::DataBits: return "data bits";
    case FarSetting::Parity: return "parity";
    case FarSetting::StopBits: return "stop bits";
    case FarSetting::FlowControl: return "flow control";
    case FarSetting::Dtr: return "DTR";
    case FarSetting::Rts: return "RTS";
    }
    return "setting";
}

// A rate the server could only come near is taken: a UART divides its clock.
bool Matches(const FarRequest& request)
{
    // A request that only asks has no wanted value, so whatever the server says fits.
    if (request.Wanted == kFarAsk)
        return true;
    // Within 2 percent counts as a match: for 115200, 112896 to 117504 pass, while 111111 is
    // noted. The products are 64-bit because a rate above some 42 million times 102 would not fit
    // 32 bits.
    if (request.Setting == FarSetting::Baud)
        return std::int64_t(request.Value) * 100 >= std::int64_t(request.Wanted) * 98 &&
               std::int64_t(request.Value) * 100 <= std::int64_t(request.Wanted) * 102;
    return request.Value == request.Wanted;
}

// Codes without a name here are shown as their number, so that a note still tells what the server
// answered.
std::string ValueText(FarSetting setting, unsigned value)
{
    const auto named = [value](unsigned a, const char* aName, unsigned b, const char* bName) {
        return value == a ? std::string(aName) : value == b ? std::string(bName) : std::to_string(value);
    };
    switch (setting) {
    case FarSetting::Parity:
        return value == kFarParityNone ? "none" : named(kFarParityOdd, "odd", kFarParityEven, "even");
    case FarSetting::StopBits: return value == 3 ? "1.5" : std::to_string(value);
    case FarSetting::FlowControl: return value == kFarFlowNone ? "none" : std::to_string(value);
    case FarSetting::Dtr:
    case FarSetting::Rts: return named(kFarLineOff, "off", kFarLineOn, "on");
    default: return std::to_string(value);
    }
}

std::string RequestText(const FarRequest& request)
{
    return std::string(SettingName(request.Setting)) + " " + ValueText(request.Setting, request.Wanted);
}

} // namespace

std::unique_ptr<RemoteSerialDevice> RemoteSerialDevice::Open(const std::string& portName, Clock& clock,
                                                             int& errorCode)
{
    errorCode = 0;
    std::string problem;
    const std::optional<RemotePortName> name = ParseRemotePortName(portName, problem);
    if (!name) {
        errorCode = EINVAL;
        return nullptr;
    }
    std::unique_ptr<Rfc2217Link> link = Rfc2217Link::Connect(*name, clock, errorCode);
    if (!link)
        return nullptr;
    // The constructor is private, which make_unique could not reach.
    return std::unique_ptr<RemoteSerialDevice>(new RemoteSerialDevice(std::move(link), *name, clock));
}

// The answer wait is the name's connect time-out, but 2 s at most. The handle is only a number
// made from the object's address, not a system handle: 0x12345670 gives 0x34567.
RemoteSerialDevice::RemoteSerialDevice(std::unique_ptr<Rfc2217Link> link, const RemotePortName& name,
                                       Clock& clock)
    : link_(std::move(link)), clock_(clock), where_(name.Host + ":" + std::to_string(unsigned(name.Port))),
      answerWaitMicros_(std::min(name.ConnectTimeoutMicros, kLongestAnswerWait)),
      handle_((reinterpret_cast<std::uintptr_t>(this) >> 4) & 0xfffff)
{
    // Until the server tells, what a freshly opened port has.
    config_.BaudRate = 9600;
    config_.ByteSize = 8;
    config_.Parity = SerialConfig::NoParity;
    config_.StopBits = SerialConfig::OneStopBit;
    // What the far port received before this connection is not for this session.
    link_->PurgeFarBuffers();
}

bool RemoteSerialDevice::Fail(int code)
{
    lastError_ = code;
    return false;
}

// Besides telling whether the connection is gone, this copies the link's error to lastError_; Ask
// and Write call it for that alone.
bool RemoteSerialDevice::Lost()
{
    if (link_->LostError() == 0)
        return false;
    lastError_ = link_->LostError();
    return true;
}

// A text is queued once in the device's life: noted_ keeps it after TakeNotes has emptied notes_,
// so repeated settings do not repeat their notes.
void RemoteSerialDevice::Note(const std::string& text)
{
    if (noted_.insert(text).second)
        notes_.push_back(text);
}

std::vector<std::string> RemoteSerialDevice::TakeNotes()
{
    std::vector<std::string> taken;
    taken.swap(notes_);
    return taken;
}

// False means only that the connection was lost. Silence and refusal still return true, so a
// caller that needs the outcome must look at Answered, Error and Value of each request.
bool RemoteSerialDevice::Ask(std::vector<FarRequest>& requests, std::int64_t deadlineMicros)
{
    // Nothing is sent and the requests stay unanswered, so callers do not wait out their deadline
    // again for a server known to be silent.
    if (controlRefused_)
        return true;
    if (!link_->Ask(requests, deadlineMicros)) {
        Lost();
        return false;
    }
    for (const FarRequest& request : requests) {
        if (!request.Answered) {
            Note(where_ + " did not answer " + RequestText(request));
            continue;
        }
        if (request.Error != 0) {
            Note(where_ + " refused " + RequestText(request) + " (library error " + std::to_string(request.Error) +
                 ")");
            continue;
        }
        // Kept for the whole connection, so one later batch without answers does not switch serial
        // control off. A refusal does not count as an answer here.
        anyAnswered_ = true;
        if (!Matches(request))
            Note(where_ + " set " + std::string(SettingName(request.Setting)) + " " +
                 ValueText(request.Setting, request.Value) + " when asked for " +
                 ValueText(request.Setting, request.Wanted));
        const std::int64_t trip = request.AnsweredMicros - request.SentMicros;
        // The shortest trip is kept, as longer ones include waiting at either end: 12, 4 and 9 ms
        // leave 4 ms.
        if (!roundTripKnown_ || trip < roundTripMicros_) {
            roundTripMicros_ = trip;
            roundTripKnown_ = true;
        }
    }
    if (!anyAnswered_) {
        // A plain Telnet or TCP server: the bytes still get through.
        controlRefused_ = true;
        Note(where_ + " takes no RFC 2217 serial control; the far port keeps its own settings");
    }
    return true;
}

bool RemoteSerialDevice::GetConfig(SerialConfig& config)
{
    if (Lost())
        return false;
    // The order matters: told and the lines below pick the answers by index 0 to 3.
    std::vector<FarRequest> asked = {{FarSetting::Baud}, {FarSetting::DataBits}, {FarSetting::Parity},
                                     {FarSetting::StopBits}};
    if (!Ask(asked, clock_.NowMicros() + answerWaitMicros_))
        return false;
    // What the server did not say keeps what a freshly opened port has.
    const auto told = [&asked](std::size_t i) { return asked[i].Answered && asked[i].Error == 0; };
    if (told(0))
        config_.BaudRate = int(asked[0].Value);
    if (told(1))
        config_.ByteSize = int(asked[1].Value);
    if (told(2))
        config_.Parity = LocalParity(asked[2].Value);
    if (told(3))
        config_.StopBits = LocalStopBits(asked[3].Value);
    config = config_;
    return true;
}

// Succeeds even when the server refuses a setting or stays silent; that ends up in the notes. Only
// an unacceptable config or a lost connection fails, and config_ then keeps its earlier values.
bool RemoteSerialDevice::SetConfig(const SerialConfig& config)
{
    if (!IsAcceptedLineConfig(config))
        return Fail(EINVAL);
    if (Lost())
        return false;
    std::vector<FarRequest> line = {{FarSetting::Baud, unsigned(config.BaudRate)},
                                    {FarSetting::DataBits, unsigned(config.ByteSize)},
                                    {FarSetting::Parity, FarParity(config.Parity)},
                                    {FarSetting::StopBits, FarStopBits(config.StopBits)},
                                    {FarSetting::FlowControl, kFarFlowNone}};
    if (!Ask(line, clock_.NowMicros() + answerWaitMicros_))
        return false;
    // Done once, with the flag set before the attempt, so that a later change of baud rate leaves
    // DTR and RTS as the caller has put them.
    if (!modemLinesSet_) {
        // DTR and RTS inactive from the open on; a refusal is only noted.
        modemLinesSet_ = true;
        // SetModemLines also fails on silence or refusal; Lost singles out the one failure that
        // ends the open.
        if (!SetModemLines(kModemDtr | kModemRts, false) && Lost())
            return false;
    }
    if (roundTripKnown_) {
        char text[64];
        std::snprintf(text, sizeof text, " round trip %.3f ms", double(roundTripMicros_) / 1000.0);
        Note(where_ + text);
    }
    // What was asked for, not what the server set: Write reckons its line time from these values.
    config_ = config;
    return true;
}

bool RemoteSerialDevice::SetModemLines(unsigned lines, bool active)
{
    if (Lost())
        return false;
    const unsigned value = active ? kFarLineOn : kFarLineOff;
    std::vector<FarRequest> asked;
    if ((lines & kModemDtr) != 0)
        asked.push_back({FarSetting::Dtr, value});
    if ((lines & kModemRts) != 0)
        asked.push_back({FarSetting::Rts, value});
    // A round trip of 4 ms would give 40 ms, so the 50 ms floor holds; 20 ms gives 200 ms. With no
    // trip learnt yet the product is 0 and the floor holds too.
    const std::int64_t wait = std::max(kShortestModemWait, kModemWaitRoundTrips * roundTripMicros_);
    if (!Ask(asked, clock_.NowMicros() + wait))
        return false;
    for (const FarRequest& request : asked) {
        if (!request.Answered)
            return Fail(ETIMEDOUT);
        // An answer naming the other state is a failure, although the request itself was answered.
        if (request.Error != 0 || request.Value != request.Wanted)
            return Fail(EIO);
    }
    return true;
}

// Kept on this side only; Read and Write apply them, and the server hears nothing of them.
bool RemoteSerialDevice::SetTimeouts(const SerialTimeouts& timeouts)
{
    timeouts_ = timeouts;
    return true;
}

void RemoteSerialDevice::PurgeFarBuffers()
{
    if (link_->LostError() == 0)
        link_->PurgeFarBuffers();
}

// Removes the bytes it copies, oldest first, and gives 0 on an empty queue. Room made here lets
// the link resume paused reading the next time its loop runs.
std::size_t RemoteSerialDevice::Take(std::uint8_t* buffer, std::size_t count)
{
    std::deque<std::uint8_t>& input = link_->Input();
    const std::size_t n = std::min(count, input.size());
    std::copy_n(input.begin(), n, buffer);
    input.erase(input.begin(), input.begin() + std::ptrdiff_t(n));
    return n;
}

bool RemoteSerialDevice::Read(std::uint8_t* buffer, std::size_t count, std::size_t& received)
{
    // What arrived before the connection was lost is still read.
    return ReadUnderTimeouts(
        timeouts_, clock_, buffer, count, received,
        [this](std::uint8_t* into, std::size_t most) { return Take(into, most); },
        [this](std::int64_t deadline, std::size_t& arrived) {
            if (Lost())
                return false;
            const std::size_t before = link_->Input().size();
            link_->AwaitInput(deadline);
            arrived = link_->Input().size() - before;
            // Bytes that came in together with the loss are reported first; the next wait then
            // returns false.
            return arrived > 0 || !Lost();
        });
}

// Running out of time is a success with received at 0; false means the connection was lost with
// nothing left to read.
bool RemoteSerialDevice::ReadWithin(std::uint8_t* buffer, std::size_t count, std::int64_t timeoutMicros,
                                    std::size_t& received)
{
    received = 0;
    if (count == 0)
        return true;
    const std::int64_t deadline = clock_.NowMicros() + std::max<std::int64_t>(timeoutMicros, 0);
    // The queue is tested before the loss, so bytes that arrived earlier are still handed over.
    while (link_->Input().empty()) {
        if (Lost())
            return false;
        if (clock_.NowMicros() >= deadline)
            return true;
        link_->AwaitInput(deadline);
    }
    // What else has already arrived.
    link_->AwaitInput(clock_.NowMicros());
    received = Take(buffer, count);
    return true;
}

// True does not mean that all went out: when the deadline passes with the connection's buffer
// full, sent is less than count.
bool RemoteSerialDevice::Write(const std::uint8_t* data, std::size_t count, std::size_t& sent)
{
    sent = 0;
    if (Lost())
        return false;
    // In milliseconds: multiplier 1 and constant 100 give 256 bytes 356 ms. A total of 0 means no
    // deadline.
    const std::int64_t totalMs = std::int64_t(timeouts_.WriteTotalTimeoutMultiplier) * std::int64_t(count) +
                                 timeouts_.WriteTotalTimeoutConstant;
    const std::int64_t deadline = totalMs > 0 ? clock_.NowMicros() + totalMs * 1000 : kNoDeadline;
    if (!link_->Send(data, count, deadline, sent)) {
        Lost();
        return false;
    }
    // Return once the bytes could have crossed the far line, as a local write returns
    // once they are on the line: a reply's time-out must not start earlier.
    lineFreeAt_ = std::max(clock_.NowMicros(), lineFreeAt_) +
                  TransferMicros(std::int64_t(sent), {config_.BaudRate, config_.Parity, config_.StopBits});
    // At 115200 baud and 10 bits a character, 256 bytes take about 22.2 ms. A deadline may end the
    // sleep sooner; lineFreeAt_ keeps the remainder, and the next write counts on from there
    // rather than from now.
    clock_.SleepUntil(std::min(lineFreeAt_, deadline));
    return true;
}

} // namespace tavlik
