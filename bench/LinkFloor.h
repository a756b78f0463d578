#pragma once
// What writing or reading the flash must cost on the link, whatever the host does:
// the quiet waits the protocol asks for, every character on the line at its rate, and
// the device's own programming time.

#include "protocol/ClassicLink.h"

#include <cstdint>

namespace tavlik::bench {

enum class FlashJob { Write, Verify };

struct LinkFloor {
    double DrainSeconds = 0;      // the quiet waits
    double HostBytesSeconds = 0;  // characters from the host, at the line rate
    double ReplySeconds = 0;      // characters from the device
    double DeviceSeconds = 0;     // page programming
    double Total() const { return DrainSeconds + HostBytesSeconds + ReplySeconds + DeviceSeconds; }
    // The least possible host: no waits at all, only every character at the line rate
    // both ways (tavlik-sim takes the host's bytes at the line rate too) and the
    // device's own time.
    double LeastHost() const { return Total() - DrainSeconds; }
    LinkFloor operator+(const LinkFloor& other) const
    {
        return {DrainSeconds + other.DrainSeconds, HostBytesSeconds + other.HostBytesSeconds,
                ReplySeconds + other.ReplySeconds, DeviceSeconds + other.DeviceSeconds};
    }
};

// One job over pages pages at baudRate, 8 data bits, even parity, two stop bits. The
// drains are those the timing must keep: with standard timing before every command,
// with fast timing only the job's first.
LinkFloor FloorOf(FlashJob job, int pages, LinkTiming timing, int baudRate);

} // namespace tavlik::bench
