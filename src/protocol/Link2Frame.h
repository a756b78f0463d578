#pragma once
// Link 2's frames (docs/LINK2.md): a request is the start byte, a 16-bit length, the
// command, its arguments and a CRC-16; a reply the start byte, the length, the command
// it answers, a status, its data and a CRC-16. Building requests and taking replies
// apart, with no line involved. The numbers are the wire's (wire/Link2Wire.h).

#include "wire/Link2Wire.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tavlik::link2 {

constexpr std::uint8_t kRequestStart = LINK2_REQUEST_START;
constexpr std::uint8_t kReplyStart = LINK2_REPLY_START;
// Start byte, two length bytes; after the body, two CRC bytes.
constexpr std::size_t kHeaderSize = LINK2_HEADER_SIZE;
constexpr std::size_t kCrcSize = LINK2_CRC_SIZE;

enum class Command : std::uint8_t {
    Identify = LINK2_IDENTIFY,
    Ping = LINK2_PING,
    WritePage = LINK2_WRITE_PAGE,
    ReadPages = LINK2_READ_PAGES,
    PageCrcs = LINK2_PAGE_CRCS,
    WriteEeprom = LINK2_WRITE_EEPROM,
    ReadEeprom = LINK2_READ_EEPROM,
    ReadFuses = LINK2_READ_FUSES,
    WriteLock = LINK2_WRITE_LOCK,
    Start = LINK2_START,
    SetRate = LINK2_SET_RATE,
};

enum class Status : std::uint8_t {
    Ok = LINK2_OK,
    Unknown = LINK2_UNKNOWN, // a command the loader does not know
    Refused = LINK2_REFUSED, // arguments out of range; nothing done
    Failed = LINK2_FAILED,   // tried, and it did not take
};

// SET_RATE's flags.
constexpr std::uint8_t kRateDoubleSpeed = LINK2_RATE_DOUBLE_SPEED;
constexpr std::uint8_t kRateOwn = LINK2_RATE_OWN; // back to the loader's own rate

// Bits of the identity's abilities.
enum AbilityBit : std::uint16_t {
    kStreamingWrites = LINK2_CAN_STREAM_WRITES,
    kPageChecksums = LINK2_CAN_PAGE_CRCS,
    kReadingPages = LINK2_CAN_READ_PAGES,
    kEepromAccess = LINK2_CAN_EEPROM,
    kFuseReading = LINK2_CAN_READ_FUSES,
    kLockWriting = LINK2_CAN_WRITE_LOCK,
    kStarting = LINK2_CAN_START,
    kRateSwitch = LINK2_CAN_SWITCH_RATE,
};

// The whole request frame for command with its arguments.
std::vector<std::uint8_t> RequestFrame(Command command, std::span<const std::uint8_t> arguments = {});

// Little-endian numbers in arguments and data.
void AppendU16(std::vector<std::uint8_t>& bytes, std::uint32_t value);
void AppendU32(std::vector<std::uint8_t>& bytes, std::uint32_t value);
std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t at);
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at);

struct Reply {
    std::uint8_t Command = 0;
    Status State = Status::Ok;
    std::vector<std::uint8_t> Data;
};

// Takes a reply apart as its bytes arrive. Bytes before a start byte are skipped (and
// counted); a length above maxBody or a wrong CRC makes the reply broken.
class ReplyReader {
public:
    enum class Step { Incomplete, Whole, Broken };

    explicit ReplyReader(std::size_t maxBody) : maxBody_(maxBody) {}

    Step Feed(std::uint8_t byte);
    // How many more bytes make the reply whole, as far as its header tells (at least 1
    // while it is incomplete): lets a reader sleep for them rather than wake per byte.
    std::size_t Missing() const;
    // The start byte has come.
    bool Begun() const { return started_; }
    // After Whole.
    const Reply& Taken() const { return reply_; }
    std::size_t SkippedBytes() const { return skipped_; }
    // Ready for the next reply.
    void Reset();

private:
    std::size_t maxBody_;
    std::vector<std::uint8_t> frame_; // from the length on
    std::size_t bodySize_ = 0;        // once the length has come
    bool started_ = false;
    std::size_t skipped_ = 0;
    Reply reply_;
};

// What IDENTIFY answers: the part the loader sits on and what it can do.
struct Identity {
    std::uint8_t Revision = 0;
    std::array<std::uint8_t, 2> LoaderVersion{};
    std::array<std::uint8_t, 2> ProgramVersion{};
    std::array<std::uint8_t, 3> Signature{};
    std::uint32_t FlashSize = 0;
    std::uint16_t PageSize = 0;
    std::uint32_t BootStart = 0;
    std::uint16_t EepromSize = 0;
    std::uint32_t ClockHz = 0;
    std::uint16_t OwnUbrr = 0;
    bool OwnDoubleSpeed = false;
    std::uint8_t WriteWindow = 0;
    std::uint16_t Abilities = 0;

    bool Has(AbilityBit bit) const { return (Abilities & bit) != 0; }
};

constexpr std::size_t kIdentitySize = LINK2_IDENTITY_SIZE;

// The identity in an IDENTIFY reply's data; nothing when the data cannot be one (too
// short, a page size that is no power of two, sizes that do not fit together).
std::optional<Identity> ParseIdentity(std::span<const std::uint8_t> data);
// A whole, good IDENTIFY reply anywhere in bytes (what arrived while the line was
// drained after the probe); nothing when there is none.
std::optional<Identity> FindIdentity(std::span<const std::uint8_t> bytes);
// bytes end in the beginning of a reply that may yet become the identity.
bool MayContinueToIdentity(std::span<const std::uint8_t> bytes);

// The USART setting for a rate at a clock, chosen as the loader's build chooses it:
// normal speed unless double speed comes closer.
struct RateSetting {
    std::uint16_t Ubrr = 0;
    bool DoubleSpeed = false;
    int Made = 0;             // bit/s the USART makes
    int ErrorBasisPoints = 0; // |made - wanted| / wanted, in 1/100 %
};
std::optional<RateSetting> RateFor(std::uint32_t clockHz, int baudRate);
// The rate a UBRR and double-speed bit make at a clock.
int RateMade(std::uint32_t clockHz, std::uint16_t ubrr, bool doubleSpeed);

} // namespace tavlik::link2
