// The jobs that act on the device itself: versions, start, fuse and lock bytes.

#include "host/ControlIds.h"
#include "jobs/JobConventions.h"

#include <array>
#include <cstdio>

namespace tavlik {

namespace {

// The lock-bit check boxes and the bit of the lock byte each stands for. A box is
// ticked when its bit is 0, that is when the restriction is programmed.
struct LockBox {
    int Id;
    int Bit;
};
constexpr LockBox kLockBoxes[] = {
    {IDC_BLB01, 2},
    {IDC_BLB02, 3},
    {IDC_BLB11, 4},
    {IDC_BLB12, 5},
};

} // namespace

int LinkTest(JobContext& job)
{
    std::array<std::uint8_t, 4> version{};
    if (!job.Loader.ReadVersion(version)) {
        ReportProblem(job.Ui, "ErrorExchange");
        job.Loader.PurgeInput();
        return 0;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Boot:%d.%d Prog:%d.%d", version[0], version[1], version[2], version[3]);
    return ReportSuccess(job.Ui, text, std::string(text) + "\r\n");
}

int TestStart(JobContext& job)
{
    std::string error;
    // StartProgram clears the line on its own failure; nothing more to clear here.
    if (!job.Loader.StartProgram(error))
        return ReportProblem(job.Ui, error);
    ReportSuccess(job.Ui, "OK", "TestStart OK\r\n");
    job.Ui.EndWindow();
    return 1;
}

int ReadBlbBits(JobContext& job)
{
    job.Loader.DrainInput();
    std::array<std::uint8_t, 4> fuses{};
    std::string error;
    if (!job.Loader.ReadFuseBytes(fuses, error))
        return ReportCommandFailure(job, error);
    char report[128];
    std::snprintf(report, sizeof report, "FuseLowBits=%x\r\nFuseHighBits=%x\r\nFuseExtBits=%x\r\nBlbBits=%x\r\n",
                  unsigned(fuses[0]), unsigned(fuses[3]), unsigned(fuses[2]), unsigned(fuses[1]));
    const std::uint8_t lock = fuses[1];
    for (const LockBox& box : kLockBoxes)
        job.Ui.CheckItem(box.Id, (lock & (1u << box.Bit)) == 0);
    // Shown in the panel only: the closing log line puts the log back in its place.
    job.Ui.SetItemText(IDC_LOG, report);
    return ReportSuccess(job.Ui, "OK", "ReadBlbBits OK\r\n");
}

int WriteLockBits(JobContext& job)
{
    std::uint8_t lock = 0xFF;
    job.Loader.DrainInput();
    // Asked without an icon flag; the window shows its warning icon for it.
    if (job.Ui.MessageBox("Вы точно хотите записать биты блокировок?", MB_YESNO) != IDYES)
        return 0;
    for (const LockBox& box : kLockBoxes)
        if (job.Ui.IsItemChecked(box.Id))
            lock &= std::uint8_t(~(1u << box.Bit));
    std::string error;
    if (!job.Loader.WriteLockBits(lock, error))
        return ReportCommandFailure(job, error);
    return ReportSuccess(job.Ui, "OK", "WriteBlbBits OK\r\n");
}

} // namespace tavlik
