// The Win32 device in the read time-out rules' table, on two linked COM ports in real
// time: the ports come from TAVLIK_TEST_NULL_MODEM ("COM2,COM3"), which
// scripts/test-windows links as two pseudo-terminals under Wine.

#include "../ReadTimeoutRules.h"

#include "NullModem.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace tavlik::test {
namespace {

class Win32DeviceUnderRead final : public DeviceUnderRead {
public:
    ~Win32DeviceUnderRead() override
    {
        if (sender_.joinable())
            sender_.join();
    }
    void Prepare(const SerialTimeouts& timeouts, const std::vector<Arrival>& arrivals) override
    {
        OpenNullModem(clock_, device_, peer_);
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFailure())
            return;
        ASSERT_TRUE(device_->SetTimeouts(timeouts));
        const std::int64_t start = clock_.NowMicros();
        sender_ = std::thread([this, arrivals, start] {
            for (const Arrival& arrival : arrivals) {
                clock_.SleepUntil(start + arrival.AtMicros);
                std::size_t sent = 0;
                peer_->Write(arrival.Data.data(), arrival.Data.size(), sent);
            }
        });
    }
    SerialDevice& Device() override { return *device_; }
    Clock& Time() override { return clock_; }

private:
    SystemClock clock_;
    std::unique_ptr<Win32SerialDevice> device_;
    std::unique_ptr<Win32SerialDevice> peer_;
    std::thread sender_;
};

} // namespace

std::vector<DeviceKind> PlatformDevices()
{
    // Wine's terminals add their own few milliseconds each way.
    return {{"Win32", [] { return std::make_unique<Win32DeviceUnderRead>(); }, 2'000, 80'000}};
}

} // namespace tavlik::test
