#pragma once
// Turns a device's reply into the bytes that actually go on the line under the faults
// in force.

#include "emulator/BootloaderCommands.h"
#include "emulator/DeviceFaults.h"

#include <cstdint>
#include <vector>

namespace tavlik::emulator {

struct Transmission {
    std::vector<std::uint8_t> Bytes;
    std::int64_t ExtraDelayMicros = 0; // on top of the reply's processing time
};

// replyBytesSeen counts reply bytes across calls, for DropEveryNthByte.
Transmission ApplyFaults(std::uint8_t letter, const ClassicResult& reply, const DeviceFaults& faults,
                         std::uint64_t& replyBytesSeen);

} // namespace tavlik::emulator
