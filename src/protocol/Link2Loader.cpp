#include "protocol/Link2Loader.h"

#include "bootloader/Crc32.h"
#include "parts/PartTable.h"
#include "protocol/CommandFrame.h"
#include "protocol/Link2Identity.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <vector>

namespace tavlik {
namespace {

using link2::AppendU16;
using link2::Failure;
using link2::ReadU16;
using link2::ReadU32;
using link2::Reply;
using link2::Status;
using Link2Command = link2::Command;
using Bytes = std::vector<std::uint8_t>;

// What the loader may take on its own before it answers, beyond the line: a request
// that programs nothing; beside the part's erase and write of a page, its read back;
// a page's CRC-32, bit by bit; beside the part's time for an EEPROM byte, a margin;
// the lock bits.
constexpr std::int64_t kCommandMicros = 20'000;
constexpr std::int64_t kPageReadBackMicros = 3'000;
constexpr std::int64_t kChecksumMicrosPerByte = 8;
constexpr std::int64_t kEepromByteMarginMicros = 600;
constexpr std::int64_t kLockWriteMicros = 12'000;
// A checksum request covers at most this many pages, so that no single exchange keeps
// the job from the line for long.
constexpr std::size_t kChecksumPagesPerRequest = 64;

// The rate switch (docs/LINK2.md): pings at the new rate and their patience; the
// loader's times to go back (a new rate unconfirmed, a switched rate left quiet); how
// long the host itself keeps a switched rate without an answer; what the loader's
// clock may be off from ours over those times.
constexpr int kPingAttempts = 3;
constexpr std::int64_t kPingMarginMicros = 100'000;
constexpr std::int64_t kLoaderConfirmMicros = std::int64_t(LINK2_RATE_CONFIRM_MS) * 1000;
constexpr std::int64_t kLoaderIdleMicros = std::int64_t(LINK2_RATE_IDLE_MS) * 1000;
constexpr std::int64_t kHostIdleMicros = 1'500'000;
constexpr std::int64_t kLoaderClockSlackMicros = 100'000;
constexpr int kMaxRateErrorBasisPoints = 200;

// The checksum request has no classic counterpart; its texts follow their pattern.
constexpr CommandTexts kPageChecksumsTexts{
    .DataTimeout = "Error RS at PageChecksums Read Data",
    .ChecksumWrong = "Error CRS at PageChecksums Readed Data",
    .StatusWrong = "Error End PageChecksums Status=%c(%d)",
};

Bytes Range(int first, int count)
{
    Bytes args;
    AppendU16(args, std::uint32_t(first));
    AppendU16(args, std::uint32_t(count));
    return args;
}

} // namespace

std::string PartLine(const Part& part)
{
    char line[192];
    std::snprintf(line, sizeof line,
                  "Part: %s, signature %02X %02X %02X: %d bytes of flash in %d-byte pages, boot section at 0x%X, "
                  "%d bytes of EEPROM",
                  part.Name, part.DeviceSignature[0], part.DeviceSignature[1], part.DeviceSignature[2], part.FlashSize,
                  part.PageSize, unsigned(part.BootStart), part.EepromSize);
    return line;
}

Link2Loader::Link2Loader(ClassicLink& link, int jobBaud) : link_(link), jobBaud_(jobBaud)
{
}

BootLoader& Link2Loader::Probe(BootLoader& otherwise, const LoaderLog& log)
{
    ClassicLink& link = link_.Link();
    // Start, length, command, status, the identity, CRC.
    constexpr int kIdentityReplySize = int(link2::kHeaderSize + 2 + link2::kIdentityFullSize + link2::kCrcSize);
    std::vector<std::uint8_t> drained =
        link.DrainAfter(link2::RequestFrame(link2::Command::Identify), kIdentityReplySize);
    // A reply that has begun is waited for to its end (a server between may pass it on
    // in pieces); a classic loader sends none, so its jobs never wait here.
    const std::int64_t giveUpAt = LinkNowMicros(link.Port()) + link2::kReplyMarginMicros;
    while (link2::MayContinueToIdentity(drained) && LinkNowMicros(link.Port()) < giveUpAt) {
        std::uint8_t more[64];
        const int n = link.Port().ReadPending(more, sizeof more, giveUpAt - LinkNowMicros(link.Port()));
        if (n <= 0)
            break;
        drained.insert(drained.end(), more, more + n);
    }
    const std::optional<link2::Identity> identity = link2::FindIdentity(drained);
    if (!identity)
        return otherwise;
    // An identity that is no AVR's is not built on: this loader then ends the job in
    // its Begin, with the reason, and sends nothing more.
    if (const std::string problem = link2::IdentityProblem(*identity); !problem.empty()) {
        confirmed_.Forget();
        identity_ = {};
        part_ = otherwise.Target();
        refusal_ = "Link 2 identity refused: " + problem;
        return *this;
    }
    Adopt(*identity);
    log("Protocol: Link 2\r\n");
    return *this;
}

void Link2Loader::Adopt(const link2::Identity& identity)
{
    const bool sameLoader = identity.Signature == identity_.Signature && identity.FlashSize == identity_.FlashSize &&
                            identity.PageSize == identity_.PageSize && identity.BootStart == identity_.BootStart &&
                            identity.LoaderVersion == identity_.LoaderVersion;
    if (!sameLoader)
        confirmed_.Forget();
    identity_ = identity;
    refusal_.clear();
    clockHz_ = link2::LoaderClock(identity, link_.Port().Dcb.BaudRate);
    const Part* known = FindPartBySignature(identity.Signature);
    const bool sameSizes = known && known->FlashSize == int(identity.FlashSize) &&
                           known->PageSize == int(identity.PageSize) && known->EepromSize == int(identity.EepromSize);
    if (sameSizes) {
        part_ = WithBootStart(*known, int(identity.BootStart));
        return;
    }
    // A part the table does not know, or knows with other sizes: as the loader says.
    char name[64];
    std::snprintf(name, sizeof name, "part %02X %02X %02X", identity.Signature[0], identity.Signature[1],
                  identity.Signature[2]);
    partName_ = name;
    part_ = Part{partName_.c_str(), partName_.c_str(), identity.Signature, int(identity.FlashSize),
                 int(identity.PageSize), int(identity.BootStart), int(identity.EepromSize)};
}

Abilities Link2Loader::Can() const
{
    // What the identity offers. A refused identity's job ends in Begin, with its reason,
    // whatever it needs.
    if (!refusal_.empty())
        return {Ability::ReadVersion, Ability::WriteFlash, Ability::ReadFlash,    Ability::WriteEeprom,
                Ability::ReadEeprom,  Ability::ReadFuses,  Ability::WriteLock,    Ability::StartProgram,
                Ability::PageChecksums};
    Abilities can = {Ability::ReadVersion, Ability::WriteFlash};
    const std::pair<link2::AbilityBit, Ability> offered[] = {
        {link2::kPageChecksums, Ability::PageChecksums}, {link2::kReadingPages, Ability::ReadFlash},
        {link2::kEepromAccess, Ability::WriteEeprom},    {link2::kEepromAccess, Ability::ReadEeprom},
        {link2::kFuseReading, Ability::ReadFuses},       {link2::kLockWriting, Ability::WriteLock},
        {link2::kStarting, Ability::StartProgram},
    };
    for (const auto& [bit, ability] : offered) {
        if (identity_.Has(bit))
            can = can.With({ability});
    }
    return can;
}

int Link2Loader::EepromBlockSize() const
{
    // The classic commands' block, so that an EEPROM job moves and reports the same
    // blocks on either protocol.
    return kEepromBlockSize;
}

bool Link2Loader::Begin(const LoaderLog& log, std::string& error)
{
    if (!refusal_.empty()) {
        error = refusal_;
        return false;
    }
    log_ = log;
    rateTried_ = false;
    confirmed_.BeginJob(link_.Port().Opens());
    return true;
}

void Link2Loader::End(const LoaderLog&)
{
    LeaveJobRate();
    log_ = nullptr;
}

bool Link2Loader::Fail(const CommandTexts& texts, Failure failure, std::string& error)
{
    const char* noReply = *texts.DataTimeout ? texts.DataTimeout : texts.CodeTimeout;
    error = failure == Failure::Broken && *texts.ChecksumWrong ? texts.ChecksumWrong : noReply;
    link_.Link().PurgeInput();
    return false;
}

bool Link2Loader::Request(Link2Command command, std::span<const std::uint8_t> arguments, std::size_t maxData,
                          std::int64_t loaderMicros, const CommandTexts& texts, Reply& reply, std::string& error,
                          int attempts)
{
    for (int attempt = 1;; ++attempt) {
        KeepJobRateAlive();
        const Failure failure = link_.SendAndReceive(command, arguments, maxData, loaderMicros, reply);
        if (failure == Failure::None) {
            if (reply.State == Status::Ok)
                return true;
            // Refused or failed: the classic command's '-'.
            error = WithByte(texts.StatusWrong, '-');
            link_.Link().PurgeInput();
            return false;
        }
        if (attempt >= attempts || link_.LineLost())
            return Fail(texts, failure, error);
        link_.Resynchronise();
    }
}

bool Link2Loader::ReadVersion(std::array<std::uint8_t, 4>& version, std::string&)
{
    // As the loader answered the probe, with the part it named.
    version = {identity_.LoaderVersion[0], identity_.LoaderVersion[1], identity_.ProgramVersion[0],
               identity_.ProgramVersion[1]};
    if (log_)
        log_(PartLine(part_) + "\r\n");
    return true;
}

bool Link2Loader::WritePage(int page, std::span<const std::uint8_t> data, std::string& error)
{
    if (WrongSize(*this, data.size(), part_.PageSize, "a page", error))
        return false;
    const int pages[] = {page};
    return StreamPages(pages, [&data](std::size_t) { return data.data(); }, [](std::size_t) { return true; }, error);
}

bool Link2Loader::WritePages(std::span<const int> pages, std::span<const std::uint8_t> image, const PageDone& done,
                             std::string& error)
{
    if (PagesOutsideImage(*this, pages, image, error))
        return false;
    const std::size_t pageSize = std::size_t(part_.PageSize);
    return StreamPages(
        pages, [&](std::size_t index) { return image.data() + std::size_t(pages[index]) * pageSize; }, done, error);
}

bool Link2Loader::OutsideFlash(std::span<const int> pages, std::string& error) const
{
    for (const int page : pages) {
        // A page number travels in 16 bits: one beyond them would be cut to another page.
        if (page < 0 || page >= part_.FlashPages() || page > 0xFFFF) {
            error = "Link 2 loader: page " + std::to_string(page) + " is not one of the " +
                    std::to_string(part_.FlashPages()) + " pages of the flash";
            return true;
        }
    }
    return false;
}

bool Link2Loader::OutsideEeprom(int address, std::size_t count, std::string& error) const
{
    if (address >= 0 && std::size_t(address) + count <= std::size_t(part_.EepromSize))
        return false;
    error = "Link 2 loader: EEPROM address " + std::to_string(address) + " is not inside the " +
            std::to_string(part_.EepromSize) + " bytes of EEPROM";
    return true;
}

bool Link2Loader::StreamPages(std::span<const int> pages, const std::function<const std::uint8_t*(std::size_t)>& dataOf,
                              const PageDone& done, std::string& error)
{
    if (OutsideFlash(pages, error))
        return false;
    UseJobRate();
    const std::size_t pageSize = std::size_t(part_.PageSize);
    // Streaming only where the loader offers it: else one page at a time.
    const std::size_t window =
        identity_.Has(link2::kStreamingWrites) ? std::max<std::size_t>(1, identity_.WriteWindow) : 1;
    std::vector<int> tries(pages.size(), 0);
    std::deque<std::size_t> unanswered;
    std::size_t next = 0;
    std::size_t answered = 0;
    bool stopping = false; // asked to stop: nothing more goes out, the pages sent are answered
    Bytes args;
    while (answered < pages.size()) {
        if (unanswered.empty())
            KeepJobRateAlive();
        // Back to back, at most the loader's window unanswered: the next page is on
        // its way while the loader programs this one.
        while (!stopping && unanswered.size() < window && next < pages.size()) {
            args.clear();
            AppendU16(args, std::uint32_t(pages[next]));
            const std::uint8_t* data = dataOf(next);
            args.insert(args.end(), data, data + pageSize);
            confirmed_.Unknown(pages[next]);
            link_.Send(Link2Command::WritePage, args);
            unanswered.push_back(next++);
        }
        const std::size_t index = unanswered.front();
        Reply reply;
        const std::int64_t pageMicros = part_.PageProgramMicros() + kPageReadBackMicros;
        Failure failure = link_.Receive(Link2Command::WritePage, 2, std::int64_t(window) * pageMicros, reply);
        if (failure == Failure::None && (reply.Data.size() != 2 || ReadU16(reply.Data, 0) != pages[index]))
            failure = Failure::Broken;
        if (failure == Failure::None) {
            if (reply.State != Status::Ok) {
                error = WithByte(kPageWriteTexts.StatusWrong, '-');
                link_.Link().PurgeInput();
                return false;
            }
            // The loader compared what it programmed with the bytes it received.
            confirmed_.Holds(pages[index], Crc32({dataOf(index), pageSize}));
            unanswered.pop_front();
            ++answered;
            stopping = stopping || !done(answered - 1);
            if (stopping && unanswered.empty())
                return false;
            continue;
        }
        if (stopping)
            return false;
        // Noise broke a request or a reply: the loader may have dropped the pages sent
        // since. Once it listens again, they go out again (writing a page twice does
        // no harm).
        if (++tries[index] >= 3 || link_.LineLost())
            return Fail(kPageWriteTexts, failure, error);
        link_.Resynchronise();
        next = index;
        unanswered.clear();
    }
    return true;
}

bool Link2Loader::ReadPage(int page, std::span<std::uint8_t> data, std::string& error)
{
    const int pages[] = {page};
    if (WrongSize(*this, data.size(), part_.PageSize, "a page", error) || OutsideFlash(pages, error))
        return false;
    UseJobRate();
    Reply reply;
    if (!Request(Link2Command::ReadPages, Range(page, 1), 2 + data.size(), kCommandMicros, kReadPageTexts, reply, error))
        return false;
    if (reply.Data.size() != 2 + data.size() || ReadU16(reply.Data, 0) != page)
        return Fail(kReadPageTexts, Failure::Broken, error);
    std::copy(reply.Data.begin() + 2, reply.Data.end(), data.begin());
    return true;
}

bool Link2Loader::ReadPageChecksums(std::span<const int> pages, std::span<std::uint32_t> checksums,
                                    std::string& error)
{
    if (OutsideFlash(pages, error))
        return false;
    if (!identity_.Has(link2::kPageChecksums))
        return BootLoader::ReadPageChecksums(pages, checksums, error);
    // What the loader vouched for in this job or the one before is not asked again.
    std::vector<int> asked;
    std::vector<std::size_t> askedAt;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (const std::optional<std::uint32_t> crc = confirmed_.Crc(pages[i])) {
            checksums[i] = *crc;
        } else {
            asked.push_back(pages[i]);
            askedAt.push_back(i);
        }
    }
    if (asked.empty())
        return true;
    UseJobRate();
    std::size_t first = 0;
    while (first < asked.size()) {
        // A run of consecutive pages in one request.
        std::size_t count = 1;
        while (first + count < asked.size() && count < kChecksumPagesPerRequest &&
               asked[first + count] == asked[first] + int(count))
            ++count;
        Reply reply;
        const std::int64_t loaderMicros = std::int64_t(count) * part_.PageSize * kChecksumMicrosPerByte;
        if (!Request(Link2Command::PageCrcs, Range(asked[first], int(count)), 4 * count, loaderMicros,
                     kPageChecksumsTexts, reply, error))
            return false;
        if (reply.Data.size() != 4 * count)
            return Fail(kPageChecksumsTexts, Failure::Broken, error);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t crc = ReadU32(reply.Data, 4 * i);
            checksums[askedAt[first + i]] = crc;
            confirmed_.Holds(asked[first + i], crc);
        }
        first += count;
    }
    return true;
}

