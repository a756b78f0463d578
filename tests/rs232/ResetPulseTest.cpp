// The reset pulse on the in-memory line, which records every modem-line change.

#include "support/MemoryPort.h"

#include "rs232/ResetPolicy.h"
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

// The host's one reset: a port that refuses the lines is told of once, however often
// the policy pulses; without lines, or on a closed port, nothing happens at all.
TEST(ResetPolicy, TellsARefusalOnceAndLeavesAClosedPortAlone)
{
    MemoryPortRig rig; // its devices refuse the modem lines
    CRs232 port(rig.env);
    ASSERT_TRUE(port.IsOpen());
    ResetPolicy policy({kModemDtr, 100, 100});
    std::vector<std::string> told;
    const auto tell = [&told](const std::string& text) { told.push_back(text); };
    EXPECT_FALSE(policy.Reset(port, tell));
    EXPECT_FALSE(policy.Reset(port, tell));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("reset: the port refused to pulse DTR", 0), 0u) << told[0];

    const std::int64_t before = rig.clock.NowMicros();
    ResetPolicy none(ResetPulse{});
    EXPECT_FALSE(none.Reset(port, tell));
    port.Close();
    ResetPolicy closed;
    EXPECT_FALSE(closed.Reset(port, tell));
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(rig.clock.NowMicros(), before);
}

} // namespace
} // namespace tavlik::test
