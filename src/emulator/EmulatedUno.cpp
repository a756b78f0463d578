#include "emulator/EmulatedUno.h"

#include <algorithm>

namespace tavlik::emulator {
namespace {

// optiboot's bytes: requests end with CRC_EOP, replies are framed by INSYNC and OK.
constexpr std::uint8_t kInSync = 0x14;
constexpr std::uint8_t kOk = 0x10;
constexpr std::uint8_t kEndOfRequest = 0x20;
constexpr std::uint8_t kGetParameter = 0x41;
constexpr std::uint8_t kSetDevice = 0x42;
constexpr std::uint8_t kSetDeviceExtended = 0x45;
constexpr std::uint8_t kLoadAddress = 0x55;
constexpr std::uint8_t kUniversal = 0x56;
constexpr std::uint8_t kProgramPage = 0x64;
constexpr std::uint8_t kReadPage = 0x74;
constexpr std::uint8_t kReadSignature = 0x75;
constexpr std::uint8_t kLeave = 'Q';

constexpr std::uint8_t kOptibootMajor = 4;
constexpr std::uint8_t kOptibootMinor = 4;
constexpr std::size_t kNoReadWhileWriteStart = 0x7000;
constexpr std::int64_t kShortWatchdogMicros = 16'000;

// A length byte of 0 means 256: the loader counts it down before it tests it.
std::size_t LengthOf(std::uint8_t low) { return low == 0 ? 256 : low; }

} // namespace

BoardMemory UnoAsShipped()
{
    BoardMemory memory = ErasedBoard(kUnoFlashSize, kUnoLoaderStart, kUnoEepromSize);
    memory.FuseLow = 0xFF;
    memory.FuseHigh = 0xDE;
    memory.FuseExtended = 0xFD;
    memory.Lock = 0xCF;
    return memory;
}

EmulatedUno::EmulatedUno(BoardMemory memory) : memory_(std::move(memory)), uart_(kUnoLoaderBaud) {}

void EmulatedUno::Configure(int baudRate, int parity, int stopBits) { uart_.SetHostLine(baudRate, parity, stopBits); }

void EmulatedUno::ModemLinesChanged(unsigned activeLines, std::int64_t atMicros)
{
    // The auto-reset circuit passes the edge that makes a line active.
    if ((activeLines & ~activeLines_) != 0)
        Reset(atMicros);
    activeLines_ = activeLines;
}

void EmulatedUno::Reset(std::int64_t atMicros)
{
    uart_.Reset(atMicros);
    running_ = true;
    hung_ = false;
    receiverOnAt_ = atMicros + kUnoStartupMicros;
    readyAt_ = receiverOnAt_ + kUnoLedFlashMicros;
    watchdogPeriod_ = kUnoWatchdogMicros;
    watchdogAt_ = readyAt_ + watchdogPeriod_;
    request_.clear();
    address_ = 0;
    eraseStartedAt_ = -1;
}

bool EmulatedUno::InLoader(std::int64_t atMicros) const { return running_ && atMicros < watchdogAt_; }

void EmulatedUno::Receive(std::uint8_t byte, std::int64_t atMicros)
{
    if (!running_ || atMicros < receiverOnAt_)
        return;
    const std::optional<std::int64_t> takenAt = uart_.Take(atMicros, readyAt_);
    if (!takenAt)
        return; // overrun, or garbage at a wrong rate
    if (*takenAt >= watchdogAt_) {
        running_ = false; // the watchdog started the application first
        return;
    }
    if (hung_)
        return; // waiting for the watchdog
    watchdogAt_ = *takenAt + watchdogPeriod_;
    readyAt_ = *takenAt;
    taken_.push_back(byte);
    request_.push_back(byte);
    // The page erase starts as soon as the header is in, while the data still come.
    if (request_.size() == 4 && request_[0] == kProgramPage && address_ < kNoReadWhileWriteStart)
        eraseStartedAt_ = *takenAt;
    if (request_.size() == RequestLength()) {
        Complete(*takenAt);
        request_.clear();
    }
}

std::size_t EmulatedUno::RequestLength() const
{
    switch (request_.front()) {
    case kGetParameter:
        return 3;
    case kSetDevice:
        return 22;
    case kSetDeviceExtended:
        return 7;
    case kLoadAddress:
        return 4;
    case kUniversal:
        return 6;
    case kReadPage:
        return 5;
    case kProgramPage:
        return request_.size() < 4 ? 4 : 4 + LengthOf(request_[2]) + 1;
    default:
        return 2;
    }
}

void EmulatedUno::Complete(std::int64_t atMicros)
{
    if (request_.back() != kEndOfRequest) {
        // The loader shortens its watchdog and waits for it.
        hung_ = true;
        watchdogAt_ = atMicros + kShortWatchdogMicros;
        return;
    }
    const std::uint8_t command = request_.front();
    switch (command) {
    case kGetParameter: {
        const std::uint8_t which = request_[1];
        Reply({kInSync, which == 0x81 ? kOptibootMajor : which == 0x82 ? kOptibootMinor : std::uint8_t(3), kOk},
              atMicros);
        return;
    }
    case kLoadAddress:
        address_ = static_cast<std::uint16_t>((request_[1] | request_[2] << 8) * 2);
        break;
    case kUniversal:
        Reply({kInSync, 0x00, kOk}, atMicros);
        return;
    case kProgramPage: {
        // The memory type is not looked at: every page goes to flash.
        const std::size_t length = LengthOf(request_[2]);
        std::copy_n(request_.begin() + 4, length, buffer_.begin());
        if (address_ >= kNoReadWhileWriteStart)
            eraseStartedAt_ = atMicros;
        uart_.Send(std::vector<std::uint8_t>{kInSync}, atMicros);
        const std::int64_t erased = std::max(atMicros, eraseStartedAt_ + kUnoPageEraseMicros);
        const std::int64_t written = erased + kUnoPageWriteMicros;
        const std::size_t page = address_ & ~(kUnoPageSize - 1);
        // The lock bits keep the loader's own section as it is.
        if (page < kUnoLoaderStart)
            std::copy_n(buffer_.begin(), kUnoPageSize, memory_.Flash.begin() + std::ptrdiff_t(page));
        Reply({kOk}, written);
        readyAt_ = written;
        return;
    }
    case kReadPage: {
        const std::size_t length = LengthOf(request_[2]);
        std::vector<std::uint8_t> reply{kInSync};
        for (std::size_t i = 0; i < length; ++i)
            reply.push_back(memory_.Flash[(address_ + i) % kUnoFlashSize]);
        address_ = static_cast<std::uint16_t>(address_ + length);
        reply.push_back(kOk);
        Reply(std::move(reply), atMicros);
        return;
    }
    case kReadSignature:
        Reply({kInSync, 0x1E, 0x95, 0x0F, kOk}, atMicros);
        return;
    case kLeave:
        watchdogPeriod_ = kShortWatchdogMicros;
        watchdogAt_ = atMicros + watchdogPeriod_;
        break;
    default:
        break; // STK_GET_SYNC, STK_ENTER_PROGMODE and the rest: only the frame
    }
    Reply({kInSync, kOk}, atMicros);
}

void EmulatedUno::Reply(std::vector<std::uint8_t> bytes, std::int64_t readyMicros)
{
    const std::int64_t lastArrives = uart_.Send(bytes, readyMicros);
    // The loader hands each byte to the transmitter's buffer and goes on reading once
    // the last one is in: two characters before it has arrived.
    readyAt_ = std::max(readyAt_, lastArrives - uart_.TransferTime(2));
}

bool EmulatedUno::Peek(std::uint8_t& byte, std::int64_t& arrivalMicros) { return uart_.Peek(byte, arrivalMicros); }

void EmulatedUno::Pop() { uart_.Pop(); }

} // namespace tavlik::emulator