bool Link2Loader::WriteEeprom(int address, std::span<const std::uint8_t> data, std::string& error)
{
    if (WrongSize(*this, data.size(), EepromBlockSize(), "an EEPROM block", error) || OutsideEeprom(address, data.size(), error))
        return false;
    UseJobRate();
    Bytes args;
    AppendU16(args, std::uint32_t(address));
    args.insert(args.end(), data.begin(), data.end());
    Reply reply;
    const std::int64_t byteMicros = part_.EepromByteMicros + kEepromByteMarginMicros;
    return Request(Link2Command::WriteEeprom, args, 0, kCommandMicros + std::int64_t(data.size()) * byteMicros,
                   kWriteEepTexts, reply, error);
}

bool Link2Loader::ReadEeprom(int address, std::span<std::uint8_t> data, std::string& error)
{
    if (WrongSize(*this, data.size(), EepromBlockSize(), "an EEPROM block", error) || OutsideEeprom(address, data.size(), error))
        return false;
    UseJobRate();
    Reply reply;
    if (!Request(Link2Command::ReadEeprom, Range(address, int(data.size())), data.size(), kCommandMicros, kReadEepTexts,
                 reply, error))
        return false;
    if (reply.Data.size() != data.size())
        return Fail(kReadEepTexts, Failure::Broken, error);
    std::copy(reply.Data.begin(), reply.Data.end(), data.begin());
    return true;
}

