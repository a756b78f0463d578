// 'L' and its byte carry no check, so noise may send any value: none of them may
// program BLB01 or BLB02, which would stop the loader writing the application for good.
// Both builds of the loader, on the real AVR core; Link 2's framed lock, whose CRC
// noise does not pass, still programs them.

#include "AvrRigFixture.h"

namespace tavlik::test {
namespace {

constexpr std::uint8_t kApplicationLockBits = 0x0C; // BLB01, BLB02

class LockByteOnRig : public LoaderOnRig, public ::testing::WithParamInterface<std::string> {};

TEST_P(LockByteOnRig, NoValueThroughLProgramsTheApplicationLock)
{
    StartRig({"--lock", "0xFF"}, GetParam().empty() ? kBootElf : FirmwareFile(GetParam()));
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    for (int value = 0; value < 256; ++value) {
        SCOPED_TRACE("lock byte " + std::to_string(value));
        ASSERT_TRUE(Control().SetLock(0xFF));
        const Bytes reply = line.Exchange({'L', std::uint8_t(value)}, 2);
        const std::optional<std::uint64_t> lock = Control().Lock();
        ASSERT_TRUE(lock);
        // Never programmed (0), whatever the value; the other boot lock bits as asked.
        EXPECT_EQ(*lock & kApplicationLockBits, kApplicationLockBits);
        const bool asksApplicationLock = (~value & kApplicationLockBits) != 0;
        if (asksApplicationLock) {
            EXPECT_EQ(reply, (Bytes{'L', '-'}));
            EXPECT_EQ(*lock, 0xFFu);
        } else {
            EXPECT_EQ(reply, (Bytes{'L', '+'}));
            EXPECT_EQ(*lock, 0xFFu & (unsigned(value) | 0xC3u));
        }
    }
    // The loader still answers.
    EXPECT_EQ(line.Exchange({'V'}, 2).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Builds, LockByteOnRig, ::testing::Values(""),
                         [](const auto&) { return std::string("DefaultLoader"); });

// The framed request is the way to the application lock, from the command line too.
TEST_F(LoaderOnRig, Link2sFramedLockProgramsTheApplicationLockAndTheClassicLoaderSaysWhyNot)
{
    StartRig({"--lock", "0xFF"});
    SpeakLink2();
    const ProcessResult framed = CliOnRig({"--yes", "write-lock", "blb01", "blb02"});
    EXPECT_EQ(framed.ExitCode, 0) << framed.Out << framed.Err;
    EXPECT_TRUE(HasLine(framed.Out, "WriteBlbBits OK")) << framed.Out;
    EXPECT_EQ(Control().Lock(), 0xF3u);

    StartRig({"--lock", "0xFF"});
    const ProcessResult classic = CliOnRig({"--protocol", "classic", "--yes", "write-lock", "blb01"});
    EXPECT_EQ(classic.ExitCode, 1) << classic.Out << classic.Err;
    EXPECT_TRUE(HasLine(classic.Out, "Error WriteBlbBits End Status=-(45)")) << classic.Out;
    EXPECT_NE(classic.Out.find("only through Link 2's framed lock request"), std::string::npos) << classic.Out;
    EXPECT_EQ(Control().Lock(), 0xFFu);
}

} // namespace
} // namespace tavlik::test
