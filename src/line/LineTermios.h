#pragma once
// The terminal settings of a serial line, set through termios2 so that any baud rate
// works, also one without a B-constant. Kept apart from <termios.h>, whose struct
// termios clashes with the kernel's.

namespace tavlik {

struct LineSettings {
    int BaudRate = 9600;
    int ByteSize = 8;
    int Parity = 0;   // 0 none, 1 odd, 2 even
    int StopBits = 0; // 0 one, 2 two (1: one and a half, with 5 data bits only)
    bool ParityCheck = false; // test received parity and framing
    bool MarkErrors = false;  // mark bad bytes in the input: 0xff 0x00 byte; 0xff arrives doubled
};

// A terminal's settings exactly as found, kept to be put back when the line is let go.
struct TerminalSnapshot {
    alignas(8) unsigned char Bytes[64] = {};
};
// False with errno on failure.
bool TakeTerminalSnapshot(int fd, TerminalSnapshot& snapshot);
bool RestoreTerminalSnapshot(int fd, const TerminalSnapshot& snapshot);

// Raw mode: no flow control, no character translation, zero bytes passed on, receiver
// on, modem status lines ignored, reads return at once. False with errno on failure.
bool ApplyLineSettings(int fd, const LineSettings& settings);
// The settings as the driver has them. False with errno (ENOTTY for a non-terminal).
bool ReadLineSettings(int fd, LineSettings& settings);

} // namespace tavlik
