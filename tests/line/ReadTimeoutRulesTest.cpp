// The read time-out rules, one table run on every device that must follow them: the
// in-memory device in virtual time, and the platform's own devices in real time
// (ReadTimeoutRules.h).

#include "ReadTimeoutRules.h"

#include "line/MemorySerialDevice.h"
#include "support/MemoryPort.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace tavlik::test {
namespace {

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

std::vector<DeviceKind> AllDevices()
{
    std::vector<DeviceKind> devices = {{"Memory", [] { return std::make_unique<MemoryDeviceUnderRead>(); }, 0, 0}};
    for (DeviceKind& device : PlatformDevices())
        devices.push_back(std::move(device));
    return devices;
}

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
    // A read of no more than what came ends at once.
    {"AReadOfWhatCameEndsAtOnce", {50, 50, 50, 0, 0}, {{{4, 5}, 0}}, 30'000, 2, 2, 30'000},
    // With no interval and no multiplier the constant is the whole limit.
    {"TheConstantAloneIsTheWholeLimit", {0, 0, 200, 0, 0}, {{{6, 7}, 0}}, 0, 4, 2, 200'000},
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
        if (IsSkipped() || HasFatalFailure())
            return;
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

INSTANTIATE_TEST_SUITE_P(Devices, ReadTimeoutRules, ::testing::ValuesIn(AllDevices()),
                         [](const ::testing::TestParamInfo<DeviceKind>& each) { return each.param.Name; });

} // namespace
} // namespace tavlik::test