bool Link2Loader::ReadFuseBytes(std::array<std::uint8_t, 4>& fuses, std::string& error)
{
    Reply reply;
    if (!Request(Link2Command::ReadFuses, {}, fuses.size(), kCommandMicros, kReadFuseBytesTexts, reply, error))
        return false;
    if (reply.Data.size() != fuses.size())
        return Fail(kReadFuseBytesTexts, Failure::Broken, error);
    std::copy(reply.Data.begin(), reply.Data.end(), fuses.begin());
    return true;
}

bool Link2Loader::WriteLockBits(std::uint8_t lock, std::string& error)
{
    // Locked, the loader may read the application otherwise.
    confirmed_.Forget();
    Reply reply;
    const std::uint8_t args[] = {lock};
    return Request(Link2Command::WriteLock, args, 0, kLockWriteMicros, kWriteBlbBitsTexts, reply, error);
}

bool Link2Loader::StartProgram(std::string& error)
{
    // Asked once: after a lost reply the program may be running already, and what the
    // host sent again would reach it. A program that runs may write its own flash.
    confirmed_.Forget();
    Reply reply;
    return Request(Link2Command::Start, {}, 0, kCommandMicros, kStartProgramTexts, reply, error, 1);
}

bool Link2Loader::Ping(std::int64_t marginMicros)
{
    for (int attempt = 0; attempt < kPingAttempts; ++attempt) {
        Reply reply;
        if (link_.SendAndReceive(Link2Command::Ping, {}, 0, 0, reply, marginMicros) == Failure::None &&
            reply.State == Status::Ok)
            return true;
    }
    return false;
}

