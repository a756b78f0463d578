#include "jobs/JobTable.h"

#include "host/ControlIds.h"
#include "image/FileLoaders.h"

#include <algorithm>

namespace tavlik {
namespace {

int ClearTheLog(JobContext& job)
{
    job.Ui.ClearLog();
    return 1;
}

using enum JobArgument;

constexpr JobEntry kJobs[] = {
    {JobKind::Ports, 0, "ports", None, false, false, nullptr, nullptr,
     "list the serial ports, one a line, with their by-id and USB names"},
    {JobKind::Version, IDC_LINK_TEST, "version", None, true, false, nullptr, LinkTest,
     "link test: the versions of the bootloader and the program", {Ability::ReadVersion}},
    {JobKind::ReadVersion, IDC_READ_VERSION, nullptr, None, true, false, nullptr, LinkTest, nullptr,
     {Ability::ReadVersion}},
    {JobKind::WriteProgram, IDC_WRITE_PROGRAM, "write-program", File, true, false, LoadProgramFile, WriteProgram,
     "load the program file FILE and write it to the flash", {Ability::WriteFlash}},
    {JobKind::VerifyProgram, IDC_VERIFY_PROGRAM, "verify-program", File, true, false, LoadProgramFile,
     VerifyProgram, "load the program file FILE and compare the flash with it", {Ability::ReadFlash}},
    {JobKind::ReadProgram, IDC_READ_PROGRAM, "read-program", File, true, true, nullptr, ReadProgramToFile,
     "read the whole flash into the HEX file FILE", {Ability::ReadFlash}},
    {JobKind::WriteEeprom, IDC_WRITE_EEPROM, "write-eeprom", File, true, false, LoadEepromFile, WriteEeprom,
     "load the EEPROM file FILE and write it to the EEPROM", {Ability::WriteEeprom}},
    {JobKind::VerifyEeprom, IDC_VERIFY_EEPROM, "verify-eeprom", File, true, false, LoadEepromFile, VerifyEeprom,
     "load the EEPROM file FILE and compare the EEPROM with it", {Ability::ReadEeprom}},
    {JobKind::ReadEeprom, IDC_READ_EEPROM, "read-eeprom", File, true, true, nullptr, ReadEepromToFile,
     "read the whole EEPROM into the HEX file FILE", {Ability::ReadEeprom}},
    {JobKind::Fuses, IDC_READ_FUSES, "fuses", None, true, false, nullptr, ReadBlbBits,
     "read the fuse and lock bytes", {Ability::ReadFuses}},
    {JobKind::WriteLock, IDC_WRITE_LOCK, "write-lock", LockBoxes, true, false, nullptr, WriteLockBits,
     "write the lock bits, programming the named restrictions; asks first", {Ability::WriteLock}},
    {JobKind::Start, IDC_START, "start", None, true, false, nullptr, TestStart, "start the program on the device",
     {Ability::StartProgram}},
    {JobKind::TestBuffer, IDC_TEST_BUFFER, "test-buffer", None, true, false, nullptr, TestWrBuff,
     "self test: write and read back the device's page buffer", {Ability::PageBuffer}},
    {JobKind::TestFlash, IDC_TEST_FLASH, "test-flash", None, true, false, nullptr, TestWrFlash,
     "self test: program flash page 0 with a pattern and read it back",
     {Ability::PageBuffer, Ability::WriteFlash, Ability::ReadFlash}},
    {JobKind::TestEeprom, IDC_TEST_EEPROM, "test-eeprom", None, true, false, nullptr, TestWrEep,
     "self test: write EEPROM block 0 with a pattern and read it back",
     {Ability::WriteEeprom, Ability::ReadEeprom}},
    {JobKind::HexInfo, IDC_LOAD_PROGRAM, "hex-info", File, false, false, LoadProgramFile, nullptr,
     "load the program file FILE without a device and report it"},
    {JobKind::HexInfoEeprom, IDC_LOAD_EEPROM, "hex-info-eeprom", File, false, false, LoadEepromFile, nullptr,
     "load the EEPROM file FILE without a device and report it"},
    {JobKind::ClearLog, IDC_CLEAR_LOG, nullptr, None, false, false, nullptr, ClearTheLog, nullptr},
};

} // namespace

std::span<const JobEntry> AllJobs()
{
    return kJobs;
}

const JobEntry& EntryOf(JobKind kind)
{
    return *std::ranges::find(kJobs, kind, &JobEntry::Kind);
}

const JobEntry* EntryOfControl(int controlId)
{
    if (controlId == 0)
        return nullptr;
    const auto* found = std::ranges::find(kJobs, controlId, &JobEntry::ControlId);
    return found == std::end(kJobs) ? nullptr : found;
}

} // namespace tavlik
