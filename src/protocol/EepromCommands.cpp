// The EEPROM commands: one 16-byte block written ('E') or read ('O').

#include "protocol/CommandFrame.h"

namespace tavlik {

int BootLink::WriteEep(int block, const std::uint8_t data[kEepromBlockSize], std::string* errorText)
{
    const std::uint8_t blockByte = LowByte(block);
    Command command;
    command.Letter = CLASSIC_WRITE_EEPROM;
    command.Parameters = {&blockByte, 1};
    command.DataOut = {data, kEepromBlockSize};
    command.Texts = {
        .CodeTimeout = "Error RS at WriteEep End",
        .CodeWrong = "Error WriteEep End Code=%c(%d)",
        .StatusTimeout = "Error RS at WriteEep End Status",
        .StatusWrong = "Error WriteEep End Status=%c(%d)",
    };
    // Writing EEPROM takes the device longer than one read time-out.
    command.CodeReads = 4;
    return RunCommand(*this, command, errorText);
}

int BootLink::ReadEep(int block, std::uint8_t buffer[kEepromBlockSize], std::string* errorText)
{
    const std::uint8_t blockByte = LowByte(block);
    Command command;
    command.Letter = CLASSIC_READ_EEPROM;
    command.Parameters = {&blockByte, 1};
    command.DataIn = {buffer, kEepromBlockSize};
    command.Texts = {
        .DataTimeout = "Error RS at ReadEep Read Data",
        .ChecksumTimeout = "Error RS at ReadEep Read CRS",
        .ChecksumWrong = "Error CRS at ReadEep Readed Data",
        .CodeTimeout = "Error RS at ReadEep End",
        .CodeWrong = "Error ReadEep End Code=%c(%d)",
        .StatusTimeout = "Error RS at ReadEep End Status",
        .StatusWrong = "Error ReadEep End Status=%c(%d)",
    };
    return RunCommand(*this, command, errorText);
}

} // namespace tavlik
