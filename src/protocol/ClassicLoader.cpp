/*
 * Puts the ClassicLink commands behind the BootLoader and PageBuffer interfaces. The constructor
 * trims a copy of the part to what a one-byte page or block number can address, and Target() hands
 * out that copy, so callers plan their work on the reachable range. The transfers check the span's
 * size first, then pass its bare pointer to the link and turn the link's 1 or 0 into true or
 * false. Failure texts come back through error.
 */
#include "protocol/ClassicLoader.h"

#include "parts/PartTable.h"

#include <algorithm>

namespace tavlik {
static_assert(kClassicPart.PageSize == kPageSize, "the classic commands move the classic part's pages");
static_assert(kClassicPart.BootStart == CLASSIC_BOOT_START, "the classic loader's section is the classic part's");

// What the commands reach of the flash and the EEPROM.
constexpr int kReachedFlash = 256 * kPageSize;
// 256 blocks of 16 bytes: 4096 bytes.
constexpr int kReachedEeprom = 256 * kEepromBlockSize;

ClassicLoader::ClassicLoader(ClassicLink& link, const Part& part) : link_(link), target_(part)
{
    // The loader on a part with other pages maps the 256-byte pages onto its own.
    target_.PageSize = kPageSize;
    // A part with 131072 bytes of flash is cut to 65536. Its new name is built in name_ and
    // target_ points at those characters, so name_ must stay unchanged while target_ is in use.
    if (part.FlashSize > kReachedFlash) {
        name_ = std::string(part.Name) + " (its first 64 KB: the classic commands)";
        target_.Name = name_.c_str();
        target_.FlashSize = kReachedFlash;
        // A boot section starting at 122880 is clipped to 65536, which equals FlashSize: every
        // page in reach then lies below BootStart.
        target_.BootStart = std::min(part.BootStart, kReachedFlash);
    }
    target_.EepromSize = std::min(part.EepromSize, kReachedEeprom);
}

Abilities ClassicLoader::Can() const
{
    return {Ability::ReadVersion, Ability::WriteFlash,   Ability::ReadFlash, Ability::WriteEeprom,
            Ability::ReadEeprom,  Ability::ReadFuses,    Ability::WriteLock, Ability::StartProgram,
            Ability::PageBuffer};
}

const Part& ClassicLoader::Target() const
{
    return target_;
}

bool ClassicLoader::ReadVersion(std::array<std::uint8_t, 4>& version, std::string& error)
{
    if (link_.ReadVersion(version.data()) != 0)
        return true;
    // 'V' and 'v' have no texts of their own: they end with no code or status byte.
    error = "Error RS at ReadVersion";
    return false;
}

bool ClassicLoader::WritePage(int page, std::span<const std::uint8_t> data, std::string& error)
{
    if (WrongSize(*this, data.size(), kPageSize, "a page", error))
        return false;
    // PageWrite loads the device's page buffer before programming, so whatever WriteBuffer left
    // there is replaced. Only the low byte of page is sent: page 256 would go out as 0.
    return link_.PageWrite(data.data(), page, &error) != 0;
}

bool ClassicLoader::ReadPage(int page, std::span<std::uint8_t> data, std::string& error)
{
    if (WrongSize(*this, data.size(), kPageSize, "a page", error))
        return false;
    // The link stores bytes as they arrive, before the checksum is known, so after a failure data
    // may be partly overwritten.
    return link_.ReadPage(data.data(), page, &error) != 0;
}

bool ClassicLoader::WriteEeprom(int address, std::span<const std::uint8_t> data, std::string& error)
{
    if (WrongSize(*this, data.size(), kEepromBlockSize, "an EEPROM block", error))
        return false;
    // The division drops the remainder: address 37 selects block 2, which starts at 32. Addresses
    // therefore have to be multiples of 16.
    return link_.WriteEep(address / kEepromBlockSize, data.data(), &error) != 0;
}

bool ClassicLoader::ReadEeprom(int address, std::span<std::uint8_t> data, std::string& error)
{
    if (WrongSize(*this, data.size(), kEepromBlockSize, "an EEPROM block", error))
        return false;
    return link_.ReadEep(address / kEepromBlockSize, data.data(), &error) != 0;
}

bool ClassicLoader::ReadFuseBytes(std::array<std::uint8_t, 4>& fuses, std::string& error)
{
    // The link copies the bytes out only after the whole reply has passed its checks, so a failure
    // leaves fuses as it was.
    return link_.ReadFuseBytes(fuses.data(), &error) != 0;
}

bool ClassicLoader::WriteLockBits(std::uint8_t lock, std::string& error)
{
    return link_.WriteBlbBits(lock, &error) != 0;
}

bool ClassicLoader::StartProgram(std::string& error)
{
    return link_.StartProgram(&error) != 0;
}

bool ClassicLoader::WriteBuffer(std::span<const std::uint8_t> data, std::string& error)
{
    if (WrongSize(*this, data.size(), kPageSize, "a page buffer", error))
        return false;
    return link_.WriteBuffer(data.data(), &error) != 0;
}

bool ClassicLoader::ReadBuffer(std::span<std::uint8_t> data, std::string& error)
{
    if (WrongSize(*this, data.size(), kPageSize, "a page buffer", error))
        return false;
    return link_.ReadBuffer(data.data(), &error) != 0;
}

bool ClassicLoader::CompareBuffer(int page, std::string& error)
{
    // False means either a difference or a failed exchange; only the text in error tells them
    // apart.
    return link_.Compare(page, &error) != 0;
}

} // namespace tavlik
