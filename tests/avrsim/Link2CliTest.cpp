// The real tavlik-cli against Tavlik's boot loader on Link 2 in a simulated ATmega644: the EEPROM, fuse and lock jobs
// on framed requests with the classic texts, and a host held to the classic commands.
// (Link2OnRigTest.cpp has the program jobs.)

#include "AvrRigFixture.h"
#include "cli/HexFile.h"

#include <algorithm>

namespace tavlik::test {
namespace {


// Runs the real command line tool against a simulated chip whose loader speaks Link 2, first
// letting the host choose the protocol, then holding it to the classic commands. SpeakLink2 comes
// before StartRig, so the choice stands when the rig starts. Each test checks the tool's printed
// lines and, where it can, the bytes or lock value behind them.
class Link2CliOnRig : public LoaderOnRig {
protected:
    void StartLink2Rig(const std::vector<std::string>& options = {})
    {
        SpeakLink2();
        StartRig(options);
    }
};

TEST_F(Link2CliOnRig, TheEepromFusesAndLockGoThroughFramesWithTheClassicTexts)
{
    StartLink2Rig({"--fuses", "0xF7,0xDC,0xFC", "--lock", "0xFF"});
    const Bytes data = VariedBytes(300, 8);
    const std::string file = WriteFile("data_eep.hex", HexText(data));
    const std::string back = File("back_eep.hex");
    const ProcessResult eeprom = CliOnRig({"write-eeprom", file, "verify-eeprom", file, "read-eeprom", back}, 120s);
    ASSERT_EQ(eeprom.ExitCode, 0) << eeprom.Out << eeprom.Err;
    EXPECT_TRUE(HasLine(eeprom.Out, "Protocol: Link 2")) << eeprom.Out;
    EXPECT_TRUE(HasLine(eeprom.Out, "WriteEeprom OK")) << eeprom.Out;
    EXPECT_TRUE(HasLine(eeprom.Out, "VerifyEeprom OK")) << eeprom.Out;
    // Only the first 300 bytes come from the file; the rest of the EEPROM must still read as
    // erased, 0xFF.
    Bytes expected(kEepromBytes, 0xFF);
    std::copy(data.begin(), data.end(), expected.begin());
    EXPECT_EQ(HexImage(ReadWholeFile(back), kEepromBytes), expected);

    // blb11 clears bit 4 of the lock byte: 0xFF becomes 0xEF.
    const ProcessResult lock = CliOnRig({"--yes", "write-lock", "blb11", "fuses"});
    EXPECT_EQ(lock.ExitCode, 0) << lock.Out << lock.Err;
    EXPECT_TRUE(HasLine(lock.Out, "WriteBlbBits OK")) << lock.Out;
    EXPECT_TRUE(HasLine(lock.Out, "FuseLowBits=f7")) << lock.Out;
    EXPECT_TRUE(HasLine(lock.Out, "BlbBits=ef")) << lock.Out;
    // Asks the rig itself, so the check does not rest on what the tool printed.
    EXPECT_EQ(Control().Lock(), 0xEFu);
}

TEST_F(Link2CliOnRig, AHostForcedToTheClassicCommandsSeesTheLoaderAsBefore)
{
    StartLink2Rig();
    const ProcessResult version = CliOnRig({"--protocol", "classic", "version"});
    EXPECT_EQ(version.ExitCode, 0) << version.Out << version.Err;
    // The whole output is compared, so a protocol line would fail here too.
    EXPECT_EQ(version.Out, "Boot:2.1 Prog:255.255\n");
    const std::string file = WriteFile("program.hex", HexText(VariedBytes(3 * 256, 12)));
    const ProcessResult written =
        CliOnRig({"--protocol", "classic", "--fast", "--only-file-pages", "write-program", file, "verify-program", file});
    EXPECT_EQ(written.ExitCode, 0) << written.Out << written.Err;
    // A write over Link 2 would also verify; only this line's absence shows that the option held.
    EXPECT_FALSE(HasLine(written.Out, "Protocol: Link 2")) << written.Out;
    EXPECT_TRUE(HasLine(written.Out, "VerifyProgram OK")) << written.Out;
}

} // namespace
} // namespace tavlik::test
