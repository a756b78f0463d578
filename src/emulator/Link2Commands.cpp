/*
 * Carries out one framed request against the device memories and builds the reply frames for it.
 * ExecuteLink2 splits the body into command and arguments, checks them, then reads or changes
 * DeviceMemory and hands back the frames, the processing time and some flags. Nothing is kept
 * between calls, and a refused request leaves the memories as they were. A start or a new line
 * rate is only reported in the result, for the caller to act on. Numbers of more than one byte go
 * low byte first, both in requests and in replies.
 */
#include "emulator/Link2Commands.h"

#include "emulator/Link2Checksums.h"

#include <algorithm>

namespace tavlik::emulator {
namespace {

enum : std::uint8_t {
    kIdentify = LINK2_IDENTIFY,
    kPing = LINK2_PING,
    kWritePage = LINK2_WRITE_PAGE,
    kReadPages = LINK2_READ_PAGES,
    kPageCrcs = LINK2_PAGE_CRCS,
    kWriteEeprom = LINK2_WRITE_EEPROM,
    kReadEeprom = LINK2_READ_EEPROM,
    kReadFuses = LINK2_READ_FUSES,
    kWriteLock = LINK2_WRITE_LOCK,
    kStart = LINK2_START,
    kSetRate = LINK2_SET_RATE,
};
enum : std::uint8_t { kOk = LINK2_OK, kUnknown = LINK2_UNKNOWN, kRefused = LINK2_REFUSED, kFailed = LINK2_FAILED };

constexpr int kFlashPages = kDeviceFlashSize / kDevicePageSize;
constexpr std::uint16_t kAllAbilities = LINK2_CAN_STREAM_WRITES | LINK2_CAN_PAGE_CRCS | LINK2_CAN_READ_PAGES |
                                        LINK2_CAN_EEPROM | LINK2_CAN_READ_FUSES | LINK2_CAN_WRITE_LOCK |
                                        LINK2_CAN_START | LINK2_CAN_SWITCH_RATE;
constexpr std::uint8_t kWriteWindow = 2;
constexpr std::int64_t kEepromByteMicros = kDevicePart.EepromByteMicros;

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& bytes, std::uint32_t value)
{
    bytes.push_back(std::uint8_t(value & 0xFF));
    bytes.push_back(std::uint8_t((value >> 8) & 0xFF));
}

void Put32(Bytes& bytes, std::uint32_t value)
{
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

// There is no bounds check: at + 1 must lie in the span, so callers test the length of the
// arguments first.
unsigned Get16(std::span<const std::uint8_t> bytes, std::size_t at) { return bytes[at] | unsigned(bytes[at + 1]) << 8; }

Bytes Frame(std::uint8_t command, std::uint8_t status, const Bytes& data = {})
{
    Bytes frame{kLink2ReplyStart};
    // The length covers command, status and data, but not the start byte, itself or the CRC: a
    // reply carrying only a page number says 4.
    Put16(frame, std::uint32_t(2 + data.size()));
    frame.push_back(command);
    frame.push_back(status);
    frame.insert(frame.end(), data.begin(), data.end());
    // The CRC covers everything after the start byte. It is worked out before Put16 grows the
    // vector, so the span is still valid while it is read.
    Put16(frame, FrameCrc(std::span(frame).subspan(1)));
    return frame;
}

// A view into the flash itself, so writing through it changes the device. The page must be below
// kFlashPages; callers check that.
std::span<std::uint8_t> Page(DeviceMemory& memory, unsigned page)
{
    return std::span(memory.Flash).subspan(std::size_t(page) * kDevicePageSize, kDevicePageSize);
}

// The loader's own rate, as it tells the host: the UBRR of 115200 at normal speed.
Bytes Identity(const DeviceMemory& memory)
{
    Bytes id{LINK2_IDENTITY_REVISION, memory.Version[0], memory.Version[1], memory.Version[2], memory.Version[3]};
    id.insert(id.end(), kDeviceSignature.begin(), kDeviceSignature.end());
    Put32(id, kDeviceFlashSize);
    Put16(id, kDevicePageSize);
    Put32(id, std::uint32_t(kFirstBootPage) * kDevicePageSize);
    Put16(id, kDeviceEepromSize);
    Put32(id, kDeviceClockHz);
    // 18,432,000 / 16 / 115,200 is 10, less 1 gives 9, which RateOfSetting turns back into
    // 115,200.
    Put16(id, kDeviceClockHz / 16 / 115200 - 1);
    id.push_back(kWriteWindow);
    Put16(id, kAllAbilities);
    return id;
}

Link2Result WritePage(std::span<const std::uint8_t> args, DeviceMemory& memory, int failingPage)
{
    Link2Result result;
    // Set before the checks, so a refused write also takes its turn in the session's programming
    // queue, with the default processing time.
    result.Programs = true;
    // A wrong length is refused without a page number, as its two bytes may not be there; every
    // later reply carries it.
    if (args.size() != 2 + std::size_t(kDevicePageSize)) {
        result.Frames.push_back(Frame(kWritePage, kRefused));
        return result;
    }
    const unsigned page = Get16(args, 0);
    Bytes pageNumber;
    Put16(pageNumber, page);
    // Keeps the loader's own pages from being overwritten, and bounds the number before Page uses
    // it.
    if (page >= unsigned(kFirstBootPage)) {
        result.Frames.push_back(Frame(kWritePage, kRefused, pageNumber));
        return result;
    }
    const std::span<std::uint8_t> target = Page(memory, page);
    // Must look at the flash before the copy below, or the erase time would depend on the new
    // data.
    const bool erased = std::all_of(target.begin(), target.end(), [](std::uint8_t b) { return b == 0xFF; });
    result.ProcessingMicros = (erased ? 0 : kPageEraseMicros) + kPageWriteMicros;
    Bytes data(args.begin() + 2, args.end());
    // A worn page: one bit that no longer programs, so the read-back differs.
    const bool worn = int(page) == failingPage;
    // Bit 0 of the first byte stays 1: 0x40 lands as 0x41 and the write fails, while 0x41 lands as
    // sent and is answered kOk.
    if (worn)
        data[0] |= 0x01;
    // Compared before the copy; writing the same contents again takes the full time but reports no
    // change.
    result.MemoryChanged = !std::equal(data.begin(), data.end(), target.begin());
    std::copy(data.begin(), data.end(), target.begin());
    const bool took = !worn || std::equal(data.begin(), data.end(), args.begin() + 2);
    result.Frames.push_back(Frame(kWritePage, took ? kOk : kFailed, pageNumber));
    return result;
}

// first and count of a page range, or nothing when it does not lie in the flash.
std::optional<std::pair<unsigned, unsigned>> PageRange(std::span<const std::uint8_t> args)
{
    if (args.size() != 4)
        return std::nullopt;
    const unsigned first = Get16(args, 0);
    const unsigned count = Get16(args, 2);
    // Both numbers are at most 65,535, so the sum cannot wrap. A range ending exactly at
    // kFlashPages is still accepted.
    if (count == 0 || first + count > unsigned(kFlashPages))
        return std::nullopt;
    return std::pair{first, count};
}

// address and count of an EEPROM range, or nothing when it does not lie in the EEPROM.
bool EepromRangeOk(unsigned address, std::size_t count)
{
    return count >= 1 && count <= std::size_t(kDevicePageSize) && address + count <= std::size_t(kDeviceEepromSize);
}

} // namespace

int RateOfSetting(std::uint16_t ubrr, bool doubleSpeed)
{
    // Adding half the divider rounds to the nearest rate: UBRR 10 at double speed divides by 88
    // and gives 209,455, where plain division would give 209,454.
    const std::uint64_t divider = std::uint64_t(doubleSpeed ? 8 : 16) * (ubrr + 1u);
    return int((kDeviceClockHz + divider / 2) / divider);
}

Link2Result ExecuteLink2(std::span<const std::uint8_t> body, DeviceMemory& memory, int failingPage)
{
    // The body must hold at least the command; Link2Session drops frames with a length of 0 before
    // they get here.
    const std::uint8_t command = body[0];
    const std::span<const std::uint8_t> args = body.subspan(1);
    Link2Result result;
    auto answer = [&](std::uint8_t status, const Bytes& data = {}) { result.Frames.push_back(Frame(command, status, data)); };
    switch (command) {
    case kIdentify:
        answer(kOk, Identity(memory));
        break;
    case kPing:
        answer(kOk);
        break;
    case kWritePage:
        return WritePage(args, memory, failingPage);
    case kReadPages: {
        const auto range = PageRange(args);
        if (!range) {
            answer(kRefused);
            break;
        }
        // Each page goes out as its own frame, led by its number, while the processing time stays
        // at the default for the whole range.
        for (unsigned page = range->first; page < range->first + range->second; ++page) {
            Bytes data;
            Put16(data, page);
            const auto bytes = Page(memory, page);
            data.insert(data.end(), bytes.begin(), bytes.end());
            answer(kOk, data);
        }
        break;
    }
    case kPageCrcs: {
        const auto range = PageRange(args);
        if (!range) {
            answer(kRefused);
            break;
        }
        Bytes crcs;
        for (unsigned page = range->first; page < range->first + range->second; ++page)
            Put32(crcs, PageCrc(Page(memory, page)));
        result.ProcessingMicros = std::int64_t(range->second) * kPageCrcMicros;
        answer(kOk, crcs);
        break;
    }
    case kWriteEeprom: {
        // The 0 only avoids reading missing bytes; the length test below refuses such a request
        // before the address is used.
        const unsigned address = args.size() >= 2 ? Get16(args, 0) : 0;
        if (args.size() < 3 || !EepromRangeOk(address, args.size() - 2)) {
            answer(kRefused);
            break;
        }
        // Only the bytes that differ are erased and written.
        int changed = 0;
        for (std::size_t i = 2; i < args.size(); ++i) {
            std::uint8_t& cell = memory.Eeprom[address + i - 2];
            // Counted before the cell is overwritten, as the time and MemoryChanged both rest on
            // it.
            changed += cell != args[i];
            cell = args[i];
        }
        // Comes on top of the default 100, so rewriting equal bytes costs only that.
        result.ProcessingMicros += changed * kEepromByteMicros;
        result.MemoryChanged = changed > 0;
        answer(kOk);
        break;
    }
    case kReadEeprom: {
        const unsigned address = args.size() == 4 ? Get16(args, 0) : 0;
        // A wrong length leaves the count at 0, which EepromRangeOk refuses, so one test covers
        // both cases.
        const unsigned count = args.size() == 4 ? Get16(args, 2) : 0;
        if (!EepromRangeOk(address, count)) {
            answer(kRefused);
            break;
        }
        answer(kOk, Bytes(memory.Eeprom.begin() + address, memory.Eeprom.begin() + address + count));
        break;
    }
    case kReadFuses:
        answer(kOk, Bytes(memory.FuseBytes.begin(), memory.FuseBytes.end()));
        break;
    case kWriteLock: {
        if (args.size() != 1) {
            answer(kRefused);
            break;
        }
        // Self-programming reaches the boot lock bits only, and only programs them.
        const std::uint8_t lock = memory.FuseBytes[1] & (args[0] | 0xC3);
        // From 0xFF, an argument of 0x00 gives 0xC3: bits 2 to 5 are cleared and the others kept.
        // Sending 0xFF afterwards leaves 0xC3, since the AND can only clear bits, and reports no
        // change.
        result.MemoryChanged = lock != memory.FuseBytes[1];
        memory.FuseBytes[1] = lock;
        answer(kOk);
        break;
    }
    case kStart: {
        // An erased application is never started.
        const bool present = memory.Flash[0] != 0xFF || memory.Flash[1] != 0xFF;
        result.Started = present;
        answer(present ? kOk : kRefused);
        break;
    }
    case kSetRate: {
        // With a wrong length, 0xFFFF is above the limit and own is false, so the test below
        // refuses it.
        const unsigned ubrr = args.size() == 3 ? Get16(args, 0) : 0xFFFF;
        const bool own = args.size() == 3 && (args[2] & LINK2_RATE_OWN) != 0;
        // Going back to the own rate skips the limit, because the session ignores the UBRR in that
        // case.
        if (!own && ubrr > 4095) {
            answer(kRefused);
            break;
        }
        const bool doubleSpeed = args.size() == 3 && (args[2] & LINK2_RATE_DOUBLE_SPEED) != 0;
        result.Rate = RateRequest{own, std::uint16_t(ubrr), doubleSpeed};
        answer(kOk);
        break;
    }
    default:
        answer(kUnknown);
        break;
    }
    return result;
}

} // namespace tavlik::emulator
