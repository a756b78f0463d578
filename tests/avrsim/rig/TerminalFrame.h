#pragma once
// The rate and stop bits a host set on its end of the pseudo-terminal, read from the
// master side through termios2, so that any rate shows. Apart from the files that use
// <termios.h>, whose struct termios clashes with the kernel's.

#include <cstdint>

namespace tavlik::avrsim {

// The host's end of the line. A pseudo-terminal keeps no parity bit, so the frame is
// told by its stop bits: two for 8E2, the classic line, one for 8N1.
struct HostFrame {
    std::uint32_t Baud = 0; // 0: unknown
    bool TwoStopBits = true;
};

// False when fd is no terminal.
bool ReadHostFrame(int fd, HostFrame& frame);

} // namespace tavlik::avrsim
