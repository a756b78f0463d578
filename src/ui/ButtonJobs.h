#pragma once
// Which job each button of the main window runs: the window's controls bound to the
// job table's rows.

#include "jobs/JobTable.h"
#include "ui/ControlIds.h"

#include <algorithm>
#include <iterator>

namespace tavlik {

struct ButtonJob {
    int ControlId;
    JobKind Kind;
    bool DrivesBar = false; // the job moves the progress bar, unit by unit
};

inline constexpr ButtonJob kButtonJobs[] = {
    {IDC_LINK_TEST, JobKind::Version},
    {IDC_READ_VERSION, JobKind::Version}, // the same job as "Тест связи"
    {IDC_WRITE_PROGRAM, JobKind::WriteProgram, true},
    {IDC_VERIFY_PROGRAM, JobKind::VerifyProgram, true},
    {IDC_READ_PROGRAM, JobKind::ReadProgram, true},
    {IDC_WRITE_EEPROM, JobKind::WriteEeprom, true},
    {IDC_VERIFY_EEPROM, JobKind::VerifyEeprom, true},
    {IDC_READ_EEPROM, JobKind::ReadEeprom, true},
    {IDC_READ_FUSES, JobKind::Fuses},
    {IDC_WRITE_LOCK, JobKind::WriteLock},
    {IDC_START, JobKind::Start},
    {IDC_TEST_BUFFER, JobKind::TestBuffer},
    {IDC_TEST_FLASH, JobKind::TestFlash},
    {IDC_TEST_EEPROM, JobKind::TestEeprom},
    {IDC_LOAD_PROGRAM, JobKind::HexInfo}, // "...": the load alone
    {IDC_LOAD_EEPROM, JobKind::HexInfoEeprom},
};

// The first button that runs the job; null when none does.
inline const ButtonJob* ButtonOfJob(JobKind kind)
{
    const auto* found = std::ranges::find(kButtonJobs, kind, &ButtonJob::Kind);
    return found == std::end(kButtonJobs) ? nullptr : found;
}

// The entry of the job that button runs; null for a control that runs none.
inline const JobEntry* JobOfButton(int controlId)
{
    const auto* found = std::ranges::find(kButtonJobs, controlId, &ButtonJob::ControlId);
    return found == std::end(kButtonJobs) ? nullptr : &EntryOf(found->Kind);
}

} // namespace tavlik
