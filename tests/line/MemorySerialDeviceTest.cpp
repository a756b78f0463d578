/*
 * Tests the in-memory serial device on a manual clock, with a scripted peer that notes the time at
 * which each byte reaches it. The write tests set the line first, since the rate and the bits per
 * character decide those times, and then compare them with exact values. The line-error test works
 * through the results of Read and Write, which depend on the configuration in force when the error
 * is injected.
 */
#include "support/MemoryPort.h"
#include "line/MemorySerialDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlik::test {
namespace {

// These values give a read on a quiet line a finite end: for one byte 50 * 1 + 50 = 100 ms. The
// reads of the line-error test rely on it, as no data ever arrives there.
SerialTimeouts StandardTimeouts()
{
    SerialTimeouts t;
    t.ReadIntervalTimeout = 50;
    t.ReadTotalTimeoutMultiplier = 50;
    t.ReadTotalTimeoutConstant = 50;
    t.WriteTotalTimeoutMultiplier = 50;
    t.WriteTotalTimeoutConstant = 50;
    return t;
}

// The read time-out rules are one table for every device: ReadTimeoutRulesTest.cpp.

TEST(MemorySerialDevice, RefusesOneAndAHalfStopBitsWithEightDataBits)
{
    ManualClock clock;
    ScriptedPeer peer;
    MemorySerialDevice device(peer, clock);
    SerialConfig config;
    config.StopBits = SerialConfig::OnePointFiveStopBits;
    EXPECT_FALSE(device.SetConfig(config));
    EXPECT_NE(device.LastError(), 0);
}

TEST(MemorySerialDevice, WritesArePacedAtTheLineRate)
{
    ManualClock clock;
    ScriptedPeer peer;
    MemorySerialDevice device(peer, clock);
    SerialConfig config;
    config.BaudRate = 9600;
    config.Parity = SerialConfig::EvenParity;
    config.StopBits = SerialConfig::TwoStopBits;
    ASSERT_TRUE(device.SetConfig(config));
    const std::uint8_t data[2] = {0x56, 0x76};
    std::size_t sent = 0;
    ASSERT_TRUE(device.Write(data, 2, sent));
    ASSERT_EQ(peer.receivedAt.size(), 2u);
    // A byte counts as received when its last bit is out, so the first one arrives after a full
    // character time (start, 8 data, parity and 2 stop bits) and not at 0.
    EXPECT_EQ(peer.receivedAt[0], 1250); // 12 bits at 9600
    EXPECT_EQ(peer.receivedAt[1], 2500);
}

// A page write's 258 characters at 8E2 take their 3096 bits over the rate: the sum of
// whole microseconds per character (105 at 115200, 27 at 460800) would be 0.8 % and
// 3.7 % too long.
struct TransferCase {
    // The expected times are bits over rate, rounded up to whole microseconds. At 460800 the first
    // character's 12 bits take 26.04 us, which gives 27, and all 3096 bits take 6718.75 us, which
    // gives 6719.
    int BaudRate;
    std::int64_t FirstByteAt;
    std::int64_t LastByteAt;
};

class WriteTransfer : public ::testing::TestWithParam<TransferCase> {};

TEST_P(WriteTransfer, TakesTheBitsOfAllItsCharactersOverTheRate)
{
    const TransferCase& c = GetParam();
    ManualClock clock;
    ScriptedPeer peer;
    MemorySerialDevice device(peer, clock);
    SerialConfig config;
    config.BaudRate = c.BaudRate;
    config.Parity = SerialConfig::EvenParity;
    config.StopBits = SerialConfig::TwoStopBits;
    ASSERT_TRUE(device.SetConfig(config));
    const std::vector<std::uint8_t> page(258, 0xA5);
    std::size_t sent = 0;
    ASSERT_TRUE(device.Write(page.data(), page.size(), sent));
    ASSERT_EQ(peer.receivedAt.size(), page.size());
    EXPECT_EQ(peer.receivedAt.front(), c.FirstByteAt);
    EXPECT_EQ(peer.receivedAt.back(), c.LastByteAt);
    // Write returns with the clock at the arrival of the last byte, so a caller's next step cannot
    // start while characters are still on the line.
    EXPECT_EQ(clock.NowMicros(), c.LastByteAt);
    // Rounding must not let two bytes share a time or swap places. At 460800 the steps vary
    // between 26 and 27 us.
    for (std::size_t i = 1; i < peer.receivedAt.size(); ++i)
        ASSERT_GT(peer.receivedAt[i], peer.receivedAt[i - 1]) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(MemorySerialDevice, WriteTransfer,
                         ::testing::Values(TransferCase{9600, 1250, 322500}, TransferCase{115200, 105, 26875},
                                           TransferCase{460800, 27, 6719}),
                         [](const auto& caseInfo) { return std::to_string(caseInfo.param.BaudRate); });

TEST(MemorySerialDevice, LineErrorLatchesOnlyWithParityCheckAndAbortOnError)
{
    ManualClock clock;
    ScriptedPeer peer;
    MemorySerialDevice device(peer, clock);
    ASSERT_TRUE(device.SetTimeouts(StandardTimeouts()));
    std::uint8_t b = 0;
    std::size_t got = 0;

    device.InjectLineError();
    EXPECT_TRUE(device.Read(&b, 1, got)) << "no parity check: the error is not reported";

    // As on the POSIX line, which can only see bad bytes while it tests parity.
    SerialConfig config;
    config.AbortOnError = true;
    ASSERT_TRUE(device.SetConfig(config));
    device.InjectLineError();
    EXPECT_TRUE(device.Read(&b, 1, got)) << "abort on error alone: nothing latches";

    config.ParityCheck = true;
    config.AbortOnError = true;
    ASSERT_TRUE(device.SetConfig(config));
    device.InjectLineError();
    EXPECT_FALSE(device.Read(&b, 1, got));
    // The failed Read does not use up the error: Write is refused as well, and reads work again
    // after ClearError.
    EXPECT_FALSE(device.Write(&b, 1, got));
    EXPECT_TRUE(device.ClearError());
    EXPECT_TRUE(device.Read(&b, 1, got));
}

} // namespace
} // namespace tavlik::test
