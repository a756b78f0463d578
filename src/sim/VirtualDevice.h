#pragma once
// The virtual device: an emulation of the bootloader of a part with 64 KB of flash in
// 256-byte pages (pages 248 to 255 are the boot section and refuse writes), 2 KB of
// EEPROM, a page buffer, fuse and lock bytes and version bytes, answering on the far
// end of a line. Replies are paced at the line rate after realistic programming times.

#include "serial/LinkPeer.h"
#include "sim/DeviceFaults.h"
#include "sim/DeviceMemory.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace tavlik::sim {

class VirtualDevice final : public LinkPeer {
public:
    explicit VirtualDevice(DeviceMemory memory = DeviceMemory());

    DeviceMemory& Memory() { return memory_; }
    DeviceFaults& Faults() { return faults_; }
    // Called after each change of flash, EEPROM or lock byte (for --state).
    void OnMemoryChanged(std::function<void()> callback) { onChanged_ = std::move(callback); }
    // True once 'S' has been acknowledged.
    bool Started() const { return started_; }
    // Every byte the device has received, in order.
    const std::vector<std::uint8_t>& Received() const { return received_; }

    void Configure(int baudRate, int parity, int stopBits) override;
    void Receive(std::uint8_t byte, std::int64_t atMicros) override;
    bool Peek(std::uint8_t& byte, std::int64_t& arrivalMicros) override;
    void Pop() override;

private:
    // (implementation detail left to sim/)
    DeviceMemory memory_;
    DeviceFaults faults_;
    std::function<void()> onChanged_;
    bool started_ = false;
    std::vector<std::uint8_t> received_;
};

} // namespace tavlik::sim
