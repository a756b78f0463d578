#pragma once
// What writing or reading the flash must cost on the link, whatever the host does:
// the quiet waits the protocol asks for, every character on the line at its rate, and
// the device's own programming time.

#include "protocol/BootLink.h"

#include <cstdint>

namespace tavlik::bench {

enum class FlashJob { Write, Verify };

struct LinkFloor {
    double DrainSeconds = 0;      // the quiet waits
    double HostBytesSeconds = 0;  // characters from the host, at the line rate
    double ReplySeconds = 0;      // characters from the device
    double DeviceSeconds = 0;     // page programming
    double Total() const { return DrainSeconds + HostBytesSeconds + ReplySeconds + DeviceSeconds; }
    // tavlik-sim takes the host's bytes as they are read from the pseudo-terminal, so
    // they cost it no line time.
    double WithoutHostBytes() const { return Total() - HostBytesSeconds; }
};

// One job over pages pages at baudRate, 8 data bits, even parity, two stop bits.
LinkFloor FloorOf(FlashJob job, int pages, LinkTiming timing, int baudRate);

} // namespace tavlik::bench
