// The commands about the device itself: its fuse and lock bytes ('B'), the boot lock
// bits ('L') and the start of the application program ('S').

#include "protocol/ClassicTexts.h"
#include "protocol/CommandFrame.h"

#include <algorithm>

namespace tavlik {

int ClassicLink::ReadFuseBytes(std::uint8_t fuseBytes[4], std::string* errorText)
{
    std::uint8_t reply[4];
    Command command;
    command.Letter = CLASSIC_READ_FUSES;
    command.DataIn = reply;
    command.Texts = kReadFuseBytesTexts;
    // Fuse low, lock, fuse extended, fuse high, checksum, 'B', '+' in one read.
    command.ReplyInOneBlock = true;
    if (!RunCommand(*this, command, errorText))
        return 0;
    std::copy(reply, reply + 4, fuseBytes);
    return 1;
}

int ClassicLink::WriteBlbBits(std::uint8_t lockByte, std::string* errorText)
{
    Command command;
    command.Letter = CLASSIC_WRITE_LOCK;
    command.Parameters = {&lockByte, 1};
    command.Texts = kWriteBlbBitsTexts;
    return RunCommand(*this, command, errorText);
}

int ClassicLink::StartProgram(std::string* errorText)
{
    Command command;
    command.Letter = CLASSIC_START;
    command.Texts = kStartProgramTexts;
    return RunCommand(*this, command, errorText);
}

} // namespace tavlik
