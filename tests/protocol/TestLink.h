#pragma once
// A ClassicLink over a real CRs232 whose port is an in-memory line to a given peer, in
// virtual time. The line also notes the size of every write and each clearing of the
// error state, which the peer cannot see.

#include "protocol/ClassicLink.h"
#include "line/MemorySerialDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace tavlik::test {

struct LineObservations {
    std::vector<std::size_t> WriteSizes;
    int ClearErrors = 0;
    int Opens = 0;
    int Reads = 0;         // read calls of either kind: each a wake-up on a real line
    int TimedOutReads = 0; // reads under the time-outs that found nothing: standard drains
    int QuietWaits = 0;    // reads that waited for input and found the line quiet: fast drains
};

class ObservedDevice final : public SerialDevice {
public:
    ObservedDevice(LinkPeer& peer, Clock& clock, LineObservations& seen)
        : inner_(peer, clock), seen_(seen)
    {
    }

    std::uintptr_t HandleValue() const override { return inner_.HandleValue(); }
    bool GetConfig(SerialConfig& config) override { return inner_.GetConfig(config); }
    bool SetConfig(const SerialConfig& config) override { return inner_.SetConfig(config); }
    bool SetTimeouts(const SerialTimeouts& timeouts) override { return inner_.SetTimeouts(timeouts); }
    bool SetEventMask() override { return inner_.SetEventMask(); }
    bool Read(std::uint8_t* buffer, std::size_t count, std::size_t& received) override
    {
        ++seen_.Reads;
        const bool ok = inner_.Read(buffer, count, received);
        seen_.TimedOutReads += ok && count > 0 && received == 0;
        return ok;
    }
    bool ReadWithin(std::uint8_t* buffer, std::size_t count, std::int64_t timeoutMicros,
                    std::size_t& received) override
    {
        ++seen_.Reads;
        const bool ok = inner_.ReadWithin(buffer, count, timeoutMicros, received);
        seen_.QuietWaits += ok && timeoutMicros > 0 && received == 0;
        return ok;
    }
    bool Write(const std::uint8_t* data, std::size_t count, std::size_t& sent) override
    {
        seen_.WriteSizes.push_back(count);
        return inner_.Write(data, count, sent);
    }
    bool ClearError() override
    {
        ++seen_.ClearErrors;
        return inner_.ClearError();
    }
    bool SetModemLines(unsigned lines, bool active) override { return inner_.SetModemLines(lines, active); }
    int LastError() const override { return inner_.LastError(); }

private:
    MemorySerialDevice inner_;
    LineObservations& seen_;
};

// Every port name opens a fresh line to the same peer.
class TestDeviceFactory final : public SerialDeviceFactory {
public:
    TestDeviceFactory(LinkPeer& peer, Clock& clock, LineObservations& seen) : peer_(peer), clock_(clock), seen_(seen) {}
    std::unique_ptr<SerialDevice> Open(const std::string&, int&) override
    {
        ++seen_.Opens;
        return std::make_unique<ObservedDevice>(peer_, clock_, seen_);
    }

private:
    LinkPeer& peer_;
    Clock& clock_;
    LineObservations& seen_;
};

class TestLink {
public:
    explicit TestLink(LinkPeer& peer, LinkTiming timing = LinkTiming::Standard)
        : factory_(peer, clock, seen), profileDir_(ProfileDir())
    {
        std::filesystem::remove_all(profileDir_);
        PortEnvironment environment;
        environment.Devices = &factory_;
        environment.Time = &clock;
        environment.ProfilePath = (profileDir_ / "Tavlik.INI").string();
        environment.SaveOnExit = false;
        port = std::make_unique<CRs232>(std::move(environment));
        link = std::make_unique<ClassicLink>(
            *port, [this](const std::string& report) { reports.push_back(report); }, timing);
    }
    ~TestLink()
    {
        link.reset();
        port.reset();
        std::filesystem::remove_all(profileDir_);
    }

    // Line speed and the program's parity and stop-bit codes, as the profile holds them.
    void SetLine(int baudRate, int parityType, int numStopBits)
    {
        ASSERT_EQ(port->Reconfigure(1, baudRate, 0, parityType, numStopBits, 0), 1);
    }

    std::int64_t Now() { return clock.NowMicros(); }

    ManualClock clock;
    LineObservations seen;
    std::vector<std::string> reports;
    std::unique_ptr<CRs232> port;
    std::unique_ptr<ClassicLink> link;

private:
    static std::filesystem::path ProfileDir()
    {
        return std::filesystem::path(::testing::TempDir()) / ("tavlik-protocol-" + std::to_string(::getpid()));
    }

    TestDeviceFactory factory_;
    std::filesystem::path profileDir_;
};

} // namespace tavlik::test
