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
};

inline constexpr ButtonJob kButtonJobs[] = {
    {IDC_LINK_TEST, JobKind::Version},
    {IDC_READ_VERSION, JobKind::Version}, // the same job as "Тест связи"
    {IDC_WRITE_PROGRAM, JobKind::WriteProgram},
    {IDC_VERIFY_PROGRAM, JobKind::VerifyProgram},
    {IDC_READ_PROGRAM, JobKind::ReadProgram},
    {IDC_WRITE_EEPROM, JobKind::WriteEeprom},
    {IDC_VERIFY_EEPROM, JobKind::VerifyEeprom},
    {IDC_READ_EEPROM, JobKind::ReadEeprom},
    {IDC_READ_FUSES, JobKind::Fuses},
    {IDC_WRITE_LOCK, JobKind::WriteLock},
    {IDC_START, JobKind::Start},
    {IDC_TEST_BUFFER, JobKind::TestBuffer},
    {IDC_TEST_FLASH, JobKind::TestFlash},
    {IDC_TEST_EEPROM, JobKind::TestEeprom},
    {IDC_LOAD_PROGRAM, JobKind::HexInfo}, // "...": the load alone
    {IDC_LOAD_EEPROM, JobKind::HexInfoEeprom},
};

// The entry of the job that button runs; null for a control that runs none.
inline const JobEntry* JobOfButton(int controlId)
{
    const auto* found = std::ranges::find(kButtonJobs, controlId, &ButtonJob::ControlId);
    return found == std::end(kButtonJobs) ? nullptr : &EntryOf(found->Kind);
}

} // namespace tavlik
