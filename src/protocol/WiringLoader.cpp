#include "protocol/WiringLoader.h"

#include "parts/PartTable.h"

#include <algorithm>
#include <vector>

namespace tavlik {
namespace {

using stk500v2::Fuse;

// The stock loader keeps twice its boot section's words below the top of the flash
// out of its erase count: 2 x 8192 on parts above 60 KB, 2 x 2048 on the others.
constexpr int kLargeOwnSpan = 0x4000;
constexpr int kSmallOwnSpan = 0x1000;
// Beside the part's own times to erase and write a page and to program an EEPROM byte.
constexpr std::int64_t kPageMarginMicros = 3'000;
constexpr std::int64_t kEepromByteMarginMicros = 600;
constexpr std::int64_t kSyncAttemptMicros = 300'000;
// Inside a session the loader leaves for a programmed application after about 5 s
// without a byte.
constexpr std::int64_t kSessionMicros = 2'500'000;

} // namespace

WiringLoader::WiringLoader(CRs232& port, std::function<void(const std::string&)> report,
                           StkLoaderSettings settings)
    : StkLoader(port, std::move(report), settings, settings.ExpectedPart ? *settings.ExpectedPart : kATmega2560),
      stk_(port)
{
}

Abilities WiringLoader::Can() const
{
    return {Ability::ReadVersion, Ability::WriteFlash, Ability::ReadFlash,    Ability::WriteEeprom,
            Ability::ReadEeprom,  Ability::ReadFuses,  Ability::WriteLock, Ability::StartProgram};
}

int WiringLoader::OwnSectionStart(const Part& part) const
{
    return part.FlashSize - (part.FlashSize > 0xF000 ? kLargeOwnSpan : kSmallOwnSpan);
}

std::int64_t WiringLoader::SessionMicros() const { return kSessionMicros; }

void WiringLoader::SessionStarted(bool afterReset)
{
    // A loader just reset starts at address 0 with its count at page 0; one found
    // listening may have been used before.
    address_ = afterReset ? std::optional<std::uint32_t>(0) : std::nullopt;
    nextErasedPage_ = afterReset ? std::optional<int>(0) : std::nullopt;
}

bool WiringLoader::Synchronise(std::int64_t withinMicros, std::string& error)
{
    const int attempts = AttemptsWithin(withinMicros, kSyncAttemptMicros);
    std::string signOn;
    return stk_.Synchronise(attempts, kSyncAttemptMicros, signOn, error);
}

bool WiringLoader::ReadSignature(Signature& signature, std::string& error)
{
    return Kept(stk_.ReadSignature(signature, error));
}

std::string WiringLoader::Describe()
{
    std::uint8_t major = 0, minor = 0;
    std::string error;
    if (!Kept(stk_.GetParameter(stk500v2::kParameterSoftwareMajor, major, error) &&
              stk_.GetParameter(stk500v2::kParameterSoftwareMinor, minor, error)))
        return "STK500v2";
    return "STK500v2 " + std::to_string(major) + "." + std::to_string(minor);
}

bool WiringLoader::AddressAt(std::uint32_t internal, std::uint32_t word, bool extended, std::string& error)
{
    if (address_ == internal)
        return true;
    address_.reset();
    if (!stk_.LoadAddress(word, extended, error))
        return false;
    // The loader shifts what it is given into a byte address.
    address_ = word << 1;
    return true;
}

bool WiringLoader::ReadFlashAt(std::uint32_t byteAddress, std::span<std::uint8_t> data, std::string& error)
{
    if (!AddressAt(byteAddress, byteAddress / 2, Extended(), error))
        return false;
    address_.reset();
    if (!stk_.ReadFlash(data, error))
        return false;
    address_ = byteAddress + std::uint32_t(data.size());
    return true;
}

bool WiringLoader::ReadVersion(std::array<std::uint8_t, 4>& version, std::string& error)
{
    std::array<std::uint8_t, 2> program{};
    const std::uint32_t end = std::uint32_t(Target().BootStart);
    if (!Kept(stk_.GetParameter(stk500v2::kParameterSoftwareMajor, version[0], error) &&
              stk_.GetParameter(stk500v2::kParameterSoftwareMinor, version[1], error) &&
              ReadFlashAt(end - 2, program, error)))
        return false;
    version[2] = program[0];
    version[3] = program[1];
    return true;
}

bool WiringLoader::WriteCountedPage(int page, std::span<const std::uint8_t> data, std::string& error)
{
    const std::uint32_t at = std::uint32_t(page) * std::uint32_t(Target().PageSize);
    if (!AddressAt(at, at / 2, Extended(), error))
        return false;
    address_.reset();
    nextErasedPage_.reset();
    if (!stk_.ProgramFlash(data, Target().PageProgramMicros() + kPageMarginMicros, error))
        return false;
    address_ = at + std::uint32_t(data.size());
    nextErasedPage_ = page + 1;
    return true;
}

bool WiringLoader::WritePage(int page, std::span<const std::uint8_t> data, std::string& error)
{
    const Part& part = Target();
    if (data.size() != std::size_t(part.PageSize) || page < 0 || page >= part.ApplicationPages()) {
        error = "wiring loader: no page " + std::to_string(page) + " of " + std::to_string(data.size()) +
                " bytes in the application area";
        return false;
    }
    if (!nextErasedPage_ || *nextErasedPage_ > page) {
        // Only a chip erase starts the count again; the stock loader erases nothing
        // for it and answers STATUS_CMD_FAILED.
        std::uint8_t status = 0;
        if (!Kept(stk_.ChipErase(status, error)))
            return false;
        nextErasedPage_ = 0;
    }
    std::vector<std::uint8_t> kept(std::size_t(part.PageSize));
    while (*nextErasedPage_ < page) {
        const int below = *nextErasedPage_;
        if (!Kept(ReadFlashAt(std::uint32_t(below) * std::uint32_t(part.PageSize), kept, error) &&
                  WriteCountedPage(below, kept, error)))
            return false;
    }
    return Kept(WriteCountedPage(page, data, error));
}

bool WiringLoader::ReadPage(int page, std::span<std::uint8_t> data, std::string& error)
{
    const Part& part = Target();
    if (data.size() != std::size_t(part.PageSize) || page < 0 || page >= part.FlashPages()) {
        error = "wiring loader: no page " + std::to_string(page) + " of " + std::to_string(data.size()) +
                " bytes in the flash";
        return false;
    }
    return Kept(ReadFlashAt(std::uint32_t(page) * std::uint32_t(part.PageSize), data, error));
}

bool WiringLoader::WriteEeprom(int address, std::span<const std::uint8_t> data, std::string& error)
{
    // The loader writes each byte at half its own address and moves on by two.
    const std::uint32_t at = std::uint32_t(address);
    if (!Kept(AddressAt(2 * at, at, false, error)))
        return false;
    address_.reset();
    const std::int64_t byteMicros = Target().EepromByteMicros + kEepromByteMarginMicros;
    if (!Kept(stk_.ProgramEeprom(data, std::int64_t(data.size()) * byteMicros, error)))
        return false;
    address_ = 2 * (at + std::uint32_t(data.size()));
    return true;
}

bool WiringLoader::ReadEeprom(int address, std::span<std::uint8_t> data, std::string& error)
{
    // The loader reads from its own address, twice what was loaded, and moves on by
    // one: from 0 on, block after block, it needs no address at all.
    const std::uint32_t at = std::uint32_t(address);
    if (!Kept(AddressAt(at, at / 2, false, error)))
        return false;
    address_.reset();
    if (!Kept(stk_.ReadEeprom(data, error)))
        return false;
    address_ = at + std::uint32_t(data.size());
    return true;
}

bool WiringLoader::ReadFuseBytes(std::array<std::uint8_t, 4>& fuses, std::string& error)
{
    // In the order of the boundary: low, lock, extended, high.
    return Kept(stk_.ReadFuse(Fuse::Low, fuses[0], error) && stk_.ReadLock(fuses[1], error) &&
                stk_.ReadFuse(Fuse::Extended, fuses[2], error) && stk_.ReadFuse(Fuse::High, fuses[3], error));
}

bool WiringLoader::WriteLockBits(std::uint8_t lock, std::string& error)
{
    return Kept(stk_.ProgramLock(lock, error));
}

bool WiringLoader::StartProgram(std::string& error)
{
    // CMD_LEAVE_PROGMODE_ISP: the loader jumps to the application.
    const bool left = stk_.LeaveProgramming(error);
    EndSession();
    return left;
}

} // namespace tavlik
