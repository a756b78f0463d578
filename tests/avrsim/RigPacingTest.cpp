// The rig itself: paced, simulated time does not run ahead of the clock, and the
// host's bytes reach the USART at the line rate.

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

TEST_F(LoaderOnRig, BytesFromTheHostTakeTheirTimeOnTheLine)
{
    // 258 bytes of 12 bits each (8E2) written at once: the loader can answer only
    // once the last has crossed the line, as on a real one.
    StartRig();
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(line.WriteBuffer(Bytes(256, 0x5A)), (Bytes{'W', '+'}));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double lineSeconds = 258 * 12 / std::stod(kLoaderBaud);
    // The paced rig may be up to 1 ms ahead of the clock between two of its checks, at
    // the start of the burst as at its end; bytes taken for free would come in half the time.
    const double rigSlack = 0.001;
    EXPECT_GE(seconds, lineSeconds - rigSlack) << "the line time is " << lineSeconds << " s";
}

} // namespace
} // namespace tavlik::test
