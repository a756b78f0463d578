#pragma once
// The four memory images with the input file paths and the results of the last load
// of each file. Fixed arrays: nothing is allocated for a load or a job.

#include <cstdint>
#include <string>

namespace tavlik {

constexpr int kFlashSize = 0x10000;
constexpr int kEepromSize = 0x800;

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
};

} // namespace tavlik
