// The link self tests: send known data through the device's buffer, flash page 0 or
// EEPROM block 0 and compare what comes back.

#include "jobs/JobConventions.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace tavlik {

namespace {

// The buffer and EEPROM tests report a failure first and purge last.
int ReportThenPurge(JobContext& job, const std::string& errorText)
{
    ReportProblem(job.Events, errorText);
    job.Loader.PurgeInput();
    return 0;
}

// 0, 1, 2, ... in each byte.
std::vector<std::uint8_t> CountingBytes(int count)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    std::iota(bytes.begin(), bytes.end(), std::uint8_t(0));
    return bytes;
}

// The loader's page buffer; RunJob has refused the test on a loader without one.
PageBuffer* BufferOf(JobContext& job, std::string& error)
{
    PageBuffer* buffer = job.Loader.Buffer();
    if (buffer == nullptr)
        error = CannotText(job.Loader, Ability::PageBuffer);
    return buffer;
}

} // namespace

int TestWrBuff(JobContext& job)
{
    std::string error;
    PageBuffer* buffer = BufferOf(job, error);
    if (buffer == nullptr)
        return ReportProblem(job.Events, error);
    job.Loader.DrainInput();
    job.Loader.PurgeInput("0");
    const std::size_t size = std::size_t(job.Loader.Target().PageSize);
    std::vector<std::uint8_t> sent(size);
    std::vector<std::uint8_t> received(size);
    for (auto& byte : sent)
        byte = std::uint8_t(job.Random() & 0xFF);
    if (!buffer->WriteBuffer(sent, error) || !buffer->ReadBuffer(received, error))
        return ReportThenPurge(job, error);
    if (sent != received)
        return ReportThenPurge(job, "Error Compare Data");
    return ReportSuccess(job.Events, "OK", "TestWrBuff OK\r\n");
}

int TestWrFlash(JobContext& job)
{
    std::string error;
    PageBuffer* buffer = BufferOf(job, error);
    if (buffer == nullptr)
        return ReportProblem(job.Events, error);
    job.Loader.DrainInput();
    const std::vector<std::uint8_t> sent = CountingBytes(job.Loader.Target().PageSize);
    std::vector<std::uint8_t> received(sent.size());
    if (!buffer->WriteBuffer(sent, error) || !job.Loader.WritePage(0, sent, error) ||
        !buffer->CompareBuffer(0, error) || !job.Loader.ReadPage(0, received, error))
        return ReportCommandFailure(job, error);
    if (sent != received)
        return ReportCommandFailure(job, "Not Compare Received Data");
    return ReportSuccess(job.Events, "OK", "TestWrFlash OK\r\n");
}

int TestWrEep(JobContext& job)
{
    job.Loader.DrainInput();
    const std::vector<std::uint8_t> sent = CountingBytes(job.Loader.EepromBlockSize());
    std::vector<std::uint8_t> received(sent.size());
    std::string error;
    if (!job.Loader.WriteEeprom(0, sent, error) || !job.Loader.ReadEeprom(0, received, error))
        return ReportThenPurge(job, error);
    // The device answered in order, only its data differ: nothing to purge.
    if (sent != received)
        return ReportProblem(job.Events, "Error CompareData");
    return ReportSuccess(job.Events, "OK", "TestWrEep OK\r\n");
}

} // namespace tavlik
