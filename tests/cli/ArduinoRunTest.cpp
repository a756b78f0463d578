// tavlik-cli with the Arduino loaders, in virtual time against the emulated Uno and
// Mega: the reset, the part, what the loaders cannot do, and a file that does not fit.

#include "CliHarness.h"
#include "HexFile.h"
#include "emulator/EmulatedMega.h"
#include "emulator/EmulatedUno.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace tavlik::test {
namespace {

// Each test starts with the emulated Uno on the harness's line; the Mega tests put their own board
// there instead. uno is declared before cli, so it is destroyed after the harness that taps it.
class ArduinoRun : public ::testing::Test {
protected:
    void SetUp() override { cli.Line.Retap(uno); }

    // Every call writes the same scratch name, so a test that needs two files at once has to name
    // the second itself.
    std::string Hex(int address, const std::vector<std::uint8_t>& data)
    {
        return cli.Scratch.Write("program.hex", HexText(data, address));
    }

    emulator::EmulatedUno uno;
    CliHarness cli;
};

TEST_F(ArduinoRun, ResetsTheUnoAndWritesAndVerifiesTheFilesPages)
{
    // 300 bytes from 0x1000 end at 0x112B. In 128-byte pages that is two full ones and 44 bytes of
    // a third, hence 3 pages; the 252 are the 32256 bytes below the loader's section at 0x7E00.
    const std::vector<std::uint8_t> data(300, 0x5A);
    const std::string file = Hex(0x1000, data);
    const CliResult run =
        cli.Run({"-p", "virtual", "-b", "115200", "--loader", "arduino", "write-program", file, "verify-program", file});
    EXPECT_EQ(run.Exit, 0) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("Loader: arduino (optiboot 4.4) on an ATmega328P\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("File pages only: 3 of 252 pages\nWriteProgramOK\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("VerifyProgram OK\n"), std::string::npos) << run.Out;
    EXPECT_EQ(std::vector<std::uint8_t>(uno.Memory().Flash.begin() + 0x1000, uno.Memory().Flash.begin() + 0x112C),
              data);
    // The first change of the modem lines has to be the reset: DTR and RTS raised together. The
    // ASSERT guards front(), which must not be called on an empty list.
    ASSERT_FALSE(cli.Devices.ModemLines.empty());
    EXPECT_EQ(cli.Devices.ModemLines.front().Lines, unsigned(kModemDtr | kModemRts));
    EXPECT_TRUE(cli.Devices.ModemLines.front().Active);
}

TEST_F(ArduinoRun, AJobTheLoaderCannotDoEndsAtOnceWithoutAByte)
{
    const std::string eeprom = cli.Scratch.Write("eeprom.hex", HexText({1, 2, 3}));
    // Only the first element spells out its type: the list's element type is deduced from it, and
    // the bare braces after it are converted.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"write-eeprom", eeprom}, {"read-eeprom", cli.Scratch.File("back.hex")},
          {"fuses"}, {"test-buffer"}}) {
        std::vector<std::string> args = {"-p", "virtual", "--loader", "arduino"};
        args.insert(args.end(), command.begin(), command.end());
        const CliResult run = cli.Run(args);
        EXPECT_EQ(run.Exit, 1) << command.front();
        EXPECT_NE(run.Out.find("The arduino (optiboot, STK500v1) loader cannot "), std::string::npos) << run.Out;
    }
    // Looked at after all four runs: the board has taken no byte, and no modem line has moved, so
    // it was not even reset.
    EXPECT_TRUE(uno.Taken().empty());
    EXPECT_TRUE(cli.Devices.ModemLines.empty());
}

TEST_F(ArduinoRun, AFileReachingIntoTheLoadersSectionIsRefusedBeforeAPageIsWritten)
{
    // 0x7D00 + 0x140 ends at 0x7E3F (32319), 64 bytes past the application area's last byte
    // 0x7DFF. The first two pages would fit, so a tool that checked page by page would already
    // have written them.
    const std::string file = Hex(0x7D00, std::vector<std::uint8_t>(0x140, 0x00));
    const CliResult run = cli.Run({"-p", "virtual", "-b", "115200", "--loader", "arduino", "write-program", file});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Out.find("Loader: arduino (optiboot 4.4) on an ATmega328P\nProgram too large for the ATmega328P: "
                           "data up to 32319 (7e3f h), application area 0-32255 (0-7dff h)\n"),
              std::string::npos)
        << run.Out;
    // The file's data is 0x00, so an erased 0xFF here shows that the first page, though it fits,
    // was not programmed.
    EXPECT_EQ(uno.Memory().Flash[0x7D00], 0xFF);
}