void Link2Loader::SettleAtBaseRate(std::int64_t loaderBackMicros)
{
    // The loader is back at the rate the job began at by then, by its own timer.
    if (Clock* clock = link_.Port().Environment().Time)
        clock->SleepUntil(loaderBackMicros + kLoaderClockSlackMicros);
    link_.Resynchronise();
    Ping(link2::kReplyMarginMicros);
}

void Link2Loader::UseJobRate()
{
    if (rateTried_ || jobBaud_ <= 0 || !identity_.Has(link2::kRateSwitch))
        return;
    rateTried_ = true;
    CRs232& port = link_.Port();
    const int base = port.Dcb.BaudRate;
    // 8N1 comes with a switch, at the same rate too; without it the same rate is no switch.
    const bool plain = identity_.Has(link2::kPlainFrame);
    if (jobBaud_ == base && !plain)
        return;
    const auto note = [this](const std::string& line) {
        if (log_)
            log_(line + "\r\n");
    };
    const std::string didNotAnswer =
        "Line rate " + std::to_string(jobBaud_) + " did not answer; the job goes on at " + std::to_string(base);
    const std::optional<link2::RateSetting> setting = link2::RateFor(clockHz_, jobBaud_);
    if (!setting || setting->ErrorBasisPoints > kMaxRateErrorBasisPoints) {
        note("Line rate " + std::to_string(jobBaud_) + " cannot be made at the loader's clock of " +
             std::to_string(clockHz_) + " Hz; the job goes on at " + std::to_string(base));
        return;
    }
    Bytes args;
    AppendU16(args, setting->Ubrr);
    args.push_back(std::uint8_t((setting->DoubleSpeed ? link2::kRateDoubleSpeed : 0) | (plain ? link2::kRatePlain : 0)));
    const std::int64_t askedMicros = link_.NowMicros();
    Reply reply;
    const Failure failure = link_.SendAndReceive(Link2Command::SetRate, args, 0, kCommandMicros, reply);
    if (failure == Failure::None && reply.State != Status::Ok) {
        note("Line rate " + std::to_string(jobBaud_) + " was refused; the job goes on at " + std::to_string(base));
        return;
    }
    // Without its answer the loader may have switched all the same: it comes back
    // once the new rate has gone unconfirmed.
    if (failure != Failure::None || !port.SetLineFrame(jobBaud_, plain)) {
        SettleAtBaseRate(askedMicros + kLoaderConfirmMicros);
        note(didNotAnswer);
        return;
    }
    switchedMicros_ = link_.NowMicros();
    if (Ping(kPingMarginMicros)) {
        baseBaud_ = base;
        note("Line rate for the job: " + std::to_string(jobBaud_));
        return;
    }
    port.SetLineFrame(base, false);
    SettleAtBaseRate(switchedMicros_ + kLoaderConfirmMicros);
    note(didNotAnswer);
}

