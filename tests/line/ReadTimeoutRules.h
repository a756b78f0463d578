#pragma once
// The read time-out rules' table runs on every device that must follow them: what a
// device under read offers the table, and the real devices of this platform, each in
// a file of its own (the POSIX device over a pseudo-terminal, the Win32 device on two
// linked COM ports).

#include "line/Clock.h"
#include "line/SerialDevice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tavlik::test {

using Bytes = std::vector<std::uint8_t>;

// Bytes that reach the device AtMicros after the read began.
struct Arrival {
    Bytes Data;
    std::int64_t AtMicros;
};

// A device open for one case, its arrivals on their way.
class DeviceUnderRead {
public:
    virtual ~DeviceUnderRead() = default;
    // Opens the device with timeouts; the arrivals are counted from the return.
    virtual void Prepare(const SerialTimeouts& timeouts, const std::vector<Arrival>& arrivals) = 0;
    virtual SerialDevice& Device() = 0;
    virtual Clock& Time() = 0;
};

struct DeviceKind {
    const char* Name;
    std::function<std::unique_ptr<DeviceUnderRead>()> Make;
    // How much earlier and later than the rule a read may end on it: none in virtual
    // time; a real machine's clock and scheduling on a pseudo-terminal.
    std::int64_t EarlyMicros;
    std::int64_t LateMicros;
};

// The devices of the machine the tests run on, beside the in-memory one.
std::vector<DeviceKind> PlatformDevices();

} // namespace tavlik::test
