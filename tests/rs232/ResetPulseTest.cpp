// The reset pulse on the in-memory line, which records every modem-line change.

#include "support/MemoryPort.h"

#include "rs232/ResetPulse.h"

#include <gtest/gtest.h>

namespace tavlik::test {
namespace {

TEST(ResetPulse, PulsesTheChosenLinesThenLetsTheLoaderSettle)
{
    struct Case {
        unsigned Lines;
        const char* Names;
    };
    for (const Case c : {Case{kModemDtr, "DTR"}, Case{kModemRts, "RTS"}, Case{kModemDtr | kModemRts, "DTR and RTS"}}) {
        SCOPED_TRACE(c.Names);
        ManualClock clock(1'000'000);
        test::ScriptedPeer peer;
        MemorySerialDevice device(peer, clock);
        EXPECT_EQ(PulseResetLines(device, clock, {c.Lines, 250, 40}), "");
        const std::vector<ModemLineChange> expected = {{1'000'000, c.Lines, true}, {1'250'000, c.Lines, false}};
        EXPECT_EQ(device.ModemLineChanges(), expected);
        EXPECT_EQ(clock.NowMicros(), 1'290'000); // the settle time after the pulse
        EXPECT_EQ(ModemLineNames(c.Lines), c.Names);
    }
}

TEST(ResetPulse, NoLinesNoPulse)
{
    ManualClock clock;
    test::ScriptedPeer peer;
    MemorySerialDevice device(peer, clock);
    EXPECT_EQ(PulseResetLines(device, clock, {}), "");
    EXPECT_TRUE(device.ModemLineChanges().empty());
    EXPECT_EQ(clock.NowMicros(), 0);
}

} // namespace
} // namespace tavlik::test
