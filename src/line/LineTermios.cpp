#include "line/LineTermios.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace tavlik {

static_assert(sizeof(termios2) <= sizeof(TerminalSnapshot::Bytes));

bool TakeTerminalSnapshot(int fd, TerminalSnapshot& snapshot)
{
    return ioctl(fd, TCGETS2, reinterpret_cast<termios2*>(snapshot.Bytes)) == 0;
}

bool RestoreTerminalSnapshot(int fd, const TerminalSnapshot& snapshot)
{
    // At once, without waiting for output to drain: a write has already waited for its
    // bytes, and a pseudo-terminal that nobody reads would never drain.
    return ioctl(fd, TCSETS2, reinterpret_cast<const termios2*>(snapshot.Bytes)) == 0;
}

bool ApplyLineSettings(int fd, const LineSettings& settings)
{
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;

    tio.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL |
                             IUCLC | IXON | IXANY | IXOFF | IMAXBEL | IUTF8);
    if (settings.ParityCheck)
        tio.c_iflag |= INPCK;
    if (settings.MarkErrors)
        tio.c_iflag |= PARMRK;
    tio.c_oflag &= ~tcflag_t(OPOST);
    tio.c_lflag &= ~tcflag_t(ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT | ECHOKE |
                             IEXTEN | TOSTOP);

    tio.c_cflag &= ~tcflag_t(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS | HUPCL | CBAUD |
                             (CBAUD << IBSHIFT));
    switch (settings.ByteSize) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
    }
    if (settings.StopBits != 0)
        tio.c_cflag |= CSTOPB;
    if (settings.Parity == 1)
        tio.c_cflag |= PARENB | PARODD;
    else if (settings.Parity == 2)
        tio.c_cflag |= PARENB;
    tio.c_cflag |= CREAD | CLOCAL | BOTHER;
    tio.c_ispeed = speed_t(settings.BaudRate);
    tio.c_ospeed = speed_t(settings.BaudRate);

    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return ioctl(fd, TCSETS2, &tio) == 0;
}

bool ReadLineSettings(int fd, LineSettings& settings)
{
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    settings.BaudRate = int(tio.c_ospeed);
    switch (tio.c_cflag & CSIZE) {
    case CS5: settings.ByteSize = 5; break;
    case CS6: settings.ByteSize = 6; break;
    case CS7: settings.ByteSize = 7; break;
    default: settings.ByteSize = 8; break;
    }
    if (!(tio.c_cflag & PARENB))
        settings.Parity = 0;
    else
        settings.Parity = (tio.c_cflag & PARODD) ? 1 : 2;
    settings.StopBits = (tio.c_cflag & CSTOPB) ? (settings.ByteSize == 5 ? 1 : 2) : 0;
    settings.ParityCheck = (tio.c_iflag & INPCK) != 0;
    settings.MarkErrors = (tio.c_iflag & PARMRK) != 0;
    return true;
}

} // namespace tavlik
