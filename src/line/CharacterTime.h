#pragma once
// How long characters take on the line, for pacing, time-outs and the link's timing.

#include <cstdint>

namespace tavlik {

// A line's rate and how each character is framed, in the port record's numbering
// (SerialConfig): start bit, 8 data bits, a parity bit unless Parity is 0, one stop
// bit for StopBits 0 and two otherwise.
struct LineFrame {
    int BaudRate = 0;
    int Parity = 0;
    int StopBits = 0;
};

// The time count characters take on the line: all their bits over the rate, rounded
// up to a whole microsecond once for the whole transfer. Rounding each character
// instead makes 105 us of 104.17 at 115200 with 12 bits, 0.8 % too long for a page.
// 0 for no rate.
inline std::int64_t TransferMicros(std::int64_t count, const LineFrame& line)
{
    if (line.BaudRate <= 0 || count <= 0)
        return 0;
    const std::int64_t bits = 1 + 8 + (line.Parity != 0 ? 1 : 0) + (line.StopBits == 0 ? 1 : 2);
    return (count * bits * 1000000 + line.BaudRate - 1) / line.BaudRate;
}

} // namespace tavlik
