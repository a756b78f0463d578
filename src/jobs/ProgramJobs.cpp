// The flash jobs: write the program, verify it, read the whole flash into a file.

#include "bootloader/Crc32.h"
#include "image/IntelHex.h"
#include "image/PartFit.h"
#include "jobs/JobConventions.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tavlik {

namespace {

std::size_t Offset(int page, int pageSize) { return std::size_t(page) * std::size_t(pageSize); }

// The pages of the application area the job covers, in ascending order: all of them,
// or the ones the file stored data in. The log says so when it is not all of them.
std::vector<int> CoveredPages(JobContext& job)
{
    const Part& part = job.Loader.Target();
    const int applicationPages = part.ApplicationPages();
    std::vector<int> pages;
    for (int page = 0; page < applicationPages; ++page) {
        if (!job.Input.FilePagesOnly || FileCoversPage(job.Images, page, part.PageSize))
            pages.push_back(page);
    }
    if (pages.size() != std::size_t(applicationPages))
        job.Events.Log("File pages only: " + std::to_string(pages.size()) + " of " +
                         std::to_string(applicationPages) + " pages\r\n");
    return pages;
}

// Where the progress stands after the index-th of count pages. Over the whole
// application area the bar shows the page just done; over a part of
// it (the file's pages alone, the pages a checksum found changed) how many are done,
// so that it is full when they all are, however few they are.
JobProgress ProgressOver(const JobContext& job, std::size_t index, std::size_t count)
{
    if (!job.Input.FilePagesOnly && int(count) == job.Loader.Target().ApplicationPages())
        return ShareProgress(int(index), int(count));
    return ShareProgress(int(index) + 1, int(count));
}

// Of pages, the ones whose checksum on the device differs from the program image's,
// added to differing.
bool PagesThatDiffer(JobContext& job, const std::vector<int>& pages, std::vector<int>& differing,
                     std::string& error)
{
    if (pages.empty())
        return true;
    std::vector<std::uint32_t> checksums(pages.size());
    if (!job.Loader.ReadPageChecksums(pages, checksums, error))
        return false;
    const int pageSize = job.Loader.Target().PageSize;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::uint8_t* data = job.Images.FlashImage + Offset(pages[i], pageSize);
        if (checksums[i] != Crc32({data, std::size_t(pageSize)}))
            differing.push_back(pages[i]);
    }
    return true;
}

bool ErasedInImage(const JobContext& job, int page)
{
    const int pageSize = job.Loader.Target().PageSize;
    const std::uint8_t* data = job.Images.FlashImage + Offset(page, pageSize);
    return std::all_of(data, data + pageSize, [](std::uint8_t byte) { return byte == 0xFF; });
}

// Before a write, the first pages' checksums tell whether the others are worth asking
// (the loader takes about a millisecond a page for one): a device that holds none of
// them holds another program or none, and the pages of the file that carry data are
// then written without asking. Its erased pages are still asked, since an erased
// device holds them.
constexpr std::size_t kPagesAskedFirst = 8;

bool PagesThatNeedWriting(JobContext& job, const std::vector<int>& covered, std::vector<int>& pages,
                          std::string& error)
{
    const std::size_t first = std::min(covered.size(), kPagesAskedFirst);
    if (!PagesThatDiffer(job, {covered.begin(), covered.begin() + std::ptrdiff_t(first)}, pages, error))
        return false;
    const bool holdsNoneOfThem = pages.size() == first;
    std::vector<int> asked;
    for (std::size_t i = first; i < covered.size(); ++i)
        (holdsNoneOfThem && !ErasedInImage(job, covered[i]) ? pages : asked).push_back(covered[i]);
    if (!PagesThatDiffer(job, asked, pages, error))
        return false;
    std::sort(pages.begin(), pages.end());
    return true;
}

// The job's one drain, then the pages that need the line: with page checksums only
// those that differ from the image (for a write, as PagesThatNeedWriting asks them),
// else all of them. False after reporting a failure.
bool PagesToSend(JobContext& job, const std::vector<int>& covered, std::vector<int>& pages, bool writing)
{
    job.Loader.DrainInput();
    if (!job.Loader.Can().Has(Ability::PageChecksums)) {
        pages = covered;
        return true;
    }
    pages.clear();
    std::string error;
    const bool asked =
        writing ? PagesThatNeedWriting(job, covered, pages, error) : PagesThatDiffer(job, covered, pages, error);
    if (!asked)
        ReportCommandFailure(job, error);
    return asked;
}

int ReadPagesBack(JobContext& job, const std::vector<int>& pages)
{
    const int pageSize = job.Loader.Target().PageSize;
    return WalkUnits(
        job, int(pages.size()),
        [&](int index, std::string& error) {
            const int page = pages[std::size_t(index)];
            return job.Loader.ReadPage(
                page, {job.Images.ReadBackImage + Offset(page, pageSize), std::size_t(pageSize)}, error);
        },
        [&](int index) { return ProgressOver(job, std::size_t(index), pages.size()); });
}

