// The EEPROM jobs: write and verify the loaded range, read the whole EEPROM into a file.

#include "image/IntelHex.h"
#include "jobs/JobConventions.h"

#include <algorithm>

namespace tavlik {

namespace {

// The loaded file's range: blocks 0 up to the one holding its highest address.
// The loader keeps that address inside the image; the clamp only guards the arrays.
int LoadedEepromEnd(const MemoryImages& images)
{
    return std::clamp(images.EepromMaxAddress, 0, kEepromSize - 1);
}

int ReadEepromBlocks(JobContext& job, int blocks, int scaleAddress)
{
    std::uint8_t* readBack = job.Images.EepromReadBackImage;
    return RunUnits(
        job, blocks,
        [&](int block, std::string* error) {
            return job.Link.ReadEep(block, readBack + block * kEepromBlockSize, error);
        },
        [&](int block) { return BlockProgress(block * kEepromBlockSize, scaleAddress); });
}

} // namespace

int WriteEeprom(JobContext& job)
{
    const int end = LoadedEepromEnd(job.Images);
    const std::uint8_t* image = job.Images.EepromImage;
    // Bytes of the last block above the end go out as the image holds them (0xFF).
    int written = RunUnits(
        job, end / kEepromBlockSize + 1,
        [&](int block, std::string* error) {
            return job.Link.WriteEep(block, image + block * kEepromBlockSize, error);
        },
        [&](int block) { return BlockProgress(block * kEepromBlockSize, end); });
    if (!written)
        return 0;
    return ReportSuccess(job.Ui, "OK", "WriteEeprom OK\r\n");
}

int VerifyEeprom(JobContext& job)
{
    const int end = LoadedEepromEnd(job.Images);
    if (!ReadEepromBlocks(job, end / kEepromBlockSize + 1, end))
        return 0;
    // Only the loaded range counts, not the rest of its last block.
    int mismatches = CountMismatches(job.Images.EepromReadBackImage, job.Images.EepromImage, end + 1);
    return ReportComparison(job.Ui, mismatches, "VerifyEeprom OK\r\n");
}

int ReadEepromToFile(JobContext& job)
{
    if (!ReadEepromBlocks(job, kEepromBlocks, kEepromSize))
        return 0;
    std::string path;
    if (!AskHexSavePath(job.Ui, "Запись ПЗУ в файл", job.Images.EepromFileName, path))
        return 0;
    // Remembered before the file is opened, so the next dialog starts there even when
    // the save fails.
    job.Images.EepromFileName = path;
    return SaveHexFile(path, job.Images.EepromReadBackImage, kEepromSize, job.Ui);
}

} // namespace tavlik
