#include "cli/Commands.h"

#include "image/FileLoaders.h"

#include <algorithm>
#include <cctype>

namespace tavlik::cli {
namespace {

constexpr CommandEntry kCommands[] = {
    {"ports", CommandKind::Ports, ArgumentKind::None, false, false, nullptr, nullptr,
     "list the serial ports, one a line, with their by-id and USB names"},
    {"version", CommandKind::Version, ArgumentKind::None, true, false, nullptr, LinkTest,
     "link test: the versions of the bootloader and the program"},
    {"write-program", CommandKind::WriteProgram, ArgumentKind::File, true, false, LoadProgramFile,
     WriteProgram, "load the program file FILE and write it to the flash"},
    {"verify-program", CommandKind::VerifyProgram, ArgumentKind::File, true, false, LoadProgramFile,
     VerifyProgram, "load the program file FILE and compare the flash with it"},
    {"read-program", CommandKind::ReadProgram, ArgumentKind::File, true, true, nullptr,
     ReadProgramToFile, "read the whole flash into the HEX file FILE"},
    {"write-eeprom", CommandKind::WriteEeprom, ArgumentKind::File, true, false, LoadEepromFile,
     WriteEeprom, "load the EEPROM file FILE and write it to the EEPROM"},
    {"verify-eeprom", CommandKind::VerifyEeprom, ArgumentKind::File, true, false, LoadEepromFile,
     VerifyEeprom, "load the EEPROM file FILE and compare the EEPROM with it"},
    {"read-eeprom", CommandKind::ReadEeprom, ArgumentKind::File, true, true, nullptr,
     ReadEepromToFile, "read the whole EEPROM into the HEX file FILE"},
    {"fuses", CommandKind::Fuses, ArgumentKind::None, true, false, nullptr, ReadBlbBits,
     "read the fuse and lock bytes"},
    {"write-lock", CommandKind::WriteLock, ArgumentKind::LockBoxes, true, false, nullptr,
     WriteLockBits, "write the lock bits, programming the named restrictions; asks first"},
    {"start", CommandKind::Start, ArgumentKind::None, true, false, nullptr, TestStart,
     "start the program on the device"},
    {"test-buffer", CommandKind::TestBuffer, ArgumentKind::None, true, false, nullptr, TestWrBuff,
     "self test: write and read back the device's page buffer"},
    {"test-flash", CommandKind::TestFlash, ArgumentKind::None, true, false, nullptr, TestWrFlash,
     "self test: program flash page 0 with a pattern and read it back"},
    {"test-eeprom", CommandKind::TestEeprom, ArgumentKind::None, true, false, nullptr, TestWrEep,
     "self test: write EEPROM block 0 with a pattern and read it back"},
    {"hex-info", CommandKind::HexInfo, ArgumentKind::File, false, false, LoadProgramFile, nullptr,
     "load the program file FILE without a device and report it"},
    {"hex-info-eeprom", CommandKind::HexInfoEeprom, ArgumentKind::File, false, false,
     LoadEepromFile, nullptr, "load the EEPROM file FILE without a device and report it"},
};

bool SameLetters(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

std::span<const CommandEntry> AllCommands()
{
    return kCommands;
}

const CommandEntry* FindCommand(std::string_view name)
{
    for (const CommandEntry& entry : kCommands) {
        if (name == entry.Name)
            return &entry;
    }
    return nullptr;
}

const CommandEntry& EntryOf(CommandKind kind)
{
    return *std::ranges::find(kCommands, kind, &CommandEntry::Kind);
}

int LockBoxIndex(std::string_view word)
{
    for (std::size_t i = 0; i < kLockBoxNames.size(); ++i) {
        if (SameLetters(word, kLockBoxNames[i]))
            return int(i);
    }
    return -1;
}

} // namespace tavlik::cli
