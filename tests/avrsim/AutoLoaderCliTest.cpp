// tavlik-cli --loader auto on the rig, with no --part, against each loader it may meet:
// our loader (Link 2, or its classic commands when the host is held to them), optiboot
// and the Mega's stock loader. Each is
// found, nothing of it is touched by the probes, and a whole program is written,
// verified and read back through it; a board that answers nothing is told so in one
// text, and a classic loader gets the classic files' rules.

#include "ArduinoLoaders.h"

namespace tavlik::test {
namespace {

constexpr std::chrono::milliseconds kLongRun = 180s;

class AutoLoaderOnRig : public ArduinoLoaderOnRig {
protected:
    // Our loader for mcu at its build's clock, reset whenever the host opens the port
    // (as a board whose adapter pulses DTR), with an idle application, so that the
    // loader waits its second after each reset and the probes find flash to disturb.
    void StartOurs(const std::string& mcu, const std::string& build = "")
    {
        const std::optional<PartBuild> part = BuildOf(mcu);
        ASSERT_TRUE(part) << mcu;
        rate_ = part->Rate;
        const std::string application = WriteFile("idle.hex", kIdleApplication);
        StartRig({"--reset-on-open", "--mcu", mcu, "--frequency", part->Clock, "--application", application},
                 FirmwareFile("tavlik-boot-" + mcu + build + ".elf"));
    }

    ProcessResult Auto(const std::vector<std::string>& args, const std::string& rate = "115200")
    {
        std::vector<std::string> all = {"-p", Rig().Path(), "-b", rate, "-q", "--fast", "--loader", "auto"};
        if (classic_)
            all.insert(all.end(), {"--protocol", "classic"});
        all.insert(all.end(), args.begin(), args.end());
        return Cli(all, kLongRun);
    }

    // detect leaves the flash as it was; its line names the family.
    void DetectTouchesNothing(std::uint32_t flashSize, const std::string& family, const std::string& rate = "115200")
    {
        const Bytes before = Control().Flash(0, flashSize);
        const ProcessResult detect = Auto({"detect"}, rate);
        ASSERT_EQ(detect.ExitCode, 0) << detect.Out << detect.Err;
        bool named = false;
        for (const std::string& line : Lines(detect.Out))
            named = named || line.rfind(family, 0) == 0;
        EXPECT_TRUE(named) << detect.Out;
        EXPECT_EQ(Control().Flash(0, flashSize), before) << "a probe changed the flash";
    }

    // Writes, verifies and reads back file, which holds program at its addresses.
    void WriteVerifyRead(const std::string& file, const std::vector<std::pair<std::uint32_t, Bytes>>& program,
                         std::size_t flashSize, const std::string& rate = "115200")
    {
        const std::string back = File("back.hex");
        const ProcessResult run = Auto({"write-program", file, "verify-program", file, "read-program", back}, rate);
        ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
        EXPECT_TRUE(HasLine(run.Out, "WriteProgramOK")) << run.Out;
        EXPECT_TRUE(HasLine(run.Out, "VerifyProgram OK")) << run.Out;
        const Bytes flash = HexImage(ReadWholeFile(back), flashSize);
        for (const auto& [address, data] : program) {
            EXPECT_EQ(Control().Flash(address, std::uint32_t(data.size())), data) << std::hex << address;
            EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin() + address)) << "read back at " << address;
        }
    }

    std::string rate_;
    bool classic_ = false; // our loader held to its classic commands
};

TEST_F(AutoLoaderOnRig, OurLoaderHeldToTheClassicCommandsIsFoundAndTakesAWholeProgramWithThem)
{
    StartOurs("atmega644");
    classic_ = true;
    DetectTouchesNothing(0x10000, "classic 2.1, part not told");
    const Bytes program = IdleProgram(0xF800, 61);
    WriteVerifyRead(WriteFile("program.hex", HexText(program)), {{0, program}}, 0x10000);
}

TEST_F(AutoLoaderOnRig, OurLink2BuildNamesItsPartAndAProgramAbove64KbNeedsNoPart)
{
    StartOurs("atmega1284p");
    DetectTouchesNothing(0x20000, "Link 2 2.1, ATmega1284P");
    const Bytes low = IdleProgram(0x400, 62);
    const Bytes high = VariedBytes(0x2000, 63);
    const std::string file = WriteFile("program.hex", LinearHexText({{0, low}, {0x1C000, high}}));
    WriteVerifyRead(file, {{0, low}, {0x1C000, high}}, 0x20000);
}

TEST_F(AutoLoaderOnRig, OptibootIsFoundInItsWindowAndTakesAWholeProgram)
{
    StartBoard("atmega328p", OptibootFile());
    DetectTouchesNothing(0x8000, "arduino (optiboot, STK500v1) 4.4, ATmega328P");
    const Bytes program = IdleProgram(0x7E00, 64);
    WriteVerifyRead(WriteFile("program.hex", HexText(program)), {{0, program}}, 0x8000);
}

TEST_F(AutoLoaderOnRig, TheMegasLoaderIsFoundAtOnceAndTakesAProgramAbove64Kb)
{
    StartBoard("atmega2560", kMegaLoader);
    DetectTouchesNothing(0x40000, "wiring (STK500v2) 2.10, ATmega2560");
    const Bytes low = IdleProgram(0x400, 65);
    const Bytes high = VariedBytes(0x400, 66);
    const std::string file = WriteFile("program.hex", LinearHexText({{0, low}, {0x10000, high}}));
    WriteVerifyRead(file, {{0, low}, {0x10000, high}}, 0x40000);
}

TEST_F(AutoLoaderOnRig, ABoardThatAnswersNothingIsToldSoInOneTextAndKeepsItsLoader)
{
    // A board whose application runs, and talks: our hello, twice a second.
    StartRig({"--mcu", "atmega644"}, FirmwareFile("hello-atmega644.hex"));
    const Bytes before = Control().Flash(0, 0x10000);
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult run = Auto({"version"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(HasLine(run.Out, "No loader answered on " + Rig().Path() +
                                     ": tried arduino (STK500v1) and wiring (STK500v2) at 115200 baud, Link 2 and the "
                                     "classic commands at 115200 baud: check the board (connected, reset into its "
                                     "loader) and the rate"))
        << run.Out;
    EXPECT_LT(took, 3s) << "the tries end within the boards' windows";
    EXPECT_EQ(Control().Flash(0, 0x10000), before);
}

TEST_F(AutoLoaderOnRig, AClassicLoaderAndAFileWithAnExtendedAddressRecordGetTheClassicTexts)
{
    StartOurs("atmega644");
    classic_ = true;
    const Bytes before = Control().Flash(0, 0x10000);
    const std::string file = WriteFile("big.hex", LinearHexText({{0x10000, VariedBytes(64, 67)}}));
    const ProcessResult run = Auto({"write-program", file});
    EXPECT_EQ(run.ExitCode, 1);
    const std::string texts = "ReadHex:Error record type\nLine 1: \":020000040001F9\"\nError read hex file\nThe file fits a larger part than the "
                              "classic one; name the part with --part (the ATmega1284P: --part atmega1284p)\n";
    EXPECT_NE(run.Out.find(texts), std::string::npos) << run.Out;
    EXPECT_EQ(Control().Flash(0, 0x10000), before) << "nothing was written";
}

} // namespace
} // namespace tavlik::test
