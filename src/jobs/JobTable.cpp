#include "jobs/JobTable.h"

#include "image/FileLoaders.h"

#include <algorithm>

namespace tavlik {
namespace {

using enum JobArgument;

constexpr JobEntry kJobs[] = {
    {JobKind::Ports, "ports", None, false, false, nullptr, nullptr,
     "list the serial ports, one a line, with their by-id and USB names"},
    {JobKind::Version, "version", None, true, false, nullptr, LinkTest,
     "link test: the versions of the bootloader and the program", {Ability::ReadVersion}},
    {JobKind::WriteProgram, "write-program", File, true, false, LoadProgramFile, WriteProgram,
     "load the program file FILE and write it to the flash", {Ability::WriteFlash}},
    {JobKind::VerifyProgram, "verify-program", File, true, false, LoadProgramFile,
     VerifyProgram, "load the program file FILE and compare the flash with it", {Ability::ReadFlash}},
    {JobKind::ReadProgram, "read-program", File, true, true, nullptr, ReadProgramToFile,
     "read the whole flash into the HEX file FILE", {Ability::ReadFlash}},
    {JobKind::WriteEeprom, "write-eeprom", File, true, false, LoadEepromFile, WriteEeprom,
     "load the EEPROM file FILE and write it to the EEPROM", {Ability::WriteEeprom}},
    {JobKind::VerifyEeprom, "verify-eeprom", File, true, false, LoadEepromFile, VerifyEeprom,
     "load the EEPROM file FILE and compare the EEPROM with it", {Ability::ReadEeprom}},
    {JobKind::ReadEeprom, "read-eeprom", File, true, true, nullptr, ReadEepromToFile,
     "read the whole EEPROM into the HEX file FILE", {Ability::ReadEeprom}},
    {JobKind::Fuses, "fuses", None, true, false, nullptr, ReadBlbBits,
     "read the fuse and lock bytes", {Ability::ReadFuses}},
    {JobKind::WriteLock, "write-lock", LockBoxes, true, false, nullptr, WriteLockBits,
     "write the lock bits, programming the named restrictions; asks first", {Ability::WriteLock}},
    {JobKind::Start, "start", None, true, false, nullptr, TestStart, "start the program on the device",
     {Ability::StartProgram}},
    {JobKind::TestBuffer, "test-buffer", None, true, false, nullptr, TestWrBuff,
     "self test: write and read back the device's page buffer", {Ability::PageBuffer}},
    {JobKind::TestFlash, "test-flash", None, true, false, nullptr, TestWrFlash,
     "self test: program flash page 0 with a pattern and read it back",
     {Ability::PageBuffer, Ability::WriteFlash, Ability::ReadFlash}},
    {JobKind::TestEeprom, "test-eeprom", None, true, false, nullptr, TestWrEep,
     "self test: write EEPROM block 0 with a pattern and read it back",
     {Ability::WriteEeprom, Ability::ReadEeprom}},
    {JobKind::HexInfo, "hex-info", File, false, false, LoadProgramFile, nullptr,
     "load the program file FILE without a device and report it"},
    {JobKind::HexInfoEeprom, "hex-info-eeprom", File, false, false, LoadEepromFile, nullptr,
     "load the EEPROM file FILE without a device and report it"},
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


} // namespace tavlik
