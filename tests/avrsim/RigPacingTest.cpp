// The rig itself: paced, simulated time does not run ahead of the clock.

#include "AvrRigFixture.h"

namespace tavlik::test {
namespace {

TEST_F(LoaderOnRig, ThePacedRigRunsNoFasterThanRealTime)
{
    // The hello application sends a line every 500 ms of simulated time (its delay
    // loop counts cycles); unpaced, the core runs several times faster than that.
    StartRig({"--application", kHelloHex});
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    const std::string announcement = "Tavlik hello application 1.0\r\n";
    ASSERT_NE(line.ReadUntil(announcement, 5s).find(announcement), std::string::npos);
    const auto first = std::chrono::steady_clock::now();
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += line.ReadUntil(announcement, 5s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
    EXPECT_EQ(text, announcement + announcement + announcement + announcement);
    EXPECT_GE(seconds, 1.9) << "four more lines in " << seconds << " s";
}

} // namespace
} // namespace tavlik::test
