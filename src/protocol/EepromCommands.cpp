// The EEPROM commands: one 16-byte block written ('E') or read ('O').

#include "protocol/ClassicTexts.h"
#include "protocol/CommandFrame.h"

namespace tavlik {

int ClassicLink::WriteEep(int block, const std::uint8_t data[kEepromBlockSize], std::string* errorText)
{
    const std::uint8_t blockByte = LowByte(block);
    Command command;
    command.Letter = CLASSIC_WRITE_EEPROM;
    command.Parameters = {&blockByte, 1};
    command.DataOut = {data, kEepromBlockSize};
    command.Texts = kWriteEepTexts;
    // Writing EEPROM takes the device longer than one read time-out.
    command.CodeReads = 4;
    return RunCommand(*this, command, errorText);
}

int ClassicLink::ReadEep(int block, std::uint8_t buffer[kEepromBlockSize], std::string* errorText)
{
    const std::uint8_t blockByte = LowByte(block);
    Command command;
    command.Letter = CLASSIC_READ_EEPROM;
    command.Parameters = {&blockByte, 1};
    command.DataIn = {buffer, kEepromBlockSize};
    command.Texts = kReadEepTexts;
    return RunCommand(*this, command, errorText);
}

} // namespace tavlik
