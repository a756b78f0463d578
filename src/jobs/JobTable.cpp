#include "jobs/JobTable.h"

#include <algorithm>

namespace tavlik {
namespace {

using enum JobArgument;

constexpr JobEntry kJobs[] = {
    {JobKind::Ports, "ports", None, false, false, std::nullopt, nullptr,
     "list the serial ports, one a line, with the board their USB ids name, their by-id and USB names"},
    {JobKind::Version, "version", None, true, false, std::nullopt, LinkTest,
     "link test: the versions of the bootloader and the program", {Ability::ReadVersion}},
    {JobKind::Detect, "detect", None, true, false, std::nullopt, LinkTest,
     "what answers on the port: the loader, its version, the part and its sizes, the rate",
     {Ability::ReadVersion}},
    {JobKind::WriteProgram, "write-program", File, true, false, InputFile::Program, WriteProgram,
     "load the program file FILE and write it to the flash", {Ability::WriteFlash}},
    {JobKind::VerifyProgram, "verify-program", File, true, false, InputFile::Program,
     VerifyProgram, "load the program file FILE and compare the flash with it", {Ability::ReadFlash}},
    {JobKind::ReadProgram, "read-program", File, true, true, std::nullopt, ReadProgramToFile,
     "read the whole flash into the HEX file FILE", {Ability::ReadFlash}},
    {JobKind::WriteEeprom, "write-eeprom", File, true, false, InputFile::Eeprom, WriteEeprom,
     "load the EEPROM file FILE and write it to the EEPROM", {Ability::WriteEeprom}},
    {JobKind::VerifyEeprom, "verify-eeprom", File, true, false, InputFile::Eeprom, VerifyEeprom,
     "load the EEPROM file FILE and compare the EEPROM with it", {Ability::ReadEeprom}},
    {JobKind::ReadEeprom, "read-eeprom", File, true, true, std::nullopt, ReadEepromToFile,
     "read the whole EEPROM into the HEX file FILE", {Ability::ReadEeprom}},
    {JobKind::Fuses, "fuses", None, true, false, std::nullopt, ReadBlbBits,
     "read the fuse and lock bytes", {Ability::ReadFuses}},
    {JobKind::WriteLock, "write-lock", LockBoxes, true, false, std::nullopt, WriteLockBits,
     "write the lock bits, programming the named restrictions; asks first", {Ability::WriteLock}, false,
     kWriteLockQuestion},
    {JobKind::Start, "start", None, true, false, std::nullopt, TestStart, "start the program on the device",
     {Ability::StartProgram}},
    {JobKind::TestBuffer, "test-buffer", None, true, false, std::nullopt, TestWrBuff,
     "self test: write and read back the device's page buffer", {Ability::PageBuffer}, true},
    {JobKind::TestFlash, "test-flash", None, true, false, std::nullopt, TestWrFlash,
     "self test: program flash page 0 with a pattern and read it back",
     {Ability::PageBuffer, Ability::WriteFlash, Ability::ReadFlash}, true},
    {JobKind::TestEeprom, "test-eeprom", None, true, false, std::nullopt, TestWrEep,
     "self test: write EEPROM block 0 with a pattern and read it back",
     {Ability::WriteEeprom, Ability::ReadEeprom}, true},
    {JobKind::HexInfo, "hex-info", File, false, false, InputFile::Program, nullptr,
     "load the program file FILE without a device and report it"},
    {JobKind::HexInfoEeprom, "hex-info-eeprom", File, false, false, InputFile::Eeprom, nullptr,
     "load the EEPROM file FILE without a device and report it"},
};

} // namespace

std::span<const JobEntry> AllJobs()
{
    // The array has static storage, so the span and the references and pointers into it stay valid
    // for the whole run.
    return kJobs;
}

const JobEntry& EntryOf(JobKind kind)
{
    // Dereferenced without an end check, which holds because every JobKind has a row; a new
    // enumerator needs its row before it is looked up.
    return *std::ranges::find(kJobs, kind, &JobEntry::Kind);
}


} // namespace tavlik
