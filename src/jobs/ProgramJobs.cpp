// The flash jobs: write the program, verify it, read the whole flash into a file.

#include "image/IntelHex.h"
#include "jobs/JobConventions.h"

#include <vector>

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

// The pages of the program range the job covers, in ascending order: all 248, or
// the ones the file stored data in. The log says so when it is not all of them.
std::vector<int> CoveredPages(JobContext& job)
{
    std::vector<int> pages;
    for (int page = 0; page < kProgramPages; ++page) {
        if (!job.FilePagesOnly || job.Images.ProgramFilePages[page])
            pages.push_back(page);
    }
    if (pages.size() != std::size_t(kProgramPages))
        job.Ui.AppendLog("File pages only: " + std::to_string(pages.size()) + " of " +
                         std::to_string(kProgramPages) + " pages\r\n");
    return pages;
}

// Runs command(page, errorText) over pages. Over all of them the bar shows the page
// just done, as it always has; over the file's pages alone it shows how many are
// done, so that it is full when they all are, however few they are.
template <class Command>
int RunOverPages(JobContext& job, const std::vector<int>& pages, Command&& command)
{
    const int count = int(pages.size());
    const bool filePages = job.FilePagesOnly;
    return RunUnits(
        job, count, [&](int index, std::string* error) { return command(pages[std::size_t(index)], error); },
        [count, filePages](int index) {
            return filePages ? ShareProgress(index + 1, count) : PageProgress(index, kProgramPages);
        });
}

} // namespace

int WriteProgram(JobContext& job)
{
    const std::uint8_t* image = job.Images.FlashImage;
    const std::vector<int> pages = CoveredPages(job);
    const int written = RunOverPages(job, pages, [&](int page, std::string* error) {
        return job.Link.PageWrite(image + page * kPageSize, page, error);
    });
    if (!written)
        return 0;
    return ReportSuccess(job.Ui, "WriteProgram OK", "WriteProgramOK\r\n");
}

int VerifyProgram(JobContext& job)
{
    std::uint8_t* readBack = job.Images.ReadBackImage;
    const std::vector<int> pages = CoveredPages(job);
    const int read = RunOverPages(job, pages, [&](int page, std::string* error) {
        return job.Link.ReadPage(readBack + page * kPageSize, page, error);
    });
    if (!read)
        return 0;
    // Compared on the host, over the pages read; the boot section above the program
    // range is never looked at.
    int mismatches = 0;
    for (const int page : pages)
        mismatches += CountMismatches(readBack + page * kPageSize, job.Images.FlashImage + page * kPageSize, kPageSize);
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
