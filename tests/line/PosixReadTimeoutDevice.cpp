// The POSIX device in the read time-out rules' table, over a pseudo-terminal in real time.

#include "ReadTimeoutRules.h"

#include "line/PosixSerialDevice.h"
#include "support/Pty.h"

#include <gtest/gtest.h>

#include <thread>

namespace tavlik::test {
namespace {

class PosixDeviceUnderRead final : public DeviceUnderRead {
public:
    // A std::thread destroyed while joinable ends the program, and the sender still uses the clock
    // and the pty. The test for joinable covers a Prepare that gave up before starting it.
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
        // Arrival times count from here, after the slow opening and setting of the line. They are
        // absolute, so a late thread start does not shift the later ones.
        const std::int64_t start = clock_.NowMicros();
        // The arrivals are copied because the thread outlives this call.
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

} // namespace

std::vector<DeviceKind> PlatformDevices()
{
    // The function makes a new object on each call, so no unread byte or setting passes from one
    // to the next.
    return {{"Posix", [] { return std::make_unique<PosixDeviceUnderRead>(); }, 2'000, 60'000}};
}

} // namespace tavlik::test
