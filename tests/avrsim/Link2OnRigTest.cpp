// The real tavlik-cli on Link 2 against our boot loader in the simulated ATmega644: streaming, skipping and verifying by
// checksum, a page that fails in the middle, noise that breaks a frame, which never
// acts, and the faster line with its fall-back. They need a loader that answers the
// probe; a loader that knows only the classic commands skips them, saying so.

#include "AvrRigFixture.h"
#include "cli/HexFile.h"

#include <algorithm>

namespace tavlik::test {
namespace {

class Link2OnRig : public LoaderOnRig {
protected:
    // Starts the rig with options on the loader's Link 2 build, which must answer the
    // probe. True when the test goes on.
    bool StartLink2Rig(const std::vector<std::string>& options = {})
    {
        StartAndAsk(options);
        return !IsSkipped() && !HasFailure();
    }

private:
    void StartAndAsk(const std::vector<std::string>& options)
    {
        SpeakLink2();
        StartRig(options);
        const ProcessResult version = CliOnRig({"--fast", "version"});
        ASSERT_EQ(version.ExitCode, 0) << version.Out << version.Err;
        if (!HasLine(version.Out, "Protocol: Link 2"))
            FAIL() << "the loader's Link 2 build does not answer Link 2's probe: " << version.Out;
        EXPECT_TRUE(HasLine(version.Out, "Part: ATmega644, signature 1E 96 09: 65536 bytes of flash in 256-byte "
                                         "pages, boot section at 0xF800, 2048 bytes of EEPROM"))
            << version.Out;
    }
};

TEST_F(Link2OnRig, WritesOnlyWhatDiffersAndVerifiesByChecksum)
{
    // The rig inverts flash byte 0x0A10 (page 10) on SIGUSR1.
    if (!StartLink2Rig({"--corrupt-on-usr1", "0x0A10"}))
        return;
    const Bytes program = VariedBytes(16 * 256, 21);
    const std::string file = WriteFile("program.hex", HexText(program));
    const ProcessResult first = CliOnRig({"--fast", "write-program", file, "verify-program", file}, 60s);
    ASSERT_EQ(first.ExitCode, 0) << first.Out << first.Err;
    // The erased pages beyond the file's 16, up to the boot section, hold what the file
    // gives them already.
    EXPECT_TRUE(HasLine(first.Out, "Skipped 232 of 248 pages: the device holds them already")) << first.Out;
    EXPECT_TRUE(HasLine(first.Out, "VerifyProgram OK")) << first.Out;
    const Bytes flash = Control().Flash(0, std::uint32_t(program.size()));
    EXPECT_TRUE(flash == program) << "the flash is not the program";

    const ProcessResult again = CliOnRig({"--fast", "write-program", file}, 60s);
    ASSERT_EQ(again.ExitCode, 0) << again.Out << again.Err;
    EXPECT_TRUE(HasLine(again.Out, "Skipped 248 of 248 pages: the device holds them already")) << again.Out;

    // One changed byte: the count of a byte-wise verify, from the one page read back.
    ASSERT_EQ(kill(Rig().Pid(), SIGUSR1), 0);
    const ProcessResult verified = CliOnRig({"--fast", "verify-program", file}, 60s);
    EXPECT_EQ(verified.ExitCode, 1) << verified.Out;
    EXPECT_TRUE(HasLine(verified.Out, "Ошибка. Число расхождений=1")) << verified.Out;
    // And a write mends it, writing that page alone.
    const ProcessResult mended = CliOnRig({"--fast", "write-program", file, "verify-program", file}, 60s);
    EXPECT_EQ(mended.ExitCode, 0) << mended.Out;
    EXPECT_TRUE(HasLine(mended.Out, "Skipped 247 of 248 pages: the device holds them already")) << mended.Out;
}

TEST_F(Link2OnRig, APageThatFailsInTheMiddleEndsTheStreamWithTheClassicText)
{
    // Bit 0 of flash byte 0x0503 (page 5) no longer erases once programmed.
    if (!StartLink2Rig({"--worn-byte", "0x0503"}))
        return;
    const std::string zeros = WriteFile("zeros.hex", HexText(Bytes(8 * 256, 0x00)));
    ASSERT_EQ(CliOnRig({"--fast", "--only-file-pages", "write-program", zeros}, 60s).ExitCode, 0);
    const Bytes ones(8 * 256, 0x01);
    const std::string file = WriteFile("ones.hex", HexText(ones));
    const ProcessResult written = CliOnRig({"--fast", "--only-file-pages", "write-program", file}, 60s);
    EXPECT_EQ(written.ExitCode, 1) << written.Out << written.Err;
    EXPECT_TRUE(HasLine(written.Out, "Error End PageWrite Status=-(45)")) << written.Out;
    // The pages before it are written. The next one was on its way (two are unanswered
    // at most); the one after that never went out.
    const Bytes flash = Control().Flash(0, 8 * 256);
    ASSERT_EQ(flash.size(), 8u * 256);
    EXPECT_TRUE(std::equal(ones.begin(), ones.begin() + 5 * 256, flash.begin()));
    EXPECT_TRUE(std::all_of(flash.begin() + 7 * 256, flash.end(), [](std::uint8_t b) { return b == 0x00; }));
}

TEST_F(Link2OnRig, AFrameThatNoiseBrokeNeverActsAndGoesAgain)
{
    if (!StartLink2Rig())
        return;
    const Bytes program = VariedBytes(4 * 256, 23);
    const std::string file = WriteFile("program.hex", HexText(program));
    // The probe (6 bytes) and one page checksum request (10) open the job; a framing
    // error in the middle of the first page's data breaks its frame.
    const std::optional<std::uint64_t> sent = Control().Received();
    ASSERT_TRUE(sent);
    ASSERT_TRUE(Control().LineError(*sent + 6 + 10 + 100, "framing"));
    const ProcessResult written =
        CliOnRig({"--fast", "--only-file-pages", "write-program", file, "verify-program", file}, 60s);
    EXPECT_EQ(written.ExitCode, 0) << written.Out << written.Err;
    EXPECT_TRUE(HasLine(written.Out, "VerifyProgram OK")) << written.Out;
    EXPECT_TRUE(Control().Flash(0, std::uint32_t(program.size())) == program);
}

TEST_F(Link2OnRig, RunsTheJobOnTheFasterLineOrFallsBackWhenItDoesNotAnswer)
{
    if (!StartLink2Rig())
        return;
    const Bytes program = VariedBytes(8 * 256, 25);
    const std::string file = WriteFile("program.hex", HexText(program));
    const std::vector<std::string> job = {"--fast", "--job-baud", "1152000", "--only-file-pages",
                                          "write-program", file, "verify-program", file};
    const ProcessResult faster = CliOnRig(job, 60s);
    ASSERT_EQ(faster.ExitCode, 0) << faster.Out << faster.Err;
    EXPECT_TRUE(HasLine(faster.Out, "Line rate for the job: 1152000")) << faster.Out;
    EXPECT_TRUE(HasLine(faster.Out, "VerifyProgram OK")) << faster.Out;

    // Every ping at the new rate arrives broken: the probe (6 bytes) and the rate
    // request (9) open the job, then three pings of 6 bytes each.
    const std::string other = WriteFile("other.hex", HexText(VariedBytes(8 * 256, 26)));
    const std::optional<std::uint64_t> sent = Control().Received();
    ASSERT_TRUE(sent);
    for (std::uint64_t ping = 0; ping < 3; ++ping)
        ASSERT_TRUE(Control().LineError(*sent + 6 + 9 + 6 * ping + 2, "framing"));
    const ProcessResult fallen = CliOnRig({"--fast", "--job-baud", "1152000", "--only-file-pages", "write-program",
                                           other},
                                          60s);
    EXPECT_EQ(fallen.ExitCode, 0) << fallen.Out << fallen.Err;
    EXPECT_TRUE(HasLine(fallen.Out, "Line rate 1152000 did not answer; the job goes on at " + kLoaderBaud))
        << fallen.Out;
    EXPECT_TRUE(HasLine(fallen.Out, "WriteProgramOK")) << fallen.Out;
    EXPECT_TRUE(Control().Flash(0, 8 * 256) == VariedBytes(8 * 256, 26));
}

} // namespace
} // namespace tavlik::test
