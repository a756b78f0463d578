// The read time-out rules, one table run on every device that must follow them: the
// in-memory device in virtual time and the POSIX device over a pseudo-terminal in real
// time. A device of another platform joins the table with one more entry in kDevices.

#include "line/MemorySerialDevice.h"
#include "line/PosixSerialDevice.h"
#include "support/MemoryPort.h"
#include "support/Pty.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace tavlik::test {
namespace {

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

class MemoryDeviceUnderRead final : public DeviceUnderRead {
public:
    void Prepare(const SerialTimeouts& timeouts, const std::vector<Arrival>& arrivals) override
    {
        ASSERT_TRUE(device_.SetTimeouts(timeouts));
        for (const Arrival& arrival : arrivals)
            peer_.Send(arrival.Data, clock_.NowMicros() + arrival.AtMicros, 0);
    }
    SerialDevice& Device() override { return device_; }
    Clock& Time() override { return clock_; }

private:
    ManualClock clock_;
    ScriptedPeer peer_;
    MemorySerialDevice device_{peer_, clock_};
};

class PosixDeviceUnderRead final : public DeviceUnderRead {
public:
    ~PosixDeviceUnderRead() override
    {
        if (sender_.joinable())
            sender_.join();
    }
    void Prepare(const SerialTimeouts& timeouts, const std::vector<Arrival>& arrivals) override
    {
        ASSERT_FALSE(pty_.SlavePath().empty());
        int error = 0;
        device_ = PosixSerialDevice::Open(pty_.SlavePath(), clock_, error);
        ASSERT_TRUE(device_) << "errno " << error;
        SerialConfig line;
        line.BaudRate = 9600;
        ASSERT_TRUE(device_->SetConfig(line));
        ASSERT_TRUE(device_->SetTimeouts(timeouts));
        const std::int64_t start = clock_.NowMicros();
        sender_ = std::thread([this, arrivals, start] {
            for (const Arrival& arrival : arrivals) {
                clock_.SleepUntil(start + arrival.AtMicros);
                pty_.Send(arrival.Data);
            }
        });
    }
    SerialDevice& Device() override { return *device_; }
    Clock& Time() override { return clock_; }

private:
    SystemClock clock_;
    Pty pty_;
    std::unique_ptr<PosixSerialDevice> device_;
    std::thread sender_;
};

struct DeviceKind {
    const char* Name;
    std::function<std::unique_ptr<DeviceUnderRead>()> Make;
    // How much earlier and later than the rule a read may end on it: none in virtual
    // time; a real machine's clock and scheduling on a pseudo-terminal.
    std::int64_t EarlyMicros;
    std::int64_t LateMicros;
};

const DeviceKind kDevices[] = {
    {"Memory", [] { return std::make_unique<MemoryDeviceUnderRead>(); }, 0, 0},
    {"Posix", [] { return std::make_unique<PosixDeviceUnderRead>(); }, 2'000, 60'000},
};

constexpr std::uint32_t kAllOnes = std::numeric_limits<std::uint32_t>::max();

struct ReadCase {
    const char* Name;
    SerialTimeouts Timeouts;
    std::vector<Arrival> Arrivals;
    std::int64_t ReadAtMicros; // when the read begins, after the arrivals were set off
    std::size_t Count;         // bytes asked for
    std::size_t Received;      // bytes the read returns
    std::int64_t EndsAtMicros; // when it returns
};

const ReadCase kCases[] = {
    // The total limit is multiplier * count + constant.
    {"ASilentReadEndsAtItsTotal", {50, 50, 50, 0, 0}, {}, 0, 1, 0, 100'000},
    // Once a byte has come, a gap of an interval ends the read, long before its total.
    {"WhatCameEndsTheReadOneIntervalLater", {50, 50, 50, 0, 0}, {{{1, 2, 3}, 0}}, 0, 7, 3, 50'000},
    {"AGapLongerThanTheIntervalEndsTheRead",
     {50, 50, 50, 0, 0},
     {{{1}, 10'000}, {{2}, 50'000}, {{3}, 120'000}},
     0,
     7,
     2,
     100'000},
    // Bytes that keep coming within the interval: the total ends the read.
    {"TheTotalEndsAReadThatKeepsReceiving",
     {50, 10, 20, 0, 0},
     {{{1}, 0}, {{2}, 30'000}, {{3}, 60'000}, {{4}, 200'000}},
     0,
     7,
     3,
     90'000},
    // An interval of all ones with no total: only what is there, at once.
    {"AnIntervalOfAllOnesWithNoTotalTakesOnlyWhatIsThere",
     {kAllOnes, 0, 0, 0, 0},
     {{{1, 2}, 0}, {{3}, 100'000}},
     30'000,
     7,
     2,
     30'000},
};

class ReadTimeoutRules : public ::testing::TestWithParam<DeviceKind> {};

TEST_P(ReadTimeoutRules, HoldOnTheDevice)
{
    for (const ReadCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        const std::unique_ptr<DeviceUnderRead> under = GetParam().Make();
        Clock& clock = under->Time();
        const std::int64_t start = clock.NowMicros();
        under->Prepare(c.Timeouts, c.Arrivals);
        clock.SleepUntil(start + c.ReadAtMicros);
        std::uint8_t buffer[16] = {};
        std::size_t received = 99;
        const std::int64_t readAt = clock.NowMicros();
        ASSERT_TRUE(under->Device().Read(buffer, c.Count, received));
        const std::int64_t took = clock.NowMicros() - readAt;
        EXPECT_EQ(received, c.Received);
        const std::int64_t ends = c.EndsAtMicros - c.ReadAtMicros;
        EXPECT_GE(took, ends - GetParam().EarlyMicros);
        EXPECT_LE(took, ends + GetParam().LateMicros);
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, ReadTimeoutRules, ::testing::ValuesIn(kDevices),
                         [](const ::testing::TestParamInfo<DeviceKind>& info) { return info.param.Name; });

} // namespace
} // namespace tavlik::test
