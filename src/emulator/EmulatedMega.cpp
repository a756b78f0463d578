/*
 * Emulates the loader as a state machine with no clock of its own: time enters as the atMicros
 * arguments, and CatchUp settles the deadlines passed since the last call before a byte is judged.
 * A received byte goes from Receive through the UART model to Parsed, which collects a message and
 * hands its body to Execute; the answer is framed, queued in uart_ and fetched by the host with
 * Peek and Pop. Nothing is received until a reset has started the loader. Calls must come in time
 * order, since state that has moved on is not wound back.
 */
#include "emulator/EmulatedMega.h"

#include <algorithm>

namespace tavlik::emulator {
namespace {

constexpr std::uint8_t kMessageStart = 0x1B;
constexpr std::uint8_t kToken = 0x0E;
constexpr std::size_t kBodyBufferSize = 285; // the loader's message buffer

constexpr std::uint8_t kSignOn = 0x01;
constexpr std::uint8_t kSetParameter = 0x02;
constexpr std::uint8_t kGetParameter = 0x03;
constexpr std::uint8_t kLoadAddress = 0x06;
constexpr std::uint8_t kEnterProgramming = 0x10;
constexpr std::uint8_t kLeaveProgramming = 0x11;
constexpr std::uint8_t kChipErase = 0x12;
constexpr std::uint8_t kProgramFlash = 0x13;
constexpr std::uint8_t kReadFlash = 0x14;
constexpr std::uint8_t kProgramEeprom = 0x15;
constexpr std::uint8_t kReadEeprom = 0x16;
constexpr std::uint8_t kReadFuse = 0x18;
constexpr std::uint8_t kProgramLock = 0x19;
constexpr std::uint8_t kReadLock = 0x1A;
constexpr std::uint8_t kReadSignature = 0x1B;

constexpr std::uint8_t kStatusOk = 0x00;
constexpr std::uint8_t kStatusFailed = 0xC0;

constexpr std::array<std::uint8_t, 3> kSignature = kATmega2560.DeviceSignature;
constexpr std::int64_t kLeaveDelayMicros = 100'000;
constexpr std::int64_t kLockWriteMicros = 4'500;

std::uint8_t ParameterValue(std::uint8_t parameter)
{
    switch (parameter) {
    case 0x90:
        return 0x0F; // hardware version
    case 0x91:
        return 2; // software major
    case 0x92:
        return 0x0A; // software minor
    default:
        return 0;
    }
}

} // namespace

BoardMemory MegaAsShipped()
{
    BoardMemory memory = ErasedBoard(kMegaFlashSize, kMegaLoaderStart, kMegaEepromSize);
    memory.FuseLow = 0xFF;
    memory.FuseHigh = 0xD8;
    memory.FuseExtended = 0xFD;
    memory.Lock = 0xCF;
    return memory;
}

EmulatedMega::EmulatedMega(BoardMemory memory) : memory_(std::move(memory)), uart_(kMegaLoaderBaud)
{
    pageBuffer_.fill(0xFF);
}

void EmulatedMega::Configure(int baudRate, int parity, int stopBits) { uart_.SetHostLine(baudRate, parity, stopBits); }

void EmulatedMega::ModemLinesChanged(unsigned activeLines, std::int64_t atMicros)
{
    // Lines that were inactive and now are active cause the reset; releasing a line does not.
    // Going from 1 to 3 leaves bit 2 set here and resets, while 3 to 1 leaves 0.
    if ((activeLines & ~activeLines_) != 0)
        Reset(atMicros);
    activeLines_ = activeLines;
}

void EmulatedMega::Reset(std::int64_t atMicros)
{
    uart_.Reset(atMicros);
    StartLoader(atMicros + kMegaStartupMicros);
}

// Reached from a reset and from the run through an erased flash. Clearing inSession_ puts CatchUp
// back on the first-byte wait, counted from receiverOnAt_, and a half-received message is
// forgotten.
void EmulatedMega::StartLoader(std::int64_t atMicros)
{
    running_ = true;
    inSession_ = false;
    leaving_ = false;
    receiverOnAt_ = atMicros;
    readyAt_ = atMicros;
    lastTakenAt_ = atMicros;
    parse_ = Parse::Start;
    address_ = 0;
    eraseAddress_ = 0;
}

bool EmulatedMega::ApplicationProgrammed() const { return memory_.Flash[0] != 0xFF || memory_.Flash[1] != 0xFF; }

void EmulatedMega::StartApplication(std::int64_t atMicros)
{
    // Must come before the call below, which sets running_ again when the flash is erased.
    running_ = false;
    // An erased application runs into the loader, which finds no watchdog reset and
    // waits for a first byte again.
    if (!ApplicationProgrammed())
        StartLoader(atMicros + kMegaRunThroughMicros);
}

void EmulatedMega::CatchUp(std::int64_t atMicros)
{
    // One call may cover several expiries, because an erased board re-enters the loader. After a
    // reset at 0 the receiver is on at 65,000, the wait ends at 895,000 and the loader is back at
    // 903,200, where the next wait begins.
    while (running_) {
        if (leaving_) {
            if (atMicros < leaveAt_)
                return;
            StartApplication(leaveAt_);
        } else if (!inSession_) {
            if (atMicros < receiverOnAt_ + kMegaFirstByteWaitMicros)
                return;
            StartApplication(receiverOnAt_ + kMegaFirstByteWaitMicros);
        } else {
            // Without an application a session has no time limit, so the loader stays in it
            // however long the line is quiet.
            if (atMicros < lastTakenAt_ + kMegaSessionQuietMicros || !ApplicationProgrammed())
                return;
            StartApplication(lastTakenAt_ + kMegaSessionQuietMicros);
        }
    }
}

bool EmulatedMega::InLoader(std::int64_t atMicros)
{
    // Asking advances the state, so a time later than the next byte's arrival could end the loader
    // too early.
    CatchUp(atMicros);
    return running_ && atMicros >= receiverOnAt_;
}

void EmulatedMega::Receive(std::uint8_t byte, std::int64_t atMicros)
{
    CatchUp(atMicros);
    if (!running_ || atMicros < receiverOnAt_)
        return;
    const std::optional<std::int64_t> takenAt = uart_.Take(atMicros, readyAt_);
    if (!takenAt)
        return;
    // The byte may be taken later than it arrived, and a deadline can lie between the two, so the
    // state is settled again for that moment.
    CatchUp(*takenAt);
    if (!running_ || leaving_)
        return;
    // Any byte taken ends the first-byte wait, even one that Parsed then skips.
    inSession_ = true;
    lastTakenAt_ = *takenAt;
    readyAt_ = *takenAt;
    Parsed(byte, *takenAt);
}

// Takes one byte per call and keeps its place in parse_. checksum_ is the XOR of everything from
// the start byte to the end of the body; only a match gets past the switch to be carried out and
// answered.
void EmulatedMega::Parsed(std::uint8_t byte, std::int64_t atMicros)
{
    switch (parse_) {
    case Parse::Start:
        if (byte == kMessageStart) {
            parse_ = Parse::Sequence;
            checksum_ = kMessageStart;
        }
        return;
    case Parse::Sequence:
        sequence_ = byte;
        checksum_ ^= byte;
        parse_ = Parse::SizeHigh;
        return;
    case Parse::SizeHigh:
        // The size comes high byte first: 0x01 then 0x0A gives 266, a 10-byte flash write header
        // and a 256-byte page.
        size_ = std::size_t(byte) << 8;
        checksum_ ^= byte;
        parse_ = Parse::SizeLow;
        return;
    case Parse::SizeLow:
        size_ |= byte;
        checksum_ ^= byte;
        parse_ = Parse::Token;
        return;
    case Parse::Token:
        if (byte != kToken) {
            parse_ = Parse::Start;
            return;
        }
        checksum_ ^= byte;
        body_.clear();
        // A size the loader's buffer cannot hold would overrun it on the chip; here
        // the message is dropped instead.
        parse_ = size_ == 0 || size_ > kBodyBufferSize ? Parse::Start : Parse::Body;
        return;
    case Parse::Body:
        body_.push_back(byte);
        checksum_ ^= byte;
        if (body_.size() == size_)
            parse_ = Parse::Checksum;
        return;
    case Parse::Checksum:
        // Set before the comparison, so that the next message can start whether this one is
        // accepted or dropped.
        parse_ = Parse::Start;
        if (byte != checksum_)
            return; // no answer at all
        break;
    }

    std::int64_t busy = 0;
    const std::vector<std::uint8_t> answer = Execute(busy);
    std::vector<std::uint8_t> frame{kMessageStart, sequence_, std::uint8_t(answer.size() >> 8),
                                    std::uint8_t(answer.size() & 0xFF), kToken};
    frame.insert(frame.end(), answer.begin(), answer.end());
    std::uint8_t sum = 0;
    for (const std::uint8_t b : frame)
        sum ^= b;
    frame.push_back(sum);
    // Each byte waits for the transmitter to finish before the next.
    readyAt_ = uart_.Send(frame, atMicros + busy);
    // Execute has just set leaving_ if this was a leave. The delay counts from the end of the
    // answer, so the host gets it before the application starts.
    if (leaving_)
        leaveAt_ = readyAt_ + kLeaveDelayMicros;
}

std::vector<std::uint8_t> EmulatedMega::Execute(std::int64_t& busyMicros)
{
    // The body is never empty here, because Parsed drops messages of size 0.
    const std::uint8_t command = body_[0];
    // Parameters missing from a short message read as 0 instead of reaching past the body.
    const auto at = [this](std::size_t i) { return i < body_.size() ? body_[i] : std::uint8_t(0); };
    const std::size_t size = std::size_t(at(1)) << 8 | at(2);
    switch (command) {
    case kSignOn:
        return {kSignOn, kStatusOk, 8, 'A', 'V', 'R', 'I', 'S', 'P', '_', '2'};
    case kGetParameter:
        return {kGetParameter, kStatusOk, ParameterValue(at(1))};
    case kLeaveProgramming:
        leaving_ = true;
        return {command, kStatusOk};
    case kSetParameter:
    case kEnterProgramming:
        return {command, kStatusOk};
    case kReadSignature:
        return {command, kStatusOk, kSignature[std::min<std::size_t>(at(4), 2)], kStatusOk};
    case kReadLock:
        return {command, kStatusOk, memory_.Lock, kStatusOk};
    case kReadFuse: {
        // The second and third parameter bytes choose the fuse: 0x50 with 0x08 is extended, 0x50
        // with anything else is low, and any other second byte is high.
        const std::uint8_t fuse =
            at(2) == 0x50 ? (at(3) == 0x08 ? memory_.FuseExtended : memory_.FuseLow) : memory_.FuseHigh;
        return {command, kStatusOk, fuse, kStatusOk};
    }
    case kProgramLock:
        // Only bits 2 to 5 can change, and only from 1 to 0. With a lock of 0xFF, a request of
        // 0xCF clears 0x30 and leaves 0xCF; a later 0xFF clears nothing.
        memory_.Lock = static_cast<std::uint8_t>(memory_.Lock & ~(~at(4) & 0x3C));
        busyMicros = kLockWriteMicros;
        return {command, kStatusOk, kStatusOk};
    case kChipErase:
        eraseAddress_ = 0;
        return {command, kStatusFailed};
    case kLoadAddress:
        // The host loads a word address, doubled here to bytes. The shift drops the top bit:
        // 0x80010000 becomes 0x00020000.
        address_ = (std::uint32_t(at(1)) << 24 | std::uint32_t(at(2)) << 16 | std::uint32_t(at(3)) << 8 | at(4)) << 1;
        return {command, kStatusOk};
    case kProgramFlash: {
        // An upload that starts at address 0 after a reset or chip erase keeps this count in step
        // with its pages, so each is erased just before it is programmed.
        if (eraseAddress_ < kMegaEraseEnd) {
            std::fill_n(memory_.Flash.begin() + std::ptrdiff_t(eraseAddress_), kMegaPageSize, 0xFF);
            eraseAddress_ += kMegaPageSize;
            busyMicros += kMegaPageEraseMicros;
        }
        // Worked out before address_ moves on. Address 0x40180 wraps to 0x180 and gives page
        // 0x100.
        const std::uint32_t page = (address_ % kMegaFlashSize) & ~std::uint32_t(kMegaPageSize - 1);
        // Data start at body byte 10. Those running past the end of the page wrap to its start in
        // the buffer and do not spill into the next page.
        for (std::size_t i = 0; i < size && 10 + i < body_.size(); ++i)
            pageBuffer_[(address_ + i) % kMegaPageSize] = body_[10 + i];
        address_ += std::uint32_t(size);
        // Programming only clears bits: a page the count did not erase keeps its zeros.
        // The lock bits keep the loader's own section as it is.
        if (page < kMegaLoaderStart) {
            for (std::size_t i = 0; i < kMegaPageSize; ++i)
                memory_.Flash[page + i] &= pageBuffer_[i];
        }
        // Bytes the next write does not supply stay 0xFF, which leaves the flash under them
        // unchanged when combined by AND.
        pageBuffer_.fill(0xFF);
        busyMicros += kMegaPageWriteMicros;
        return {command, kStatusOk};
    }
    case kProgramEeprom: {
        // Undoes the doubling done when the address was loaded. Loading 0x10 gives address_ 0x20
        // and cell 0x10; after 4 bytes address_ is 0x28, so the next write goes on at cell 0x14.
        std::uint32_t cell = address_ >> 1;
        for (std::size_t i = 0; i < size && 10 + i < body_.size(); ++i)
            memory_.Eeprom[cell++ % kMegaEepromSize] = body_[10 + i];
        address_ += 2 * std::uint32_t(size);
        busyMicros = std::int64_t(size) * kMegaEepromByteMicros;
        return {command, kStatusOk};
    }
    case kReadFlash:
    case kReadEeprom: {
        std::vector<std::uint8_t> answer{command, kStatusOk};
        for (std::size_t i = 0; i < size; ++i) {
            if (command == kReadFlash)
                answer.push_back(memory_.Flash[(address_ + i) % kMegaFlashSize]);
            else
                answer.push_back(memory_.Eeprom[(address_ + i) % kMegaEepromSize]);
        }
        // Moving on by the bytes sent lets the host read successive blocks after loading the
        // address once.
        address_ += std::uint32_t(size);
        answer.push_back(kStatusOk);
        return answer;
    }
    default:
        return {command, kStatusFailed};
    }
}

bool EmulatedMega::Peek(std::uint8_t& byte, std::int64_t& arrivalMicros) { return uart_.Peek(byte, arrivalMicros); }

void EmulatedMega::Pop() { uart_.Pop(); }

} // namespace tavlik::emulator