void Link2Loader::LeaveJobRate()
{
    if (baseBaud_ == 0)
        return;
    CRs232& port = link_.Port();
    const int base = baseBaud_;
    baseBaud_ = 0;
    const std::int64_t lastAnswer = link_.LastAnswerMicros();
    // A loader left quiet too long may be on its way back already: nothing more at
    // the switched rate, where it might hear noise.
    if (link_.NowMicros() - lastAnswer > kHostIdleMicros) {
        port.SetLineFrame(base, false);
        SettleAtBaseRate(lastAnswer + kLoaderIdleMicros);
        return;
    }
    // Back to the line the probe found: the loader's own rate, or the one it measured.
    Reply reply;
    const std::uint16_t line = std::uint16_t(identity_.LineUbrr & LINK2_UBRR_MASK);
    const std::uint8_t back[] = {std::uint8_t(line & 0xFF), std::uint8_t(line >> 8),
                                 identity_.AtOtherRate()
                                     ? std::uint8_t(identity_.LineDoubleSpeed ? link2::kRateDoubleSpeed : 0)
                                     : link2::kRateOwn};
    const bool asked = link_.SendAndReceive(Link2Command::SetRate, back, 0, kCommandMicros, reply) == Failure::None &&
                       reply.State == Status::Ok;
    port.SetLineFrame(base, false);
    if (Ping(asked ? kPingMarginMicros : link2::kReplyMarginMicros))
        return;
    // Unconfirmed, the loader goes back to the switched rate, and from there to its
    // own once it has heard nothing for its idle time.
    SettleAtBaseRate(link_.LastAnswerMicros() + kLoaderConfirmMicros + kLoaderIdleMicros);
}

void Link2Loader::KeepJobRateAlive()
{
    if (baseBaud_ == 0 || link_.NowMicros() - link_.LastAnswerMicros() <= kHostIdleMicros)
        return;
    CRs232& port = link_.Port();
    const int base = baseBaud_;
    baseBaud_ = 0;
    port.SetLineFrame(base, false);
    SettleAtBaseRate(link_.LastAnswerMicros() + kLoaderIdleMicros);
    if (log_)
        log_("Line rate " + std::to_string(jobBaud_) + " was left after a pause; the job goes on at " +
             std::to_string(base) + "\r\n");
}

} // namespace tavlik