TEST_F(ArduinoRun, WithoutTheResetTheBoardDoesNotAnswerAndTheTextSaysWhatToCheck)
{
    // The Uno is on the line and would answer after a reset; --reset none alone makes this run
    // fail.
    const CliResult run = cli.Run({"-p", "virtual", "-b", "115200", "--loader", "arduino", "--reset", "none", "version"});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Out.find("No answer from the arduino (optiboot, STK500v1) loader on virtual at 115200 baud: check "
                           "the board (connected, reset into its loader) and the rate"),
              std::string::npos)
        << run.Out;
}

TEST_F(ArduinoRun, JsonRecordsCarryTheLoaderAndThePartTheBoardNamed)
{
    const std::string file = Hex(0, std::vector<std::uint8_t>(200, 0x11));
    // The loader is asked for as optiboot, while the records below must carry the name arduino.
    // The exit code is 1 because of fuses, although the write before it succeeds.
    const CliResult run =
        cli.Run({"-p", "virtual", "-b", "115200", "--loader", "optiboot", "--json", "write-program", file, "fuses"});
    EXPECT_EQ(run.Exit, 1);
    std::vector<nlohmann::json> objects;
    std::istringstream lines(run.Out);
    for (std::string line; std::getline(lines, line);)
        objects.push_back(nlohmann::json::parse(line));
    // One record for loading the file, one for each of the two commands, and the summary. The
    // ASSERT keeps the indexing below in range.
    ASSERT_EQ(objects.size(), 4u) << run.Out;
    // A record without a loader key passes by the default; one that has the key must say arduino.
    for (const auto& object : objects)
        EXPECT_EQ(object.value("loader", "arduino"), "arduino") << object.dump();
    EXPECT_EQ(objects[0]["command"], "load");
    // The file is loaded before the board has named itself, so this record's part is null and the
    // next one's is not.
    EXPECT_TRUE(objects[0]["part"].is_null());
    EXPECT_EQ(objects[1]["command"], "write-program");
    EXPECT_EQ(objects[1]["ok"], true);
    EXPECT_EQ(objects[1]["part"], "ATmega328P");
    // A job the loader cannot do sends nothing, but the board was named before it.
    EXPECT_EQ(objects[2]["command"], "fuses");
    EXPECT_EQ(objects[2]["ok"], false);
    EXPECT_EQ(objects[3]["type"], "summary");
}

TEST_F(ArduinoRun, AMegaProgramAbove64KLoadsAndIsWrittenWithoutNamingThePart)
{
    emulator::EmulatedMega mega;
    cli.Line.Retap(mega);
    // 512 bytes from 0xF000 end at 0xF1FF, below the 64 KB boundary, so a single extended address
    // record covers them all.
    const std::vector<std::uint8_t> high(512, 0xA7);
    // At 0x1F000: an extended linear address record of 0x0001, then the data at 0xF000.
    const std::string file = cli.Scratch.Write("mega.hex", ":020000040001F9\n" + HexText(high, 0xF000));
    const CliResult run = cli.Run({"-p", "virtual", "-b", "115200", "--loader", "wiring", "write-program", file,
                                   "verify-program", file});
    EXPECT_EQ(run.Exit, 0) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("VerifyProgram OK\n"), std::string::npos) << run.Out;
    EXPECT_EQ(std::vector<std::uint8_t>(mega.Memory().Flash.begin() + 0x1F000, mega.Memory().Flash.begin() + 0x1F200),
              high);
}

TEST_F(ArduinoRun, TheMegasFusesAndVersion)
{
    emulator::EmulatedMega mega;
    cli.Line.Retap(mega);
    // The wiring loader can read fuses, which the arduino loader refuses above. The four values
    // and the OK line are matched as one string, so their order counts too.
    const CliResult run = cli.Run({"-p", "virtual", "-b", "115200", "--loader", "wiring", "fuses", "version"});
    EXPECT_EQ(run.Exit, 0) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("FuseLowBits=ff\nFuseHighBits=d8\nFuseExtBits=fd\nBlbBits=cf\nReadBlbBits OK\n"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("Boot:2.10 Prog:255.255\n"), std::string::npos) << run.Out;
}

} // namespace
} // namespace tavlik::test
