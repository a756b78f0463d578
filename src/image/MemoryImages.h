#pragma once
// The four memory images with the input file paths and the results of the last load
// of each file. Fixed arrays: nothing is allocated for a load or a job.

#include "parts/PartTable.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tavlik {

// The images hold the classic part's memories.
constexpr int kFlashSize = kClassicPart.FlashSize;
constexpr int kEepromSize = kClassicPart.EepromSize;
// The classic part's application area; its boot section above (0xF800..0xFFFF) is
// never written.
constexpr int kProgramSize = kClassicPart.BootStart;

// The program file's data is counted in pieces this large: the smallest flash page of
// the parts, so that the counts say which pages of any part the file covers.
constexpr int kFileMarkSize = std::ranges::min(kParts, {}, &Part::PageSize).PageSize;

struct MemoryImages {
    std::uint8_t FlashImage[kFlashSize];
    std::uint8_t EepromImage[kEepromSize];
    std::uint8_t ReadBackImage[kFlashSize];
    std::uint8_t EepromReadBackImage[kEepromSize];
    std::string ProgramFileName;
    std::string EepromFileName;
    int ProgramNumBytes = 0;
    int ProgramMaxAddress = 0;
    int EepromNumBytes = 0;
    int EepromMaxAddress = 0;
    // How many data bytes the last program file load stored in each kFileMarkSize piece
    // of flash (none after a failed load): the pages the jobs cover when asked for the
    // file's pages only are those with any.
    int ProgramFilePages[kFlashSize / kFileMarkSize] = {};
};

// Whether the last program load stored data in page (of pageSize bytes, a multiple of
// kFileMarkSize).
inline bool FileCoversPage(const MemoryImages& images, int page, int pageSize)
{
    const int* first = images.ProgramFilePages + page * pageSize / kFileMarkSize;
    return std::any_of(first, first + pageSize / kFileMarkSize, [](int bytes) { return bytes > 0; });
}

} // namespace tavlik
