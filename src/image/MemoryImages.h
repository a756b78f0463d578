#pragma once
// The four memory images with the input file paths and the results of the last load
// of each file. Fixed arrays: nothing is allocated for a load or a job.

#include <cstdint>
#include <string>

namespace tavlik {

constexpr int kFlashSize = 0x10000;
constexpr int kEepromSize = 0x800;
constexpr int kFlashPageSize = 256;
constexpr int kFlashPageCount = kFlashSize / kFlashPageSize;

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
    // The flash pages that the last program file load stored data in (none after a
    // failed load): what the jobs cover when asked for the file's pages only.
    bool ProgramFilePages[kFlashPageCount] = {};
};

} // namespace tavlik
