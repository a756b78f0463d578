// The Arduino boards' own loaders on the rig, from Debian's arduino-core-avr: optiboot on
// the ATmega328P (Uno, Nano) and the STK500v2 loader on the ATmega2560, at 16 MHz, each
// reset when a host opens its port as a board's DTR line does. avrdude, the tool everyone
// uses with them, writes, verifies and reads back a random program: the rig is a faithful
// peer for a host that speaks these loaders.

#include "ArduinoLoaders.h"

namespace tavlik::test {
namespace {

TEST_F(ArduinoLoaderOnRig, AvrdudeWritesVerifiesAndReadsBackAProgramThroughOptiboot)
{
    const std::string loader = OptibootFile();
    StartBoard("atmega328p", loader);
    const Bytes program = IdleProgram(8 * 1024, 21);
    const std::string file = WriteFile("program.hex", HexText(program));
    const ProcessResult written = Avrdude("arduino", "m328p", {"-D", "-U", "flash:w:" + file + ":i"});
    ASSERT_EQ(written.ExitCode, 0) << written.Err;
    EXPECT_NE(written.Err.find("8192 bytes of flash verified"), std::string::npos) << written.Err;
    // The chip holds the program, and the loader as it was.
    EXPECT_EQ(Control().Flash(0, std::uint32_t(program.size())), program);
    const Bytes image = HexImage(ReadWholeFile(loader), 0x8000);
    EXPECT_EQ(Control().Flash(0x7E00, 0x200), Bytes(image.begin() + 0x7E00, image.end()));

    const std::string back = File("back.hex");
    const ProcessResult read = Avrdude("arduino", "m328p", {"-U", "flash:r:" + back + ":i"});
    ASSERT_EQ(read.ExitCode, 0) << read.Err;
    const Bytes flash = HexImage(ReadWholeFile(back), 0x8000);
    EXPECT_TRUE(std::equal(program.begin(), program.end(), flash.begin())) << "the program read back differs";
}

TEST_F(ArduinoLoaderOnRig, AvrdudeThroughTheMegaLoaderWritesAndVerifiesAboveSixtyFourKilobytes)
{
    StartBoard("atmega2560", kMegaLoader);
    // A page at the start and a stretch above 64 KB, which only ELPM with RAMPZ reaches.
    const Bytes low = IdleProgram(4096, 22);
    const Bytes high = VariedBytes(4096, 23);
    const std::string file = WriteFile("program.hex", LinearHexText({{0, low}, {0x1F000, high}}));
    const ProcessResult written = Avrdude("wiring", "m2560", {"-D", "-U", "flash:w:" + file + ":i"});
    ASSERT_EQ(written.ExitCode, 0) << written.Err;
    EXPECT_NE(written.Err.find("8192 bytes of flash verified"), std::string::npos) << written.Err;
    EXPECT_EQ(Control().Flash(0, 4096), low);
    EXPECT_EQ(Control().Flash(0x1F000, 4096), high);
    EXPECT_EQ(Control().Flash(0x1000, 16), Bytes(16, 0xFF));
    // A second run reads the pages back and compares them.
    const ProcessResult verified = Avrdude("wiring", "m2560", {"-U", "flash:v:" + file + ":i"});
    EXPECT_EQ(verified.ExitCode, 0) << verified.Err;
}

TEST_F(ArduinoLoaderOnRig, TheBoardResetsWhenAHostOpensItsPortOrTheTestSaysSo)
{
    const std::string loader = OptibootFile();
    StartBoard("atmega328p", loader);
    const Bytes sync = {0x30, 0x20};   // STK_GET_SYNC, CRC_EOP
    const Bytes insync = {0x14, 0x10}; // STK_INSYNC, STK_OK
    {
        RawLine line(Rig().Path());
        ASSERT_TRUE(line.IsOpen());
        EXPECT_EQ(line.Exchange(sync, 2), insync);
    }
    // Past optiboot's second of the chip's own time (on a loaded machine it runs slower
    // than the wall), it has left for the application ...
    ASSERT_TRUE(Control().Quiet(1500));
    {
        // ... and opening the port resets the board into its loader again.
        RawLine line(Rig().Path());
        ASSERT_TRUE(line.IsOpen());
        EXPECT_EQ(line.Exchange(sync, 2), insync);
        ASSERT_TRUE(Control().Quiet(1500));
        EXPECT_EQ(line.Exchange(sync, 2, 300ms), Bytes{}) << "the application answered";
        ASSERT_TRUE(Control().Reset("external"));
        EXPECT_EQ(line.Exchange(sync, 2), insync);
    }
}

} // namespace
} // namespace tavlik::test
