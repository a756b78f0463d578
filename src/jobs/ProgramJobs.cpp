// The flash jobs: write the program, verify it, read the whole flash into a file.

#include "image/IntelHex.h"
#include "jobs/JobLoop.h"

namespace tavlik {

namespace {

int ReadFlashPages(JobContext& job, int pages)
{
    std::uint8_t* readBack = job.Images.ReadBackImage;
    return RunUnits(
        job, pages,
        [&](int page, std::string* error) { return job.Link.ReadPage(readBack + page * kPageSize, page, error); },
        [&](int page) { return PageProgress(page, pages); });
}

} // namespace

int WriteProgram(JobContext& job)
{
    const std::uint8_t* image = job.Images.FlashImage;
    int written = RunUnits(
        job, kProgramPages,
        [&](int page, std::string* error) { return job.Link.PageWrite(image + page * kPageSize, page, error); },
        [](int page) { return PageProgress(page, kProgramPages); });
    if (!written)
        return 0;
    return ReportSuccess(job.Ui, "WriteProgram OK", "WriteProgramOK\r\n");
}

int VerifyProgram(JobContext& job)
{
    if (!ReadFlashPages(job, kProgramPages))
        return 0;
    // Compared on the host; the boot section above the program range is never looked at.
    int mismatches = CountMismatches(job.Images.ReadBackImage, job.Images.FlashImage, kProgramPages * kPageSize);
    return ReportComparison(job.Ui, mismatches, "VerifyProgram OK\r\n");
}

int ReadProgramToFile(JobContext& job)
{
    if (!ReadFlashPages(job, kFlashPages))
        return 0;
    // The dialog starts at the EEPROM file's path, not the program's, as it always has.
    std::string path;
    if (!AskHexSavePath(job.Ui, "Запись программы в файл", job.Images.EepromFileName, path))
        return 0;
    return SaveHexFile(path, job.Images.ReadBackImage, kFlashSize, job.Ui);
}

} // namespace tavlik
