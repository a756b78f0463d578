// The Win32 serial device on two linked COM ports (a null modem): every byte value both
// ways, the first-byte wait, and the lines it refuses (the read time-out rules are the
// shared table's, ReadTimeoutRulesTest.cpp). The ports
// come from TAVLIK_TEST_NULL_MODEM ("COM2,COM3"); scripts/test-windows links two
// pseudo-terminals for them under Wine.

#include "line/Clock.h"
#include "NullModem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace tavlik {
namespace {

using Bytes = std::vector<std::uint8_t>;

class NullModem : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::OpenNullModem(clock, device, peer);
        // A skip or a failed assertion in OpenNullModem returns from that function only, so
        // without this check the next line would go on with a null peer.
        if (IsSkipped() || HasFailure())
            return;
        ASSERT_TRUE(peer->SetTimeouts(SerialTimeouts{0, 0, 0, 0, 1000}));
    }
    static SerialConfig Line(int baud)
    {
        SerialConfig line;
        line.BaudRate = baud;
        line.Parity = SerialConfig::NoParity;
        line.StopBits = SerialConfig::OneStopBit;
        return line;
    }
    void Send(const Bytes& bytes)
    {
        // The assertions here end Send, not the test that called it; a failed send is recorded and
        // the test runs on.
        std::size_t sent = 0;
        ASSERT_TRUE(peer->Write(bytes.data(), bytes.size(), sent));
        ASSERT_EQ(sent, bytes.size());
    }
    // Everything the device has received within waitMs.
    Bytes Drain(Win32SerialDevice& from, std::size_t most, int waitMs = 500)
    {
        // ReadWithin may return with just the first bytes, so one call is not enough for a long
        // block. waitMs limits the first call only; each later one has 100 ms of its own, and a
        // line that stays silent costs 500 + 100 ms by default.
        Bytes got(most);
        std::size_t received = 0;
        EXPECT_TRUE(from.ReadWithin(got.data(), most, std::int64_t(waitMs) * 1000, received));
        got.resize(received);
        while (got.size() < most) {
            Bytes more(most - got.size());
            // A failure here only ends the loop, unlike one in the first read; the caller sees it
            // as a result shorter than most.
            if (!from.ReadWithin(more.data(), more.size(), 100000, received) || received == 0)
                break;
            got.insert(got.end(), more.begin(), more.begin() + std::ptrdiff_t(received));
        }
        return got;
    }

    // Declared before the devices that are opened with it, so that it is destroyed after them.
    SystemClock clock;
    std::unique_ptr<Win32SerialDevice> device;
    std::unique_ptr<Win32SerialDevice> peer;
};

TEST_F(NullModem, ReadWithinWaitsForTheFirstByteOnly)
{
    std::uint8_t buffer[8];
    // Starts at a value no read here can return, so the zero below must come from ReadWithin. A
    // time-out counts as success with no bytes.
    std::size_t received = 9;
    std::int64_t start = clock.NowMicros();
    ASSERT_TRUE(device->ReadWithin(buffer, sizeof buffer, 150000, received));
    EXPECT_EQ(received, 0u);
    EXPECT_GE(clock.NowMicros() - start, 150000);
    EXPECT_LT(clock.NowMicros() - start, 250000);

    Send({1, 2});
    start = clock.NowMicros();
    ASSERT_TRUE(device->ReadWithin(buffer, sizeof buffer, 2000000, received));
    // The second byte may still be on its way when the read returns, so one is enough.
    EXPECT_GE(received, 1u);
    EXPECT_LT(clock.NowMicros() - start, 500000) << "ends with the first bytes, not at the time-out";
}

TEST_F(NullModem, EveryByteValueGoesBothWaysUnchanged)
{
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[std::size_t(i)] = std::uint8_t(i);
    ASSERT_TRUE(device->SetTimeouts(SerialTimeouts{50, 50, 50, 50, 1000}));
    std::size_t sent = 0;
    const std::int64_t start = clock.NowMicros();
    ASSERT_TRUE(device->Write(all.data(), all.size(), sent));
    EXPECT_EQ(sent, all.size());
    // At 8N1 a byte takes 10 bits on the line: 256 * 10 / 115200 is about 22.2 ms, just above the
    // limit of 22000 microseconds.
    EXPECT_GE(clock.NowMicros() - start, 22000) << "a write returns once its bytes can have left at 115200";
    EXPECT_EQ(Drain(*peer, all.size()), all) << "no translation of CR, LF, XON, XOFF or 0xff";
    Send(all);
    EXPECT_EQ(Drain(*device, all.size()), all);
}

TEST_F(NullModem, TheLineIsSetAsAskedAndRefusedWhereWindowsRefusesIt)
{
    // Speed and stop bits both differ from what OpenNullModem set, so the values read back below
    // can't be left over from there.
    SerialConfig line = Line(57600);
    line.StopBits = SerialConfig::TwoStopBits;
    ASSERT_TRUE(device->SetConfig(line));
    SerialConfig read;
    ASSERT_TRUE(device->GetConfig(read));
    EXPECT_EQ(read.BaudRate, 57600);
    EXPECT_EQ(read.ByteSize, 8);
    EXPECT_EQ(read.StopBits, SerialConfig::TwoStopBits);

    SerialConfig wrong = Line(9600);
    wrong.StopBits = SerialConfig::OnePointFiveStopBits; // only with 5 data bits
    EXPECT_FALSE(device->SetConfig(wrong));
    EXPECT_EQ(device->LastError(), 87) << "ERROR_INVALID_PARAMETER";
    wrong = Line(0);
    EXPECT_FALSE(device->SetConfig(wrong));
    EXPECT_TRUE(device->ClearError());
}

// Not a NullModem test, so it runs without the linked ports; it does need a machine that has no
// COM231.
TEST(Win32SerialDevice, AMissingPortIsRefusedWithWindowsNumber)
{
    SystemClock clock;
    int error = 0;
    EXPECT_EQ(Win32SerialDevice::Open(L"\\\\.\\COM231", clock, error), nullptr);
    EXPECT_EQ(error, 2) << "ERROR_FILE_NOT_FOUND";
}

} // namespace
} // namespace tavlik
