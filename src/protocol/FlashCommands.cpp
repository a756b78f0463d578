// The flash commands: the device's page buffer ('W' load, 'R' read back, 'C' compare
// with a page), programming a page from it ('P') and reading a page ('M').

#include "protocol/ClassicTexts.h"
#include "protocol/CommandFrame.h"

namespace tavlik {

int ClassicLink::WriteBuffer(const std::uint8_t data[kPageSize], std::string* errorText)
{
    Command command;
    command.Letter = CLASSIC_WRITE_BUFFER;
    command.DataOut = {data, kPageSize};
    command.Texts = kWriteBufferTexts;
    command.PurgeWithText = true;
    return RunCommand(*this, command, errorText);
}

int ClassicLink::ReadBuffer(std::uint8_t buffer[kPageSize], std::string* errorText)
{
    Command command;
    command.Letter = CLASSIC_READ_BUFFER;
    command.DataIn = {buffer, kPageSize};
    command.Texts = kReadBufferTexts;
    command.PurgeWithText = true;
    return RunCommand(*this, command, errorText);
}

int ClassicLink::PageWrite(const std::uint8_t data[kPageSize], int page, std::string* errorText)
{
    const std::uint8_t pageByte = LowByte(page);
    Command command;
    command.Letter = CLASSIC_PAGE_WRITE;
    command.Parameters = {&pageByte, 1};
    command.Texts = kPageWriteTexts;
    // The page is programmed from the buffer, so the buffer is loaded first; a failed
    // load has purged with its own text and ends the command before 'P'.
    command.BeforeRequest = [this, data](std::string& failure) { return WriteBuffer(data, &failure) != 0; };
    return RunCommand(*this, command, errorText);
}

int ClassicLink::ReadPage(std::uint8_t buffer[kPageSize], int page, std::string* errorText)
{
    const std::uint8_t pageByte = LowByte(page);
    Command command;
    command.Letter = CLASSIC_READ_PAGE;
    command.Parameters = {&pageByte, 1};
    command.DataIn = {buffer, kPageSize};
    command.Texts = kReadPageTexts;
    return RunCommand(*this, command, errorText);
}

int ClassicLink::Compare(int page, std::string* errorText)
{
    const std::uint8_t pageByte = LowByte(page);
    Command command;
    command.Letter = CLASSIC_COMPARE;
    command.Parameters = {&pageByte, 1};
    command.Texts = kCompareTexts;
    // 'E' in place of the code byte: the buffer differs from the page.
    command.RefusalCode = CLASSIC_COMPARE_DIFFERS;
    command.RefusalText = "Compare:Data not matched";
    return RunCommand(*this, command, errorText);
}

} // namespace tavlik
