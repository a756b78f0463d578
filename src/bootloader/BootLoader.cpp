/*
 * Supplies the fallback behaviour of a loader and the argument checks that go with it. Optional
 * operations fail at once with a text built from the loader's name and the ability, leaving their
 * output arguments untouched. Writing several pages is built on the single-page operation that
 * each protocol provides, after the whole page list has been checked against the image.
 */
#include "bootloader/BootLoader.h"

namespace tavlik {
namespace {

const char* WhatItDoes(Ability ability)
{
    switch (ability) {
    case Ability::ReadVersion: return "read the versions";
    case Ability::WriteFlash: return "write the flash";
    case Ability::ReadFlash: return "read the flash";
    case Ability::WriteEeprom: return "write the EEPROM";
    case Ability::ReadEeprom: return "read the EEPROM";
    case Ability::ReadFuses: return "read the fuse and lock bytes";
    case Ability::WriteLock: return "write the lock bits";
    case Ability::StartProgram: return "start the program";
    case Ability::PageBuffer: return "load and read back its page buffer";
    case Ability::PageChecksums: return "send page checksums";
    }
    // Reached only by a value outside the enumeration. Leaving out a default label lets the
    // compiler warn when a new ability has no text.
    return "do that";
}

// Always returns false, so an operation can set its error and fail in one statement.
bool Cannot(const BootLoader& loader, Ability ability, std::string& error)
{
    error = CannotText(loader, ability);
    return false;
}

} // namespace

std::string CannotText(const BootLoader& loader, Ability ability)
{
    return "The " + std::string(loader.Name()) + " loader cannot " + WhatItDoes(ability);
}

bool WrongSize(const BootLoader& loader, std::size_t size, int expected, const char* what, std::string& error)
{
    if (size == std::size_t(expected))
        return false;
    error = std::string(loader.Name()) + " loader: " + what + " of " + std::to_string(size) + " bytes, not " +
            std::to_string(expected);
    return true;
}

bool PagesOutsideImage(const BootLoader& loader, std::span<const int> pages, std::span<const std::uint8_t> image,
                       std::string& error)
{
    const std::size_t pageSize = std::size_t(loader.Target().PageSize);
    for (const int page : pages) {
        // The sign is tested first, since a negative page would turn into a huge number in the
        // cast. With 128-byte pages and a 256-byte image, page 1 ends at 256 and passes, while
        // page 2 would end at 384 and is rejected.
        if (page >= 0 && (std::size_t(page) + 1) * pageSize <= image.size())
            continue;
        error = std::string(loader.Name()) + " loader: page " + std::to_string(page) + " lies beyond an image of " +
                std::to_string(image.size()) + " bytes";
        return true;
    }
    return false;
}

bool BootLoader::WritePages(std::span<const int> pages, std::span<const std::uint8_t> image, const PageDone& done,
                            std::string& error)
{
    // Checking the full list first means a bad last page stops the call before any page is
    // written, and keeps the subspan below within the image.
    if (PagesOutsideImage(*this, pages, image, error))
        return false;
    const std::size_t pageSize = std::size_t(Target().PageSize);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The order of the two tests matters: done is called only for a page that was written.
        // When done returns false, error is left alone, which is how a caller tells a requested
        // stop from a failed write. Pages already written stay written in both cases.
        if (!WritePage(pages[i], image.subspan(std::size_t(pages[i]) * pageSize, pageSize), error) || !done(i))
            return false;
    }
    return true;
}

bool BootLoader::ReadPageChecksums(std::span<const int>, std::span<std::uint32_t>, std::string& error)
{
    return Cannot(*this, Ability::PageChecksums, error);
}

bool BootLoader::WriteEeprom(int, std::span<const std::uint8_t>, std::string& error)
{
    return Cannot(*this, Ability::WriteEeprom, error);
}

bool BootLoader::ReadEeprom(int, std::span<std::uint8_t>, std::string& error)
{
    return Cannot(*this, Ability::ReadEeprom, error);
}

bool BootLoader::ReadFuseBytes(std::array<std::uint8_t, 4>&, std::string& error)
{
    return Cannot(*this, Ability::ReadFuses, error);
}

bool BootLoader::WriteLockBits(std::uint8_t, std::string& error)
{
    return Cannot(*this, Ability::WriteLock, error);
}

bool BootLoader::StartProgram(std::string& error)
{
    return Cannot(*this, Ability::StartProgram, error);
}

} // namespace tavlik
