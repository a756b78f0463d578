#pragma once
// Test doubles for the port object: a scripted far end, a factory of in-memory
// devices that counts the devices alive, and a temporary directory.

#include "rs232/CRs232.h"
#include "line/MemorySerialDevice.h"
#include "support/TestFiles.h"

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tavlik::test {

// Sends the bytes it is given at the times it is given; records what it receives.
class ScriptedPeer : public LinkPeer {
public:
    void Configure(int baud, int parity, int stopBits) override { configured.push_back({baud, parity, stopBits}); }
    void Receive(std::uint8_t byte, std::int64_t at) override
    {
        received.push_back(byte);
        receivedAt.push_back(at);
    }
    bool Peek(std::uint8_t& byte, std::int64_t& at) override
    {
        if (outgoing.empty())
            return false;
        byte = outgoing.front().first;
        at = outgoing.front().second;
        return true;
    }
    void Pop() override { outgoing.pop_front(); }

    void Send(std::vector<std::uint8_t> bytes, std::int64_t firstAt, std::int64_t gap = 1000)
    {
        for (std::uint8_t b : bytes) {
            outgoing.push_back({b, firstAt});
            firstAt += gap;
        }
    }

    struct Line {
        int Baud, Parity, StopBits;
    };
    std::vector<Line> configured;
    std::deque<std::pair<std::uint8_t, std::int64_t>> outgoing;
    std::vector<std::uint8_t> received;
    std::vector<std::int64_t> receivedAt;
};

// Forwards to an in-memory device; keeps the factory's count of open devices right.
class CountedDevice final : public SerialDevice {
public:
    CountedDevice(std::unique_ptr<MemorySerialDevice> inner, int& alive) : inner_(std::move(inner)), alive_(alive)
    {
        ++alive_;
    }
    ~CountedDevice() override { --alive_; }
    MemorySerialDevice& Inner() { return *inner_; }

    std::uintptr_t HandleValue() const override { return 0x1a4; }
    bool GetConfig(SerialConfig& c) override { return inner_->GetConfig(c); }
    bool SetConfig(const SerialConfig& c) override { return inner_->SetConfig(c); }
    bool SetTimeouts(const SerialTimeouts& t) override { return inner_->SetTimeouts(t); }
    bool SetEventMask() override { return inner_->SetEventMask(); }
    bool Read(std::uint8_t* b, std::size_t n, std::size_t& got) override { return inner_->Read(b, n, got); }
    bool ReadWithin(std::uint8_t* b, std::size_t n, std::int64_t t, std::size_t& got) override
    {
        return inner_->ReadWithin(b, n, t, got);
    }
    bool Write(const std::uint8_t* d, std::size_t n, std::size_t& sent) override
    {
        ++writes;
        if (failingWrites > 0) {
            --failingWrites;
            sent = 0;
            return false;
        }
        return inner_->Write(d, n, sent);
    }
    bool ClearError() override
    {
        ++clearErrors;
        return inner_->ClearError();
    }
    int LastError() const override { return inner_->LastError(); }
    bool SetLowLatency(bool on) override
    {
        lowLatency.push_back(on);
        return true;
    }

    std::vector<bool> lowLatency; // every SetLowLatency, in order
    int clearErrors = 0;
    int writes = 0;        // write calls, failed ones included
    int failingWrites = 0; // the next this many writes fail

private:
    std::unique_ptr<MemorySerialDevice> inner_;
    int& alive_;
};

// Opens the names in Existing as in-memory devices on one peer; others fail with OpenError.
class MemoryPortFactory final : public SerialDeviceFactory {
public:
    MemoryPortFactory(Clock& clock, LinkPeer& peer) : clock_(clock), peer_(peer) {}

    std::unique_ptr<SerialDevice> Open(const std::string& name, int& errorCode) override
    {
        ++opens;
        aliveAtOpen.push_back(alive);
        if (!Existing.count(name)) {
            errorCode = OpenError;
            return nullptr;
        }
        auto device = std::make_unique<MemorySerialDevice>(peer_, clock_, false);
        device->Faults() = Faults;
        return std::make_unique<CountedDevice>(std::move(device), alive);
    }

    std::set<std::string> Existing = {"COM1"};
    MemoryDeviceFaults Faults;
    int OpenError = ENOENT;
    int opens = 0;
    int alive = 0;
    std::vector<int> aliveAtOpen; // devices still open when each open was asked for

private:
    Clock& clock_;
    LinkPeer& peer_;
};

inline CountedDevice& DeviceOf(CRs232& port) { return static_cast<CountedDevice&>(*port.hCom); }


// Everything a port object needs, in virtual time, with a profile in a temp directory.
struct MemoryPortRig {
    MemoryPortRig() : factory(clock, peer)
    {
        env.Devices = &factory;
        env.Time = &clock;
        env.ProfilePath = dir / "Tavlik.INI";
        env.ShowStatus = [this](const std::string& text) { boxes.push_back(text); };
        // Tests of the settings switch this on; the others need no profile written.
        env.SaveOnExit = false;
    }

    ManualClock clock;
    ScriptedPeer peer;
    MemoryPortFactory factory;
    TempDir dir;
    PortEnvironment env;
    std::vector<std::string> boxes;
};

} // namespace tavlik::test
