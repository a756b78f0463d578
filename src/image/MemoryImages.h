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
// The program range; the boot section above it (0xF800..0xFFFF) is never written.
constexpr int kProgramSize = 0xF800;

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
    // How many data bytes the last program file load stored in each flash page (none
    // after a failed load): the pages the jobs cover when asked for the file's pages
    // only are those with any.
    int ProgramFilePages[kFlashPageCount] = {};
};

} // namespace tavlik
