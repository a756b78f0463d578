// The real tavlik-cli against Tavlik's boot loader in a simulated ATmega644; the other
// parts' builds are in LoaderPartsTest.cpp.

#include "AvrRigFixture.h"
#include "cli/HexFile.h"

#include <algorithm>

namespace tavlik::test {
namespace {

TEST_F(LoaderOnRig, VersionOfTheLoaderAndOfAnErasedApplication)
{
    StartRig();
    const ProcessResult result = CliOnRig({"version"});
    EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    // The application's version bytes sit below the boot section; erased they read 0xFF.
    EXPECT_EQ(result.Out, "Boot:2.1 Prog:255.255\n");
}

TEST_F(LoaderOnRig, AFullProgramIsWrittenVerifiedAndReadBackAtFullSpeed)
{
    StartRig();
    const Bytes program = VariedBytes(kProgramBytes, 11);
    const std::string file = WriteFile("program.hex", HexText(program));
    const std::string back = File("back.hex");
    const auto started = std::chrono::steady_clock::now();
    const ProcessResult written = CliOnRig({"--fast", "write-program", file, "verify-program", file}, 120s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(written.ExitCode, 0) << written.Out << written.Err;
    EXPECT_TRUE(HasLine(written.Out, "WriteProgramOK")) << written.Out;
    EXPECT_TRUE(HasLine(written.Out, "VerifyProgram OK")) << written.Out;
    RecordProperty("write_and_verify_seconds", std::to_string(seconds));

    const ProcessResult read = CliOnRig({"--fast", "read-program", back}, 120s);
    ASSERT_EQ(read.ExitCode, 0) << read.Out << read.Err;
    const Bytes flash = HexImage(ReadWholeFile(back), kFlashBytes);
    // The program byte for byte, and above it the loader's own section as it was built.
    EXPECT_TRUE(std::equal(program.begin(), program.end(), flash.begin())) << "program pages differ";
    const Bytes loader = HexImage(ReadWholeFile(kBootHex), kFlashBytes);
    EXPECT_TRUE(std::equal(loader.begin() + kProgramBytes, loader.end(), flash.begin() + kProgramBytes))
        << "the boot section read back is not the loader";
}

TEST_F(LoaderOnRig, TheSelfTestsPassInStandardTimingAndLeaveTheirPatterns)
{
    StartRig();
    const ProcessResult result = CliOnRig({"test-buffer", "test-flash", "test-eeprom"});
    EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    EXPECT_EQ(result.Out, "TestWrBuff OK\nTestWrFlash OK\nTestWrEep OK\n");

    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    Bytes ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[i] = std::uint8_t(i);
    EXPECT_EQ(BlockOf(line.ReadPage(0), 256, 'M'), ramp);
    EXPECT_EQ(BlockOf(line.Exchange({'O', 0}, 19), 16, 'O'), Bytes(ramp.begin(), ramp.begin() + 16));
    // test-flash loaded the ramp into the page buffer last.
    EXPECT_EQ(BlockOf(line.Exchange({'R'}, 259), 256, 'R'), ramp);
}

TEST_F(LoaderOnRig, AVerifyFailsOnceAFlashByteChangedBehindTheHostsBack)
{
    // The rig inverts flash byte 0x1234 (page 18) on SIGUSR1, as a flash cell that
    // lost its charge or a write by another path would.
    StartRig({"--corrupt-on-usr1", "0x1234"});
    const std::string file = WriteFile("program.hex", HexText(VariedBytes(20 * 256, 5)));
    const ProcessResult written = CliOnRig({"--fast", "write-program", file, "verify-program", file}, 120s);
    ASSERT_EQ(written.ExitCode, 0) << written.Out << written.Err;
    ASSERT_TRUE(HasLine(written.Out, "VerifyProgram OK")) << written.Out;

    ASSERT_EQ(kill(Rig().Pid(), SIGUSR1), 0);
    const ProcessResult verified = CliOnRig({"--fast", "verify-program", file}, 120s);
    EXPECT_EQ(verified.ExitCode, 1) << verified.Out;
    EXPECT_TRUE(HasLine(verified.Out, "Ошибка. Число расхождений=1")) << verified.Out;
}

TEST_F(LoaderOnRig, TheEepromIsWrittenVerifiedAndReadBack)
{
    StartRig();
    const Bytes data = VariedBytes(700, 8);
    const std::string file = WriteFile("data_eep.hex", HexText(data));
    const std::string back = File("back_eep.hex");
    const ProcessResult result = CliOnRig({"--fast", "write-eeprom", file, "verify-eeprom", file, "read-eeprom", back}, 120s);
    ASSERT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    EXPECT_TRUE(HasLine(result.Out, "WriteEeprom OK")) << result.Out;
    EXPECT_TRUE(HasLine(result.Out, "VerifyEeprom OK")) << result.Out;
    Bytes expected(kEepromBytes, 0xFF);
    std::copy(data.begin(), data.end(), expected.begin());
    EXPECT_EQ(HexImage(ReadWholeFile(back), kEepromBytes), expected);
}

TEST_F(LoaderOnRig, TheFusesAndTheLockByteAreTheChipsAndALockWriteIsReadBack)
{
    // The rig answers the self-programming read of the fuse and lock bytes with the
    // values it was given, in the order low (Z = 0), lock (1), extended (2), high (3),
    // and a lock-bit write programs its lock byte.
    StartRig({"--fuses", "0xF7,0xDC,0xFC", "--lock", "0xFF"});
    const ProcessResult fuses = CliOnRig({"fuses"});
    EXPECT_EQ(fuses.ExitCode, 0) << fuses.Out << fuses.Err;
    EXPECT_EQ(fuses.Out, "FuseLowBits=f7\nFuseHighBits=dc\nFuseExtBits=fc\nBlbBits=ff\nReadBlbBits OK\n");

    const ProcessResult lock = CliOnRig({"--yes", "write-lock", "blb11", "blb12", "fuses"});
    EXPECT_EQ(lock.ExitCode, 0) << lock.Out << lock.Err;
    EXPECT_TRUE(HasLine(lock.Out, "WriteBlbBits OK")) << lock.Out;
    EXPECT_TRUE(HasLine(lock.Out, "BlbBits=cf")) << lock.Out;
    EXPECT_EQ(Control().Lock(), 0xCFu);
}

TEST_F(LoaderOnRig, ALockWriteThatDidNotTakeIsRefused)
{
    // As simavr alone would: the lock byte stays as it was.
    StartRig({"--ignore-lock-writes"});
    const ProcessResult lock = CliOnRig({"--yes", "write-lock", "blb11"});
    EXPECT_EQ(lock.ExitCode, 1) << lock.Out << lock.Err;
    EXPECT_TRUE(HasLine(lock.Out, "Error WriteBlbBits End Status=-(45)")) << lock.Out;
}

TEST_F(LoaderOnRig, APageThatDoesNotTakeItsDataFailsTheWrite)
{
    // Bit 0 of flash byte 0x0203 (page 2) no longer erases: a page with a 1 there
    // cannot be programmed, and the loader's check after programming says so.
    StartRig({"--worn-byte", "0x0203"});
    Bytes program(4 * 256, 0x01);
    const std::string file = WriteFile("program.hex", HexText(program));
    const ProcessResult written = CliOnRig({"--fast", "--only-file-pages", "write-program", file}, 60s);
    EXPECT_EQ(written.ExitCode, 1) << written.Out << written.Err;
    EXPECT_TRUE(HasLine(written.Out, "Error End PageWrite Status=-(45)")) << written.Out;
}

TEST_F(LoaderOnRig, StartHandsTheChipToTheApplication)
{
    StartRig();
    const ProcessResult written = CliOnRig({"--fast", "write-program", kHelloHex, "version"}, 120s);
    ASSERT_EQ(written.ExitCode, 0) << written.Out << written.Err;
    EXPECT_TRUE(HasLine(written.Out, "Boot:2.1 Prog:1.0")) << written.Out;

    const ProcessResult started = CliOnRig({"start"});
    EXPECT_EQ(started.ExitCode, 0) << started.Out << started.Err;
    EXPECT_EQ(started.Out, "TestStart OK\n");
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    const std::string text = line.ReadUntil("Tavlik hello application 1.0\r\n", 5s);
    EXPECT_NE(text.find("Tavlik hello application 1.0\r\n"), std::string::npos) << text;
    // The application learns the reset that started the loader (the rig's external
    // reset, EXTRF), not the watchdog reset of the hand-over.
    EXPECT_NE(text.find("Reset flags 0x02\r\n"), std::string::npos) << text;
    // The loader has left: it no longer answers.
    const Bytes reply = line.Exchange({'V'}, 2, 300ms);
    EXPECT_EQ(std::string(reply.begin(), reply.end()).find(char(1)), std::string::npos);
}

TEST_F(LoaderOnRig, StartRefusesAnErasedApplication)
{
    StartRig();
    const ProcessResult result = CliOnRig({"start"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "Error End StartProgram Status=-(45)\nThe loader refused the start: the application area is "
                          "empty (its first word is erased); write the program first\n");
    // Still the loader.
    EXPECT_EQ(CliOnRig({"version"}).Out, "Boot:2.1 Prog:255.255\n");
}

} // namespace
} // namespace tavlik::test
