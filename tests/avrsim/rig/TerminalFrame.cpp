/*
 * Asks the kernel for a terminal's settings and copies speed and stop bits out, leaving frame
 * untouched on failure.
 */
#include "TerminalFrame.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace tavlik::avrsim {

bool ReadHostFrame(int fd, HostFrame& frame)
{
    termios2 settings{};
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return false;
    frame.Baud = settings.c_ospeed;
    frame.TwoStopBits = (settings.c_cflag & CSTOPB) != 0;
    return true;
}

} // namespace tavlik::avrsim
