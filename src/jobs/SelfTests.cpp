// The link self tests: send known data through the device's buffer, flash page 0 or
// EEPROM block 0 and compare what comes back.

#include "jobs/JobConventions.h"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace tavlik {

namespace {

// The buffer and EEPROM tests report a failure first and purge last.
int ReportThenPurge(JobContext& job, const std::string& errorText)
{
    ReportProblem(job.Ui, errorText);
    job.Link.PurgeInput();
    return 0;
}

} // namespace

int TestWrBuff(JobContext& job)
{
    job.Link.DrainInput();
    job.Link.PurgeInput("0");
    std::uint8_t sent[kPageSize];
    std::uint8_t received[kPageSize] = {};
    for (auto& byte : sent)
        byte = std::uint8_t(job.Random() & 0xFF);
    std::string error;
    if (!job.Link.WriteBuffer(sent, &error) || !job.Link.ReadBuffer(received, &error))
        return ReportThenPurge(job, error);
    if (!std::equal(std::begin(sent), std::end(sent), received))
        return ReportThenPurge(job, "Error Compare Data");
    return ReportSuccess(job.Ui, "OK", "TestWrBuff OK\r\n");
}

int TestWrFlash(JobContext& job)
{
    job.Link.DrainInput();
    std::uint8_t sent[kPageSize];
    std::uint8_t received[kPageSize] = {};
    std::iota(std::begin(sent), std::end(sent), std::uint8_t(0));
    std::string error;
    if (!job.Link.WriteBuffer(sent, &error) || !job.Link.PageWrite(sent, 0, &error) ||
        !job.Link.Compare(0, &error) || !job.Link.ReadPage(received, 0, &error))
        return ReportCommandFailure(job, error);
    if (!std::equal(std::begin(sent), std::end(sent), received))
        return ReportCommandFailure(job, "Not Compare Received Data");
    return ReportSuccess(job.Ui, "OK", "TestWrFlash OK\r\n");
}

int TestWrEep(JobContext& job)
{
    job.Link.DrainInput();
    std::uint8_t sent[kEepromBlockSize];
    std::uint8_t received[kEepromBlockSize] = {};
    std::iota(std::begin(sent), std::end(sent), std::uint8_t(0));
    std::string error;
    if (!job.Link.WriteEep(0, sent, &error) || !job.Link.ReadEep(0, received, &error))
        return ReportThenPurge(job, error);
    // The device answered in order, only its data differ: nothing to purge.
    if (!std::equal(std::begin(sent), std::end(sent), received))
        return ReportProblem(job.Ui, "Error CompareData");
    return ReportSuccess(job.Ui, "OK", "TestWrEep OK\r\n");
}

} // namespace tavlik
