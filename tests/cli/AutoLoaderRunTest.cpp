// tavlik-cli --loader auto in virtual time: the loader that answers serves, the files
// count for the part the board names, and a board that cannot name its part gets the
// classic files' rules and texts, only after it has answered.

#include "CliHarness.h"
#include "HexFile.h"
#include "emulator/EmulatedMega.h"
#include "emulator/EmulatedUno.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tavlik::test {
namespace {

// Records from address (any 32-bit one): an extended linear address record, then data.
std::string LinearHex(std::uint32_t address, const std::vector<std::uint8_t>& data)
{
    // The record's checksum makes all its bytes add up to 0 modulo 256. For 0x10000 upper is 1,
    // the sum is 2 + 4 + 0 + 1 = 7 and the checksum 0xF9. The outer mask turns 0x100 into 00 when
    // the sum is itself a multiple of 256.
    const unsigned upper = address >> 16;
    char record[32];
    std::snprintf(record, sizeof record, ":02000004%04X%02X\n", upper,
                  (0x100 - ((2 + 4 + (upper >> 8) + (upper & 0xFF)) & 0xFF)) & 0xFF);
    // Only one upper half is written, so the data has to end before the next 64 KB boundary.
    return record + HexText(data, int(address & 0xFFFF));
}

// Unlike a fixture that taps another board at once, this one leaves the harness's own device on
// the line. It answers as a classic one until a test calls OfferLink2 or retaps the line.
class AutoLoaderRun : public ::testing::Test {
protected:
    CliResult Auto(std::vector<std::string> args)
    {
        // The common options go in front of the test's commands; args is taken by value, so the
        // caller's list stays as it was.
        args.insert(args.begin(), {"-p", "virtual", "-b", "115200", "--fast", "--loader", "auto"});
        return cli.Run(args);
    }
    CliHarness cli;
};

TEST_F(AutoLoaderRun, AClassicDeviceGetsTheClassicFilesTextsOnceItHasAnswered)
{
    const std::vector<std::uint8_t> data(300, 0x5A);
    const std::string file = cli.Scratch.Write("program.hex", HexText(data, 0x1000));
    const CliResult run = Auto({"write-program", file, "verify-program", file});
    EXPECT_EQ(run.Exit, 0) << run.Out << run.Err;
    // No Link 2, no STK500 loader: the classic texts, with every page of the classic part.
    EXPECT_EQ(run.Out.find("Protocol: Link 2"), std::string::npos) << run.Out;
    // The file is loaded before the board is known, yet the classic success text still has to
    // appear in the output.
    EXPECT_NE(run.Out.find("Data file read success"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("WriteProgramOK\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("VerifyProgram OK\n"), std::string::npos) << run.Out;
    // 0x112C is 0x1000 plus the 300 bytes, one past the last byte written.
    EXPECT_EQ(std::vector<std::uint8_t>(cli.Device.Memory().Flash.begin() + 0x1000,
                                        cli.Device.Memory().Flash.begin() + 0x112C),
              data);
}

TEST_F(AutoLoaderRun, AnExtendedAddressRecordOnAClassicDeviceEndsWithTheClassicTextsAndOneLineNamingPart)
{
    const std::vector<std::uint8_t> data(64, 0x11);
    const std::string file = cli.Scratch.Write("big.hex", LinearHex(0x10000, data));
    // A copy, not a reference: it keeps the contents from before the runs to compare with
    // afterwards.
    const auto flash = cli.Device.Memory().Flash;

    // The default loader, as always before the port opens; one more line names --part.
    const CliResult classic = cli.Run({"-p", "virtual", "write-program", file});
    EXPECT_EQ(classic.Exit, 1);
    EXPECT_EQ(cli.PortRequested, -1) << "nothing opened for a file that does not load";
    // Both runs must print these lines unbroken and in this order. The record in the second line
    // is the one LinearHex makes for 0x10000, the first address that 16 bits cannot hold.
    const std::string expected = "ReadHex:Error record type\nLine 1: \":020000040001F9\"\nError read hex file\n"
                                 "The file fits a larger part than the classic one; name the part with --part (the "
                                 "ATmega1284P: --part atmega1284p)\n";
    EXPECT_NE(classic.Out.find(expected), std::string::npos) << classic.Out;

    // Auto: the file loads for the largest part, the board answers the classic 'V' only,
    // and then the same texts end the command, before any page is sent.
    const CliResult automatic = Auto({"write-program", file});
    EXPECT_EQ(automatic.Exit, 1);
    EXPECT_NE(automatic.Out.find(expected), std::string::npos) << automatic.Out;
    // Neither a success nor a failure text of the write may appear, and the flash has to equal the
    // copy taken at the start.
    EXPECT_EQ(automatic.Out.find("WriteProgram"), std::string::npos) << automatic.Out;
    EXPECT_EQ(cli.Device.Memory().Flash, flash);

    // With the part named, the file loads; the classic commands cannot reach it there.
    const CliResult named = cli.Run({"-p", "virtual", "--part", "atmega1284p", "hex-info", file});
    // hex-info only reads the file, so this shows that the refusals above came from the part
    // assumed and not from a malformed file.
    EXPECT_EQ(named.Exit, 0) << named.Out;
}

TEST_F(AutoLoaderRun, Link2NamesItsPartAndAFileForALargerOneIsRefusedBeforeAnyPageIsWritten)
{
    // Has to come before the run, since detection takes the device as it answers then.
    cli.Device.OfferLink2(true);
    // The ATmega644 has 65536 bytes of flash, so 0x10000 is the first address past its end. The
    // file loads all the same, as the part is not known until the device names it.
    const std::string file = cli.Scratch.Write("big.hex", LinearHex(0x10000, std::vector<std::uint8_t>(64, 0x22)));
    const auto flash = cli.Device.Memory().Flash;
    const CliResult run = Auto({"write-program", file});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Out.find("Protocol: Link 2\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("Program too large for the ATmega644"), std::string::npos) << run.Out;
    EXPECT_EQ(cli.Device.Memory().Flash, flash);

    // A file below 64 KB goes through Link 2, every application page.
    const std::string small = cli.Scratch.Write("small.hex", HexText(std::vector<std::uint8_t>(256, 0x33)));
    const CliResult written = Auto({"write-program", small, "verify-program", small});
    EXPECT_EQ(written.Exit, 0) << written.Out << written.Err;
    // The line that announces a partial write must be missing: through Link 2 all application
    // pages are sent, although this file fills only one 256-byte page.
    EXPECT_EQ(written.Out.find("File pages only"), std::string::npos) << written.Out;
    EXPECT_NE(written.Out.find("VerifyProgram OK\n"), std::string::npos) << written.Out;
}

TEST_F(AutoLoaderRun, TheUnoAndTheMegaAreFoundAndProgramOnlyTheFilesPages)
{
    emulator::EmulatedUno uno;
    cli.Line.Retap(uno);
    const std::vector<std::uint8_t> data(300, 0x5A);
    const std::string file = cli.Scratch.Write("program.hex", HexText(data, 0x1000));
    const CliResult onUno = Auto({"write-program", file, "verify-program", file});
    EXPECT_EQ(onUno.Exit, 0) << onUno.Out << onUno.Err;
    EXPECT_NE(onUno.Out.find("Loader: arduino (optiboot 4.4) on an ATmega328P\n"), std::string::npos) << onUno.Out;
    // The same count as with the loader named outright: 300 bytes touch 3 pages of 128 bytes, out
    // of the 252 below 0x7E00.
    EXPECT_NE(onUno.Out.find("File pages only: 3 of 252 pages\nWriteProgramOK\n"), std::string::npos) << onUno.Out;
    EXPECT_EQ(std::vector<std::uint8_t>(uno.Memory().Flash.begin() + 0x1000, uno.Memory().Flash.begin() + 0x112C),
              data);

    emulator::EmulatedMega mega;
    cli.Line.Retap(mega);
    // 0x20000 needs an upper half of 2 in the address record. It is also word address 0x10000,
    // which no longer fits 16 bits, so a loader address cut to 16 bits would put the data at the
    // bottom of the flash.
    const std::string high = cli.Scratch.Write("high.hex", LinearHex(0x20000, data));
    const CliResult onMega = Auto({"write-program", high, "verify-program", high});
    EXPECT_EQ(onMega.Exit, 0) << onMega.Out << onMega.Err;
    EXPECT_NE(onMega.Out.find("Loader: wiring (STK500v2 2.10) on an ATmega2560\n"), std::string::npos) << onMega.Out;
    EXPECT_NE(onMega.Out.find("VerifyProgram OK\n"), std::string::npos) << onMega.Out;
    EXPECT_EQ(std::vector<std::uint8_t>(mega.Memory().Flash.begin() + 0x20000, mega.Memory().Flash.begin() + 0x2012C),
              data);
}

TEST_F(AutoLoaderRun, TheLoaderThatThePortsUsbIdsNameIsTriedAloneFirst)
{
    emulator::EmulatedUno uno;
    cli.Line.Retap(uno);
    // An Uno's own USB chip: optiboot's GET_SYNC alone, no other probe.
    cli.Ports.Details = {{"virtual", "", "2341", "0043", "", "Arduino Uno"}};
    const CliResult run = Auto({"detect"});
    EXPECT_EQ(run.Exit, 0) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("arduino (optiboot, STK500v1) 4.4, ATmega328P"), std::string::npos) << run.Out;
    // 0x1B opens every STK500v2 message. Not one among all the bytes the Uno took means that the
    // wiring probe was left out, not merely sent later.
    EXPECT_EQ(std::count(uno.Taken().begin(), uno.Taken().end(), std::uint8_t(0x1B)), 0)
        << "the Mega's probe was not sent";

    // Ids that name a Mega in front of an Uno: the Mega's probe first, then a reset and
    // the other tries, which find optiboot.
    emulator::EmulatedUno another;
    // A fresh board, so nothing the first run left in the other Uno can help or hinder this
    // detection.
    cli.Line.Retap(another);
    cli.Ports.Details = {{"virtual", "", "2341", "0042", "", "Arduino Mega 2560"}};
    // Wrong ids may cost time but not the result: they choose what is tried first and do not rule
    // out the other loaders.
    const CliResult wrong = Auto({"detect"});
    EXPECT_EQ(wrong.Exit, 0) << wrong.Out << wrong.Err;
    EXPECT_NE(wrong.Out.find("arduino (optiboot, STK500v1) 4.4, ATmega328P"), std::string::npos) << wrong.Out;
}

TEST_F(AutoLoaderRun, DetectSaysWhatAnswersInOneLineAndJsonInOneRecord)
{
    // Board prepares a new harness for the case. Line is the whole text output without its
    // newline; Json is only a piece of the record to look for.
    struct Case {
        const char* Name;
        std::function<void(CliHarness&)> Board;
        const char* Line;
        const char* Json;
    };
    // Both boards live outside the loop because the lambdas capture them by reference, and each
    // serves two runs, first for text and then for JSON.
    emulator::EmulatedUno uno;
    emulator::EmulatedMega mega;
    // The last two JSON pieces use the delimiter j because the family name ends in a bracket and a
    // quote, which would close a plain raw string. They also stop after the part, while the first
    // two cover the whole detected object. The Link 2 boot section is 0xF800 in the text and the
    // same number, 63488, in JSON.
    const Case cases[] = {
        {"classic", [](CliHarness&) {},
         "classic 1.2, part not told (the classic commands cannot say it); at 115200 baud",
         R"("detected":{"family":"classic","version":"1.2","part":null,"signature":null,"flash":null,"page":null,)"
         R"("boot_section":null,"eeprom":null,"baud":115200,"faster_rates":[]})"},
        {"Link 2", [](CliHarness& cli) { cli.Device.OfferLink2(true); },
         "Link 2 1.2, ATmega644 (signature 1E 96 09): flash 65536 bytes in 256-byte pages, boot section at 0xF800, "
         "EEPROM 2048 bytes; at 115200 baud; faster rates for a job: 230400, 460800, 1152000",
         R"("detected":{"family":"Link 2","version":"1.2","part":"ATmega644","signature":"1E 96 09","flash":65536,)"
         R"("page":256,"boot_section":63488,"eeprom":2048,"baud":115200,"faster_rates":[230400,460800,1152000]})"},
        {"Uno", [&uno](CliHarness& cli) { cli.Line.Retap(uno); },
         "arduino (optiboot, STK500v1) 4.4, ATmega328P (signature 1E 95 0F): flash 32768 bytes in 128-byte pages, "
         "boot section at 0x7E00, EEPROM 1024 bytes; at 115200 baud",
         R"j("detected":{"family":"arduino (optiboot, STK500v1)","version":"4.4","part":"ATmega328P",)j"},
        {"Mega", [&mega](CliHarness& cli) { cli.Line.Retap(mega); },
         "wiring (STK500v2) 2.10, ATmega2560 (signature 1E 98 01): flash 262144 bytes in 256-byte pages, boot "
         "section at 0x3C000, EEPROM 4096 bytes; at 115200 baud",
         R"j("detected":{"family":"wiring (STK500v2)","version":"2.10","part":"ATmega2560",)j"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Hides the fixture's cli on purpose: with a harness per case, Link 2 offered in one
        // cannot carry over to the next.
        CliHarness cli;
        c.Board(cli);
        // Called directly and not through Auto, which would add --fast; the faster rates are only
        // listed here, and the rate reported stays 115200.
        const CliResult text = cli.Run({"-p", "virtual", "-b", "115200", "--loader", "auto", "detect"});
        // Compared whole, not searched, so any extra line fails the test.
        EXPECT_EQ(text.Exit, 0) << text.Out << text.Err;
        // One line: the link test's own lines are not shown when it succeeds.
        EXPECT_EQ(text.Out, std::string(c.Line) + "\n");
        const CliResult json = cli.Run({"-p", "virtual", "-b", "115200", "--loader", "auto", "--json", "detect"});
        EXPECT_EQ(json.Exit, 0) << json.Out;
        EXPECT_NE(json.Out.find(c.Json), std::string::npos) << json.Out;
    }
}

TEST_F(AutoLoaderRun, ABoardThatAnswersNothingEndsEachJobWithTheDetectionsText)
{
    // The device stays on the line but sends nothing, so every try has to run out before the
    // command can give up.
    cli.Device.Faults().Silent = true;
    const CliResult run = Auto({"detect"});
    EXPECT_EQ(run.Exit, 1);
    // The text has to name each loader tried together with its rate, so that the user can see what
    // was ruled out.
    EXPECT_NE(run.Out.find("No loader answered on virtual: tried arduino (STK500v1) and wiring (STK500v2) at 115200 "
                           "baud, Link 2 and the classic commands at 115200 baud: check the board (connected, reset "
                           "into its loader) and the rate\n"),
              std::string::npos)
        << run.Out;
}

} // namespace
} // namespace tavlik::test
