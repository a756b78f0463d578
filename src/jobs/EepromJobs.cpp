// The EEPROM jobs: write and verify the loaded range, read the whole EEPROM into a file.

#include "image/IntelHex.h"
#include "image/PartFit.h"
#include "jobs/JobConventions.h"

#include <algorithm>

namespace tavlik {

namespace {

// The loaded file's range: blocks 0 up to the one holding its highest address.
// The loader keeps that address inside the image; the clamp only guards the arrays
// and the part's EEPROM.
int LoadedEepromEnd(const JobContext& job)
{
    const int size = std::min(kEepromCapacity, job.Loader.Target().EepromSize);
    return int(std::clamp<std::int64_t>(job.Images.EepromMaxAddress, 0, size - 1));
}

// Runs command(address, block, errorText) over the blocks from address 0 up to and
// including the one that holds lastAddress, the progress on a scale ending at
// scaleAddress.
template <class Command>
int RunBlocks(JobContext& job, int lastAddress, int scaleAddress, Command&& command)
{
    const int blockSize = job.Loader.EepromBlockSize();
    return RunUnits(
        job, lastAddress / blockSize + 1,
        [&](int block, std::string& error) { return command(block * blockSize, std::size_t(blockSize), error); },
        [&](int block) { return BlockProgress(block * blockSize, scaleAddress); });
}

int ReadEepromBlocks(JobContext& job, int lastAddress, int scaleAddress)
{
    std::uint8_t* readBack = job.Images.EepromReadBackImage;
    return RunBlocks(job, lastAddress, scaleAddress, [&](int address, std::size_t size, std::string& error) {
        return job.Loader.ReadEeprom(address, {readBack + address, size}, error);
    });
}

// The EEPROM file refused before a byte goes out when it does not fit the device's
// part (a file loaded before the loader named its part).
bool EepromFits(JobContext& job)
{
    const std::string problem =
        EepromFitProblem(job.Images.EepromNumBytes, job.Images.EepromMaxAddress, job.Loader.Target());
    if (problem.empty())
        return true;
    ReportProblem(job.Events, problem);
    return false;
}

} // namespace

int WriteEeprom(JobContext& job)
{
    if (!EepromFits(job))
        return 0;
    const int end = LoadedEepromEnd(job);
    const std::uint8_t* image = job.Images.EepromImage;
    // Bytes of the last block above the end go out as the image holds them (0xFF).
    const int written = RunBlocks(job, end, end, [&](int address, std::size_t size, std::string& error) {
        return job.Loader.WriteEeprom(address, {image + address, size}, error);
    });
    if (!written)
        return 0;
    return ReportSuccess(job.Events, "OK", "WriteEeprom OK\r\n");
}

int VerifyEeprom(JobContext& job)
{
    if (!EepromFits(job))
        return 0;
    const int end = LoadedEepromEnd(job);
    if (!ReadEepromBlocks(job, end, end))
        return 0;
    // Only the loaded range counts, not the rest of its last block.
    int mismatches = CountMismatches(job.Images.EepromReadBackImage, job.Images.EepromImage, end + 1);
    return ReportComparison(job.Events, mismatches, "VerifyEeprom OK\r\n");
}

int ReadEepromToFile(JobContext& job)
{
    const int size = job.Loader.Target().EepromSize;
    if (!ReadEepromBlocks(job, size - 1, size))
        return 0;
    // Remembered before the file is opened, so the next dialog starts there even when
    // the save fails.
    return SaveReadBack(job, "Запись ПЗУ в файл", job.Images.EepromFileName, &job.Images.EepromFileName,
                        job.Images.EepromReadBackImage, size);
}

} // namespace tavlik
