#pragma once
// How long characters take on the line, for pacing, time-outs and the link's timing.

#include <cstdint>

namespace tavlik {

// Time one character takes on the line: start bit, 8 data bits, parity, stop bits.
inline std::int64_t CharacterMicros(int baudRate, int parity, int stopBits)
{
    if (baudRate <= 0)
        return 0;
    int bits = 1 + 8 + (parity != 0 ? 1 : 0) + (stopBits == 0 ? 1 : 2);
    return (std::int64_t(bits) * 1000000 + baudRate - 1) / baudRate;
}

} // namespace tavlik
