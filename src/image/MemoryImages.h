#pragma once
// The four memory images with the input file paths and the results of the last load
// of each file. Fixed arrays: nothing is allocated for a load or a job.

#include "parts/PartTable.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tavlik {

// The images hold the largest part's memories; a load or a job uses its part's share.
constexpr int kFlashCapacity = std::ranges::max(kParts, {}, &Part::FlashSize).FlashSize;
constexpr int kEepromCapacity = std::ranges::max(kParts, {}, &Part::EepromSize).EepromSize;

// The program file's data is counted in pieces this large: the smallest flash page an
// AVR has, not only those of the table, so that the counts say which pages of any part
// a loader may name the file covers (every page size is a power of two from it up).
constexpr int kFileMarkSize = 32;
static_assert(std::ranges::min(kParts, {}, &Part::PageSize).PageSize % kFileMarkSize == 0);

struct MemoryImages {
    std::uint8_t FlashImage[kFlashCapacity];
    std::uint8_t EepromImage[kEepromCapacity];
    std::uint8_t ReadBackImage[kFlashCapacity];
    std::uint8_t EepromReadBackImage[kEepromCapacity];
    // The part that the user named for the files (--part, the profile), or null: the
    // files then load for the classic part, and the loader's answer names the part.
    const Part* NamedPart = nullptr;
    // The part the files load for when none is named: the classic part, or for a loader
    // that learns its part from the board, the largest one it may be (the jobs check the
    // files again against the board's part before anything is written).
    const Part* UnnamedPart = &kClassicPart;
    std::string ProgramFileName;
    std::string EepromFileName;
    int ProgramNumBytes = 0;
    std::int64_t ProgramMaxAddress = 0;
    int EepromNumBytes = 0;
    std::int64_t EepromMaxAddress = 0;
    // How many data bytes the last program file load stored in each kFileMarkSize piece
    // of flash (none after a failed load): the pages the jobs cover when asked for the
    // file's pages only are those with any.
    int ProgramFilePages[kFlashCapacity / kFileMarkSize] = {};
};

// The part the files load for: up to its flash and EEPROM sizes.
inline const Part& FilePart(const MemoryImages& images)
{
    return images.NamedPart != nullptr ? *images.NamedPart : *images.UnnamedPart;
}

// How many data bytes the last program load stored from address from up to to (both
// multiples of kFileMarkSize, within the flash image).
inline int FileBytesBetween(const MemoryImages& images, std::int64_t from, std::int64_t to)
{
    int bytes = 0;
    for (std::int64_t piece = from / kFileMarkSize; piece < to / kFileMarkSize; ++piece)
        bytes += images.ProgramFilePages[piece];
    return bytes;
}

// Whether the last program load stored data in page (of pageSize bytes, a multiple of
// kFileMarkSize).
inline bool FileCoversPage(const MemoryImages& images, int page, int pageSize)
{
    const std::int64_t start = std::int64_t(page) * pageSize;
    return FileBytesBetween(images, start, start + pageSize) > 0;
}

} // namespace tavlik
