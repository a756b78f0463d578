#include "protocol/ArduinoLoader.h"

#include "parts/PartTable.h"

#include <algorithm>

namespace tavlik {
namespace {

// optiboot 4.4 sits in the smallest boot section: 256 words on the ATmega328P, 512
// on the larger parts.
constexpr int kOwnSectionSmall = 0x200;
constexpr int kOwnSectionLarge = 0x400;
// Its STK_READ_PAGE counts a length of up to 256 bytes.
constexpr std::size_t kLongestRead = 256;
// Beside the part's erase (while the data come) and write of a page: a margin.
constexpr std::int64_t kPageMarginMicros = 1'000;
// Each attempt waits longer than the loader's LED takes after a reset, so that a
// request is never sent while the previous one may still wait in its receiver.
constexpr std::int64_t kSyncAttemptMicros = 500'000;
// Its watchdog ends the loader after a second without a byte.
constexpr std::int64_t kSessionMicros = 500'000;

} // namespace

ArduinoLoader::ArduinoLoader(CRs232& port, std::function<void(const std::string&)> report,
                             StkLoaderSettings settings)
    : StkLoader(port, std::move(report), settings, settings.ExpectedPart ? *settings.ExpectedPart : kATmega328P),
      stk_(port)
{
}

Abilities ArduinoLoader::Can() const
{
    return {Ability::ReadVersion, Ability::WriteFlash, Ability::ReadFlash, Ability::StartProgram};
}

int ArduinoLoader::OwnSectionStart(const Part& part) const
{
    return part.FlashSize - (part.FlashSize <= 0x8000 ? kOwnSectionSmall : kOwnSectionLarge);
}

std::int64_t ArduinoLoader::SessionMicros() const { return kSessionMicros; }

void ArduinoLoader::SessionStarted(bool)
{
    loaderAddress_.reset();
    readAheadPage_.reset();
}

bool ArduinoLoader::Synchronise(std::int64_t withinMicros, std::string& error)
{
    const int attempts = AttemptsWithin(withinMicros, kSyncAttemptMicros);
    return stk_.Synchronise(attempts, kSyncAttemptMicros, error);
}

bool ArduinoLoader::ReadSignature(Signature& signature, std::string& error)
{
    return Kept(stk_.ReadSignature(signature, error));
}

std::string ArduinoLoader::Describe()
{
    std::uint8_t major = 0, minor = 0;
    std::string error;
    if (!Kept(stk_.GetParameter(stk500v1::kSoftwareMajor, major, error) &&
              stk_.GetParameter(stk500v1::kSoftwareMinor, minor, error)))
        return "optiboot";
    return "optiboot " + std::to_string(major) + "." + std::to_string(minor);
}

bool ArduinoLoader::ReadVersion(std::array<std::uint8_t, 4>& version, std::string& error)
{
    std::array<std::uint8_t, 2> program{};
    const std::uint32_t end = std::uint32_t(Target().BootStart);
    if (!Kept(stk_.GetParameter(stk500v1::kSoftwareMajor, version[0], error) &&
              stk_.GetParameter(stk500v1::kSoftwareMinor, version[1], error) && ReadFlashAt(end - 2, program, error)))
        return false;
    version[2] = program[0];
    version[3] = program[1];
    return true;
}

bool ArduinoLoader::WritePage(int page, std::span<const std::uint8_t> data, std::string& error)
{
    const Part& part = Target();
    if (data.size() != std::size_t(part.PageSize) || page < 0 || page >= part.ApplicationPages()) {
        error = "arduino loader: no page " + std::to_string(page) + " of " + std::to_string(data.size()) +
                " bytes in the application area";
        return false;
    }
    // The page's address is loaded anew and a read ahead may be stale.
    loaderAddress_.reset();
    readAheadPage_.reset();
    return Kept(stk_.ProgramFlashPage(std::uint32_t(page * part.PageSize), data,
                                        part.PageProgramMicros() + kPageMarginMicros, error));
}

bool ArduinoLoader::ReadFlashAt(std::uint32_t byteAddress, std::span<std::uint8_t> data, std::string& error)
{
    if (loaderAddress_ != byteAddress && !stk_.LoadAddress(byteAddress, error)) {
        loaderAddress_.reset();
        return false;
    }
    loaderAddress_.reset();
    if (!stk_.ReadFlash(data, error))
        return false;
    loaderAddress_ = byteAddress + std::uint32_t(data.size());
    return true;
}

bool ArduinoLoader::ReadPage(int page, std::span<std::uint8_t> data, std::string& error)
{
    const Part& part = Target();
    const std::size_t pageSize = std::size_t(part.PageSize);
    if (data.size() != pageSize || page < 0 || page >= part.FlashPages()) {
        error = "arduino loader: no page " + std::to_string(page) + " of " + std::to_string(data.size()) +
                " bytes in the flash";
        return false;
    }
    if (readAheadPage_ == page) {
        std::copy_n(readAhead_.begin(), pageSize, data.begin());
        readAheadPage_.reset();
        return true;
    }
    readAheadPage_.reset();
    // Two pages in one request where they fit: half the requests, the same bytes.
    const bool twoPages = 2 * pageSize <= kLongestRead && page + 1 < part.FlashPages();
    std::array<std::uint8_t, kLongestRead> both{};
    const std::span<std::uint8_t> read(both.data(), twoPages ? 2 * pageSize : pageSize);
    if (!Kept(ReadFlashAt(std::uint32_t(std::size_t(page) * pageSize), read, error)))
        return false;
    std::copy_n(both.begin(), pageSize, data.begin());
    if (twoPages) {
        std::copy_n(both.begin() + std::ptrdiff_t(pageSize), pageSize, readAhead_.begin());
        readAheadPage_ = page + 1;
    }
    return true;
}

bool ArduinoLoader::StartProgram(std::string& error)
{
    // STK_LEAVE_PROGMODE: optiboot lets its watchdog start the application.
    const bool left = stk_.LeaveProgramming(error);
    EndSession();
    return left;
}

} // namespace tavlik
