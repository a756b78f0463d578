// tavlik-cli through the Arduino boards' own loaders on the rig (optiboot on the
// ATmega328P, the Mega 2560's STK500v2 loader, unchanged, at 16 MHz), and avrdude as the
// peer that checks what Tavlik wrote and writes what Tavlik must verify.

#include "ArduinoLoaders.h"

namespace tavlik::test {
namespace {

constexpr std::uint32_t kUnoApplication = 0x7E00; // optiboot's 512 bytes above
constexpr std::uint32_t kMegaApplication = 0x3C000; // the stock loader erases nothing above

class ArduinoCliOnRig : public ArduinoLoaderOnRig {
protected:
    ProcessResult Tavlik(const std::string& loader, const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {"-p", Rig().Path(), "-b", "115200", "-q", "--loader", loader};
        all.insert(all.end(), args.begin(), args.end());
        return Cli(all, 120s);
    }
};

TEST_F(ArduinoCliOnRig, WritesVerifiesAndReadsBackTheUnoAndFindsOneFlippedByte)
{
    const std::string loader = OptibootFile();
    StartBoard("atmega328p", loader);
    const Bytes program = IdleProgram(8 * 1024, 41);
    const std::string file = WriteFile("program.hex", HexText(program));
    const std::string back = File("back.hex");
    const ProcessResult run = Tavlik("arduino", {"write-program", file, "verify-program", file, "read-program", back});
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_TRUE(HasLine(run.Out, "Loader: arduino (optiboot 4.4) on an ATmega328P")) << run.Out;
    EXPECT_TRUE(HasLine(run.Out, "File pages only: 64 of 252 pages")) << run.Out;
    EXPECT_TRUE(HasLine(run.Out, "WriteProgramOK")) << run.Out;
    EXPECT_TRUE(HasLine(run.Out, "VerifyProgram OK")) << run.Out;
    EXPECT_EQ(Control().Flash(0, std::uint32_t(program.size())), program);
    // The read-back is the whole flash: the program, the erased rest and the loader.
    const Bytes flash = HexImage(ReadWholeFile(back), 0x8000);
    EXPECT_TRUE(std::equal(program.begin(), program.end(), flash.begin()));
    EXPECT_EQ(flash[program.size()], 0xFF);
    const Bytes shipped = HexImage(ReadWholeFile(loader), 0x8000);
    EXPECT_TRUE(std::equal(shipped.begin() + kUnoApplication, shipped.end(), flash.begin() + kUnoApplication))
        << "the loader's section read back differs";

    Bytes flipped = program;
    flipped[0x1234] ^= 0x10;
    const ProcessResult verified = Tavlik("arduino", {"verify-program", WriteFile("flipped.hex", HexText(flipped))});
    EXPECT_EQ(verified.ExitCode, 1);
    EXPECT_TRUE(HasLine(verified.Out, "Ошибка. Число расхождений=1")) << verified.Out;
}

TEST_F(ArduinoCliOnRig, WritesAndVerifiesTheMegaAndItsEeprom)
{
    StartBoard("atmega2560", kMegaLoader);
    const Bytes low = IdleProgram(1024, 42);
    // Two pages apart: the loader's erase count makes the host write the page between
    // again as it was. (Above 64 KB, which is every page below written again, the
    // benchmark's full program shows.)
    const Bytes high = VariedBytes(256, 43);
    const std::string file = WriteFile("program.hex", LinearHexText({{0, low}, {0x500, high}}));
    const Bytes eeprom = VariedBytes(256, 44);
    const std::string eepromFile = WriteFile("eeprom.hex", HexText(eeprom));
    const ProcessResult run = Tavlik("wiring", {"write-program", file, "verify-program", file, "write-eeprom",
                                                eepromFile, "verify-eeprom", eepromFile, "fuses"});
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_TRUE(HasLine(run.Out, "Loader: wiring (STK500v2 2.10) on an ATmega2560")) << run.Out;
    EXPECT_TRUE(HasLine(run.Out, "VerifyProgram OK")) << run.Out;
    EXPECT_TRUE(HasLine(run.Out, "VerifyEeprom OK")) << run.Out;
    EXPECT_TRUE(HasLine(run.Out, "ReadBlbBits OK")) << run.Out;
    EXPECT_EQ(Control().Flash(0, 1024), low);
    EXPECT_EQ(Control().Flash(0x500, 256), high);
    EXPECT_EQ(Control().Flash(0x400, 256), Bytes(256, 0xFF)) << "the page between is as it was";

    // avrdude reads the EEPROM Tavlik wrote. The stock loader reads from twice the
    // address loaded, and avrdude loads one for every 8 bytes, so its bytes 8k..8k+7
    // are the EEPROM's 16k..16k+7: half of what Tavlik wrote shows, each where it belongs.
    const std::string back = File("eeprom-back.hex");
    const ProcessResult read = Avrdude("wiring", "m2560", {"-U", "eeprom:r:" + back + ":i"});
    ASSERT_EQ(read.ExitCode, 0) << read.Err;
    const Bytes readBack = HexImage(ReadWholeFile(back), 4096);
    for (std::size_t at = 0; 2 * at < eeprom.size(); ++at) {
        const std::size_t chip = 16 * (at / 8) + at % 8;
        ASSERT_EQ(readBack[at], eeprom[chip]) << "EEPROM byte " << chip;
    }
    // ... and Tavlik verifies what avrdude wrote.
    const Bytes other = VariedBytes(256, 45);
    const std::string otherFile = WriteFile("other.hex", HexText(other));
    const ProcessResult written = Avrdude("wiring", "m2560", {"-V", "-U", "eeprom:w:" + otherFile + ":i"});
    ASSERT_EQ(written.ExitCode, 0) << written.Err;
    const ProcessResult verified = Tavlik("wiring", {"verify-eeprom", otherFile});
    EXPECT_EQ(verified.ExitCode, 0) << verified.Out << verified.Err;
}

// What either loader refuses, and a board that does not answer: one text each, and
// the chip as it was.
TEST_F(ArduinoCliOnRig, RefusalsOnBothBoards)
{
    struct Board {
        const char* Mcu;
        std::string LoaderFile;
        const char* Loader;
        const char* LoaderName;
        std::uint32_t ApplicationEnd;
        const char* Misfit;
        std::vector<std::string> CannotDo;
        const char* CannotText;
    };
    const Board boards[] = {
        {"atmega328p", OptibootFile(), "arduino", "arduino (optiboot, STK500v1)", kUnoApplication,
         "Program too large for the ATmega328P: data up to 32319 (7e3f h), application area 0-32255 (0-7dff h)",
         {"write-eeprom", WriteFile("eeprom.hex", HexText({1, 2, 3}))},
         "The arduino (optiboot, STK500v1) loader cannot write the EEPROM"},
        {"atmega2560", kMegaLoader, "wiring", "wiring (STK500v2)", kMegaApplication,
         "Program too large for the ATmega2560: data up to 245823 (3c03f h), application area 0-245759 (0-3bfff h)",
         {"test-flash"}, "The wiring (STK500v2) loader cannot "},
    };
    for (const Board& board : boards) {
        SCOPED_TRACE(board.Mcu);
        // A board that nothing resets: its loader has left for the application, and the
        // pulse cannot reach it through a pseudo-terminal.
        StartRig({"--mcu", board.Mcu, "--frequency", "16000000", "--application",
                  WriteFile("idle.hex", kIdleApplication)},
                 board.LoaderFile);
        // 1.5 s of the chip's own time: on a loaded machine it runs slower than the wall.
        ASSERT_TRUE(Control().Quiet(1500));
        const ProcessResult silent = Tavlik(board.Loader, {"version"});
        EXPECT_EQ(silent.ExitCode, 1);
        EXPECT_TRUE(HasLine(silent.Out, "No answer from the " + std::string(board.LoaderName) + " loader on " +
                                            Rig().Path() +
                                            " at 115200 baud: check the board (connected, reset into its loader) "
                                            "and the rate"))
            << silent.Out;

        StartBoard(board.Mcu, board.LoaderFile);
        const Bytes before = Control().Flash(board.ApplicationEnd - 0x100, 0x200);

        const Bytes misfit(0x140, 0x00);
        const std::uint32_t at = board.ApplicationEnd - 0x100;
        const std::string file = WriteFile("misfit.hex", LinearHexText({{at, misfit}}));
        const ProcessResult refused = Tavlik(board.Loader, {"write-program", file});
        EXPECT_EQ(refused.ExitCode, 1);
        EXPECT_TRUE(HasLine(refused.Out, board.Misfit)) << refused.Out;
        EXPECT_EQ(Control().Flash(board.ApplicationEnd - 0x100, 0x200), before) << "a page was written";

        const std::optional<std::uint64_t> received = Control().Received();
        const ProcessResult cannot = Tavlik(board.Loader, board.CannotDo);
        EXPECT_EQ(cannot.ExitCode, 1);
        EXPECT_NE(cannot.Out.find(board.CannotText), std::string::npos) << cannot.Out;
        EXPECT_EQ(Control().Received(), received) << "a byte went out for a job the loader cannot do";
    }
}

// A full application area both ways: what Tavlik writes avrdude reads back equal, and
// what avrdude writes Tavlik verifies and reads back equal.
TEST_F(ArduinoCliOnRig, TavlikAndAvrdudeAgreeOnAFullUnoProgram)
{
    StartBoard("atmega328p", OptibootFile());
    const Bytes ours = IdleProgram(kUnoApplication, 46);
    const std::string oursFile = WriteFile("ours.hex", HexText(ours));
    const ProcessResult written = Tavlik("arduino", {"write-program", oursFile});
    ASSERT_EQ(written.ExitCode, 0) << written.Out << written.Err;
    const std::string avrdudeBack = File("avrdude-back.hex");
    const ProcessResult read = Avrdude("arduino", "m328p", {"-U", "flash:r:" + avrdudeBack + ":i"});
    ASSERT_EQ(read.ExitCode, 0) << read.Err;
    const Bytes flash = HexImage(ReadWholeFile(avrdudeBack), 0x8000);
    EXPECT_TRUE(std::equal(ours.begin(), ours.end(), flash.begin())) << "avrdude read another program";

    const Bytes theirs = IdleProgram(kUnoApplication, 47);
    const std::string theirsFile = WriteFile("theirs.hex", HexText(theirs));
    ASSERT_EQ(Avrdude("arduino", "m328p", {"-D", "-V", "-U", "flash:w:" + theirsFile + ":i"}).ExitCode, 0);
    const std::string back = File("back.hex");
    const ProcessResult verified = Tavlik("arduino", {"verify-program", theirsFile, "read-program", back});
    ASSERT_EQ(verified.ExitCode, 0) << verified.Out << verified.Err;
    EXPECT_TRUE(HasLine(verified.Out, "VerifyProgram OK")) << verified.Out;
    const Bytes ourRead = HexImage(ReadWholeFile(back), 0x8000);
    EXPECT_TRUE(std::equal(theirs.begin(), theirs.end(), ourRead.begin())) << "Tavlik read another program";
}

} // namespace
} // namespace tavlik::test