// The program refused before a byte goes out when it does not fit the device's part
// (a file loaded before the loader named its part).
bool ProgramFits(JobContext& job)
{
    const std::string problem =
        ProgramFitProblem(job.Images.ProgramNumBytes, job.Images.ProgramMaxAddress, job.Loader.Target());
    if (problem.empty())
        return true;
    ReportProblem(job.Events, problem);
    return false;
}

// The load said which bytes of the file lie in the classic part's boot section and are
// not written; a device whose own section begins higher takes the bytes below it, and
// the log must not go on saying otherwise. (Data at or above a section that begins
// lower does not fit, and ProgramFits refused it.)
void ReportBootSectionOfTheDevice(JobContext& job)
{
    const Part& filePart = FilePart(job.Images);
    const Part& device = job.Loader.Target();
    if (filePart != kClassicPart || device.BootStart <= filePart.BootStart)
        return;
    const std::int64_t end = std::min<std::int64_t>(device.BootStart, filePart.FlashSize);
    const int bytes = FileBytesBetween(job.Images, filePart.BootStart, end);
    if (bytes == 0)
        return;
    char line[160];
    std::snprintf(line, sizeof line,
                  "%d bytes of the file in %x-%x h lie below the device's own boot section (%x h) and are written\r\n",
                  bytes, unsigned(filePart.BootStart), unsigned(end - 1), unsigned(device.BootStart));
    job.Events.Log(line);
}

} // namespace

int WriteProgram(JobContext& job)
{
    if (!ProgramFits(job))
        return 0;
    ReportBootSectionOfTheDevice(job);
    const std::vector<int> covered = CoveredPages(job);
    std::vector<int> pages;
    if (!PagesToSend(job, covered, pages, true))
        return 0;
    if (pages.size() != covered.size())
        job.Events.Log("Skipped " + std::to_string(covered.size() - pages.size()) + " of " +
                         std::to_string(covered.size()) + " pages: the device holds them already\r\n");
    std::string error;
    const bool written = job.Loader.WritePages(
        pages, std::span<const std::uint8_t>(job.Images.FlashImage),
        [&](std::size_t index) {
            job.Events.UnitDone(ProgressOver(job, index, pages.size()));
            return !Stopped(job);
        },
        error);
    if (!written)
        return Stopped(job) ? 0 : ReportCommandFailure(job, error);
    job.Events.AllUnitsDone();
    return ReportSuccess(job.Events, "WriteProgram OK", "WriteProgramOK\r\n");
}

int VerifyProgram(JobContext& job)
{
    if (!ProgramFits(job))
        return 0;
    const std::vector<int> covered = CoveredPages(job);
    std::vector<int> differing;
    if (!PagesToSend(job, covered, differing, false))
        return 0;
    // A page whose checksum matched holds the image's bytes: it is not read again.
    const int pageSize = job.Loader.Target().PageSize;
    for (const int page : covered) {
        if (!std::binary_search(differing.begin(), differing.end(), page))
            std::copy_n(job.Images.FlashImage + Offset(page, pageSize), pageSize,
                        job.Images.ReadBackImage + Offset(page, pageSize));
    }
    if (!ReadPagesBack(job, differing))
        return 0;
    // Compared on the host, over the pages covered; the boot section above the
    // application area is never looked at.
    int mismatches = 0;
    for (const int page : covered)
        mismatches += CountMismatches(job.Images.ReadBackImage + Offset(page, pageSize),
                                      job.Images.FlashImage + Offset(page, pageSize), pageSize);
    return ReportComparison(job.Events, mismatches, "VerifyProgram OK\r\n");
}

int ReadProgramToFile(JobContext& job)
{
    const Part& part = job.Loader.Target();
    const int pages = part.FlashPages();
    const int read = RunUnits(
        job, pages,
        [&](int page, std::string& error) {
            return job.Loader.ReadPage(
                page, {job.Images.ReadBackImage + Offset(page, part.PageSize), std::size_t(part.PageSize)}, error);
        },
        [pages](int page) {
            // The classic part's bar counts the pages on the write's scale, full from
            // page 248 on; a part of another size fills it as its pages go.
            return pages == kClassicPart.FlashPages() ? JobProgress{page, pages, kClassicPart.ApplicationPages()}
                                                      : ShareProgress(page, pages);
        });
    if (!read)
        return 0;
    // The program's save dialog starts at the EEPROM file's path.
    return SaveReadBack(job, "Запись программы в файл", job.Images.EepromFileName, nullptr, job.Images.ReadBackImage,
                        part.FlashSize);
}

} // namespace tavlik
