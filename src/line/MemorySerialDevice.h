#pragma once
// A serial line held in memory: the host side of a link to a LinkPeer, with the
// read time-out rules of line/ReadTimeouts.h, on any Clock (virtual time in unit tests).

#include "line/Clock.h"
#include "line/LinkPeer.h"
#include "line/SerialDevice.h"

#include <memory>
#include <vector>

namespace tavlik {

// Steps of the port configuration that can be made to fail, for tests of the open report.
struct MemoryDeviceFaults {
    bool FailGetConfig = false;
    bool FailSetConfig = false;
    bool FailSetTimeouts = false;
    bool FailSetEventMask = false;
    bool FailWrite = false;
    int ErrorCode = 5; // reported by LastError after an injected failure
};

// One call of SetModemLines, as the line saw it.
struct ModemLineChange {
    std::int64_t AtMicros;
    unsigned Lines; // ModemLine bits
    bool Active;
    bool operator==(const ModemLineChange&) const = default;
};

class MemorySerialDevice final : public SerialDevice {
public:
    // peer is not owned unless given through the unique_ptr constructor.
    MemorySerialDevice(LinkPeer& peer, Clock& clock, bool paceWrites = true);
    MemorySerialDevice(std::unique_ptr<LinkPeer> peer, Clock& clock, bool paceWrites = true);

    MemoryDeviceFaults& Faults() { return faults_; }
    // A parity, framing or overrun error seen by the receiver.
    void InjectLineError() { lineError_ = true; }
    const SerialConfig& Config() const { return config_; }
    const SerialTimeouts& Timeouts() const { return timeouts_; }
    // Every modem-line change since the open, oldest first.
    const std::vector<ModemLineChange>& ModemLineChanges() const { return modemLineChanges_; }

    std::uintptr_t HandleValue() const override { return handle_; }
    bool GetConfig(SerialConfig& config) override;
    bool SetConfig(const SerialConfig& config) override;
    bool SetTimeouts(const SerialTimeouts& timeouts) override;
    bool SetEventMask() override;
    bool Read(std::uint8_t* buffer, std::size_t count, std::size_t& received) override;
    bool ReadWithin(std::uint8_t* buffer, std::size_t count, std::int64_t timeoutMicros,
                    std::size_t& received) override;
    bool Write(const std::uint8_t* data, std::size_t count, std::size_t& sent) override;
    bool ClearError() override;
    bool SetModemLines(unsigned lines, bool active) override;
    int LastError() const override { return lastError_; }

private:
    bool Fail(int code);
    bool Latched();
    // Takes the next byte if it arrives by deadline, sleeping until it does.
    bool TakeBy(std::int64_t deadline, std::uint8_t& byte);

    std::unique_ptr<LinkPeer> ownedPeer_;
    LinkPeer& peer_;
    Clock& clock_;
    bool paceWrites_;
    std::uintptr_t handle_;
    SerialConfig config_;
    SerialTimeouts timeouts_;
    MemoryDeviceFaults faults_;
    bool lineError_ = false;
    bool latched_ = false;
    int lastError_ = 0;
    std::int64_t lineFreeAt_ = 0;
    std::vector<ModemLineChange> modemLineChanges_;
    unsigned activeLines_ = 0; // ModemLine bits
};

} // namespace tavlik
