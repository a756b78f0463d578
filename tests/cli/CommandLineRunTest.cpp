// The command line run end to end in virtual time against the virtual device.

#include "CliHarness.h"
#include "HexFile.h"
#include "UsageErrorCases.h"
#include "cli/DescriptorStream.h"
#include "protocol/ClassicLink.h"
#include "protocol/Link2Frame.h"
#include "support/IdleApplication.h"
#include "support/VariedBytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <filesystem>

namespace tavlik::test {
namespace {

// GoogleTest builds this fixture anew for each test, so the scratch directory, the clock, the
// device's memory and its received bytes start fresh. Runs inside one test share them: what one
// run writes to the device or the directory is there for the next, and the counts of opens and
// received bytes go on growing. Only PortRequested is set back by each run.
class CommandLineRun : public ::testing::Test {
protected:
    CliHarness harness;

    std::string HexFileOf(const std::string& name, const std::vector<std::uint8_t>& data, int address = 0)
    {
        return harness.Scratch.Write(name, HexText(data, address));
    }
    // The last bytes the device received, oldest first.
    std::vector<std::uint8_t> LastReceived(std::size_t count) const
    {
        const auto& received = harness.Device.Received();
        // The count is held to what has arrived, as an iterator before begin() would be invalid:
        // asking for 2 after a single byte gives that one byte.
        return {received.end() - std::ptrdiff_t(std::min(count, received.size())), received.end()};
    }
};

// The text a successful load logs. maxAddress is the address of the last data byte, not the size:
// 3000 bytes from 0x100 end at 256 + 2999 = 3255, printed as "3255 (cb7 h)".
std::string LoadLines(const std::string& success, int byteCount, int maxAddress)
{
    char line[128];
    std::snprintf(line, sizeof line, "Max Real Data Address = %d (%x h)\n", maxAddress, unsigned(maxAddress));
    return line + success + "\nNumBytes=" + std::to_string(byteCount) + "\n";
}

// -qq: each command's result line; a failure keeps all the lines that say why.
TEST_F(CommandLineRun, QuietTwiceLeavesTheResultLinesAndAllOfAFailure)
{
    const std::string file = HexFileOf("program.hex", std::vector<std::uint8_t>(300, 0x42));
    const CliResult run = harness.Run({"-p", "virtual", "-b", "115200", "--fast", "--only-file-pages", "-qq",
                                       "write-program", file, "verify-program", file, "version"});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Out, "WriteProgramOK\nVerifyProgram OK\nBoot:1.2 Prog:3.4\n");

    const CliResult missing = harness.Run({"-p", "virtual", "-qq", "write-program", harness.Scratch.File("none.hex")});
    EXPECT_EQ(missing.Exit, 1);
    // The Part's text, then the system's reason on its own line.
    const std::string said = "Error open " + harness.Scratch.File("none.hex") + "\nSystem: ";
    EXPECT_EQ(missing.Out.rfind(said, 0), 0u) << missing.Out;
    EXPECT_EQ(std::count(missing.Out.begin(), missing.Out.end(), '\n'), 2) << missing.Out;

    harness.Device.Faults().Silent = true;
    const CliResult silent = harness.Run({"-p", "virtual", "-b", "115200", "--fast", "-qq", "--protocol", "classic",
                                          "write-program", file, "verify-program", file});
    EXPECT_EQ(silent.Exit, 1);
    const CliResult loud = harness.Run({"-p", "virtual", "-b", "115200", "--fast", "-q", "--protocol", "classic",
                                        "write-program", file, "verify-program", file});
    EXPECT_NE(silent.Out, "");
    EXPECT_EQ(loud.Out, LoadLines("Data file read success", 300, 299) + LoadLines("Data file read success", 300, 299) +
                            silent.Out)
        << "the failed command's lines, all of them, and nothing after it";
}

TEST_F(CommandLineRun, UsageErrorsExitWithTwoBeforeAnyPortIsMade)
{
    for (const UsageCase& usage : UsageErrors()) {
        SCOPED_TRACE(usage.ErrorPart);
        // Stderr counts as a terminal here, and the usage text must still appear on it.
        const CliResult result = harness.Run(usage.Args, true);
        EXPECT_EQ(result.Exit, 2);
        EXPECT_EQ(harness.PortRequested, -1);
        EXPECT_EQ(result.Out, "");
        EXPECT_NE(result.Err.find(usage.ErrorPart), std::string::npos) << result.Err;
        EXPECT_NE(result.Err.find("Usage: tavlik-cli"), std::string::npos);
    }
    // One harness serves all the cases, so these two checks after the loop cover every run in it.
    EXPECT_EQ(harness.Devices.Opens, 0);
    EXPECT_TRUE(harness.Device.Received().empty());
}

TEST_F(CommandLineRun, HelpAndVersionGoToStdout)
{
    const CliResult version = harness.Run({"--version"});
    EXPECT_EQ(version.Exit, 0);
    EXPECT_EQ(version.Out, "tavlik-cli " TAVLIK_VERSION "\n");
    // The word after --help is a valid command, yet only the help may come out: the port is never
    // asked for, and rfind with position 0 matches only at the very start of the output.
    const CliResult help = harness.Run({"--help", "version"});
    EXPECT_EQ(help.Exit, 0);
    EXPECT_EQ(help.Out.rfind("Usage: tavlik-cli", 0), 0u);
    EXPECT_EQ(harness.PortRequested, -1);
    EXPECT_TRUE(harness.Device.Received().empty());
}

TEST_F(CommandLineRun, VersionPrintsTheLinkTestLine)
{
    const CliResult result = harness.Run({"-p", "virtual", "version"});
    EXPECT_EQ(result.Exit, 0);
    EXPECT_EQ(result.Out, "Boot:1.2 Prog:3.4\n");
    EXPECT_EQ(result.Err, "");
    // Virtual time, in microseconds: the run must have moved the clock on by at least 0.3 s.
    EXPECT_GE(harness.Clock.NowMicros(), 300'000); // the drain before 'V'
}

TEST_F(CommandLineRun, ThePortComesFromTheProfileUnlessGiven)
{
    // "virtual" is the only name the harness's factory opens, so a run that succeeds without -p
    // must have taken the name from this file.
    harness.Scratch.Write("tavlik.INI", "[RS-232]\nComPortNumber=0\nPortName=virtual\n");
    EXPECT_EQ(harness.Run({"version"}).Exit, 0);

    // The profile still names a working port, so this run can fail only if -p wins over it.
    const CliResult elsewhere = harness.Run({"-p", "ttyTAVLIKNONE", "version"});
    EXPECT_EQ(elsewhere.Exit, 1);
}

TEST_F(CommandLineRun, ARefusedProfileIsNamedOnceWithItsReason)
{
    ASSERT_EQ(::mkfifo(harness.ProfilePath.c_str(), 0600), 0);
    const std::string said = "tavlik-cli: Profile " + harness.ProfilePath + " not read: a named pipe, not a file\n";
    // Its port would have been the profile's: no other port is opened in its place.
    const CliResult defaults = harness.Run({"version"});
    EXPECT_EQ(defaults.Exit, 1);
    EXPECT_EQ(defaults.Err, "tavlik-cli: Port not opened: profile " + harness.ProfilePath +
                                " not read: a named pipe, not a file\n");
    EXPECT_TRUE(harness.Devices.OpenedNames.empty());
    // Through the shared output of --json too, once.
    const CliResult json = harness.Run({"-p", "virtual", "--json", "version", "fuses"});
    EXPECT_EQ(json.Exit, 0) << json.Err;
    EXPECT_EQ(json.Err, said);
    // Nothing that needs no port reads it, so nothing is said.
    const std::string file = HexFileOf("p.hex", VariedBytes(16));
    EXPECT_EQ(harness.Run({"hex-info", file}).Err, "");
}

// Without a port of its own, a run takes the profile's, and only a setting that names
// one: anything else stops it with the key's name, and nothing is opened.
TEST_F(CommandLineRun, AProfileThatNamesNoUsablePortOrRateOpensNothingAndSaysWhichKey)
{
    struct Case {
        std::string Text;   // the whole profile
        std::string Said;   // after "tavlik-cli: Port not opened: profile PATH"
    };
    const std::string rates = "2400 to 115200, or 230400, 250000, 460800, 500000, 1000000";
    const Case cases[] = {
        {"[RS-232]\nComPortNumber=0\nPortName=virtual\nBaudRate=300\n", ": BaudRate=300 is not a line rate (" + rates + ")"},
        {"[RS-232]\nComPortNumber=0\nPortName=virtual\nBaudRate=4000000\n",
         ": BaudRate=4000000 is not a line rate (" + rates + ")"},
        {"[RS-232]\nComPortNumber=0\nPortName=virtual\nBaudRate=123456\n",
         ": BaudRate=123456 is not a line rate (" + rates + ")"},
        {"[RS-232]\nComPortNumber=0\nPortName=virtual\nBaudRate=4294982496\n",
         ": BaudRate=4294982496 is not a line rate (" + rates + ")"},
        {"[RS-232]\nComPortNumber=0\nPortName=virtual\nBaudRate=115200abc\n",
         ": BaudRate=115200abc is not a line rate (" + rates + ")"},
        {"[RS-232]\nComPortNumber=4294967296\nPortName=virtual\n", ": ComPortNumber=4294967296 is not a port number"},
        {"[RS-232]\nComPortNumber=-1\n", ": ComPortNumber=-1 names no port (1 to 256)"},
        {"[RS-232]\nComPortNumber=0\n", ": ComPortNumber=0 names no port (1 to 256)"},
        {"[RS-232]\rComPortNumber=0\rPortName=virtual\r", ": no ComPortNumber in [RS-232]"}, // CR-only lines
        {"[RS-232]\n[RS-232]\nComPortNumber=0\nPortName=virtual\n", ": no ComPortNumber in [RS-232]"},
        {"[RS-232]\nBaudRate=19200\n", ": no ComPortNumber in [RS-232]"},
        {"[RS-232]\nComPortNumber=3x\n", ": ComPortNumber=3x is not a port number"},
        {"[RS-232]\nComPortNumber=0\nPortName=virtual\n" + std::string(std::size_t(1) << 20, ';') + "\n",
         " not read: larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.substr(0, 80));
        harness.Scratch.Write("tavlik.INI", c.Text);
        harness.Devices.OpenedNames.clear();
        const std::size_t sent = harness.Device.Received().size();
        const CliResult result = harness.Run({"version"});
        EXPECT_EQ(result.Exit, 1);
        EXPECT_EQ(result.Err, "tavlik-cli: Port not opened: profile " + harness.ProfilePath + c.Said + "\n");
        EXPECT_EQ(result.Out, "");
        EXPECT_TRUE(harness.Devices.OpenedNames.empty());
        EXPECT_EQ(harness.Device.Received().size(), sent);
    }
    // What --port and --baud replace is not looked at; the rest of the profile still is.
    harness.Scratch.Write("tavlik.INI", "[RS-232]\nComPortNumber=-1\nBaudRate=300\n");
    EXPECT_EQ(harness.Run({"-p", "virtual", "-b", "9600", "version"}).Exit, 0);
    harness.Scratch.Write("tavlik.INI", "[RS-232]\nComPortNumber=0\nPortName=virtual\nBaudRate= 19200 \n");
    EXPECT_EQ(harness.Run({"version"}).Exit, 0);
    harness.Scratch.Write("tavlik.INI", "[RS-232]\nComPortNumber=0\nPortName=virtual\nBaudRate=300\n");
    const CliResult rateGiven = harness.Run({"-b", "9600", "version"});
    EXPECT_EQ(rateGiven.Exit, 0) << rateGiven.Err;
}

TEST_F(CommandLineRun, APortThatDoesNotOpenIsReportedOnceAndTheCommandsFail)
{
    const CliResult result = harness.Run({"-p", "ttyTAVLIKNONE", "hex-info", "missing.hex", "version"});
    // The loader fails first: no device command ran, so the port is not reported.
    EXPECT_EQ(result.Err.find("Error Init Com Port"), std::string::npos);

    const CliResult failed = harness.Run({"-p", "ttyTAVLIKNONE", "start"});
    EXPECT_EQ(failed.Exit, 1);
    const std::string report = "Error Init Com Port ttyTAVLIKNONE";
    const std::size_t at = failed.Err.find(report);
    ASSERT_NE(at, std::string::npos) << failed.Err;
    // Searching again from just behind the first hit shows that the report is not repeated.
    EXPECT_EQ(failed.Err.find(report, at + 1), std::string::npos);
    EXPECT_EQ(failed.Out, "Error RS at StartProgram End\n");
}

TEST_F(CommandLineRun, AStdoutThatLosesAWriteEndsTheRunBeforeTheNextCommand)
{
    // A full disk here; a closed pipe fails the same write with EPIPE.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "text");
        cli::DescriptorStream out(full);
        harness.Out = &out;
        const std::size_t before = harness.Device.Received().size();
        std::vector<std::string> args = {"-p", "virtual", "version", "fuses", "test-buffer"};
        if (json)
            args.insert(args.begin(), "--json");
        const CliResult result = harness.Run(args);
        EXPECT_EQ(result.Exit, 1) << result.Err;
        // The probe (which this classic device ignores) and the version query went
        // out; the fuses were never asked for.
        const auto& received = harness.Device.Received();
        std::vector<std::uint8_t> expected = link2::RequestFrame(link2::Command::Identify);
        expected.insert(expected.end(), {'V', 'v'});
        EXPECT_EQ(std::vector<std::uint8_t>(received.begin() + std::ptrdiff_t(before), received.end()), expected);
        harness.Out = nullptr;
    }
    ::close(full);
}

TEST_F(CommandLineRun, TheFirstFailingCommandEndsTheRun)
{
    harness.Device.Faults().Silent = true;
    const CliResult result = harness.Run({"-p", "virtual", "version", "fuses"});
    EXPECT_EQ(result.Exit, 1);
    EXPECT_EQ(result.Out, "ErrorExchange\n");
    std::vector<std::uint8_t> expected = link2::RequestFrame(link2::Command::Identify);
    expected.push_back('V');
    EXPECT_EQ(harness.Device.Received(), expected);

}

// One command line with an unusable file in it. Only the end of stdout is compared, because good
// files ahead of the bad one log their own load lines first.
struct InputFailure {
    std::vector<std::string> Commands; // after "-p virtual"
    std::string OutEnd;                // how stdout ends: the failed file's texts
};

TEST_F(CommandLineRun, EveryInputFileLoadsBeforeThePortOpens)
{
    const std::string good = HexFileOf("good.hex", VariedBytes(20));
    const std::string missing = harness.Scratch.File("missing.hex");
    const std::string broken = harness.Scratch.Write("broken.hex", ":10000000zz\n");
    const std::string tooLarge = HexFileOf("large.hex", VariedBytes(16), 0x1000);
    const std::vector<InputFailure> cases = {
        {{"write-program", missing}, "Error open " + missing + "\nSystem: No such file or directory (errno 2)\n"},
        {{"version", "fuses", "verify-program", good, "write-eeprom", missing}, "Error open " + missing + "\nSystem: No such file or directory (errno 2)\n"},
        {{"test-buffer", "verify-eeprom", broken}, "\nError read hex file\n"},
        {{"write-eeprom", good, "write-eeprom", tooLarge, "start"}, "\nError read hex file\n"},
        {{"read-eeprom", harness.Scratch.File("out.hex"), "hex-info", missing}, "Error open " + missing + "\nSystem: No such file or directory (errno 2)\n"},
    };
    for (const InputFailure& failure : cases) {
        SCOPED_TRACE(failure.Commands.front() + " ... " + failure.OutEnd);
        std::vector<std::string> args = {"-p", "virtual"};
        args.insert(args.end(), failure.Commands.begin(), failure.Commands.end());
        const CliResult result = harness.Run(args);
        EXPECT_EQ(result.Exit, 1);
        ASSERT_GE(result.Out.size(), failure.OutEnd.size()) << result.Out;
        EXPECT_EQ(result.Out.substr(result.Out.size() - failure.OutEnd.size()), failure.OutEnd);
        EXPECT_EQ(harness.PortRequested, -1); // the port object was never made
    }
    EXPECT_EQ(harness.Devices.Opens, 0);
    EXPECT_TRUE(harness.Device.Received().empty());
    EXPECT_FALSE(std::filesystem::exists(harness.Scratch.File("out.hex")));
}

TEST_F(CommandLineRun, EachCommandWorksOnTheFileItNamed)
{
    // The second argument of VariedBytes differs so that the three files hold different data; with
    // equal contents a mix-up between the commands would go unnoticed.
    const std::string first = HexFileOf("first.hex", VariedBytes(300, 1));
    const std::string second = HexFileOf("second.hex", VariedBytes(300, 2));
    const std::string eeprom = HexFileOf("e.hex", VariedBytes(50, 3));
    // A program load in between leaves the EEPROM file of verify-eeprom as it was.
    const CliResult same = harness.Run({"-p", "virtual", "write-program", first, "write-eeprom", eeprom,
                                        "write-program", second, "verify-program", second, "verify-eeprom", eeprom});
    EXPECT_EQ(same.Exit, 0) << same.Out;
    const std::string ok = "WriteProgramOK\nWriteEeprom OK\nWriteProgramOK\nVerifyProgram OK\nVerifyEeprom OK\n";
    ASSERT_GE(same.Out.size(), ok.size());
    // Only the end is compared, since the load lines of the five named files come before it.
    EXPECT_EQ(same.Out.substr(same.Out.size() - ok.size()), ok);

    // The device holds the second program: the first one no longer verifies.
    const CliResult other = harness.Run({"-p", "virtual", "verify-program", first, "verify-program", second});
    // This also shows that two commands of the same kind keep separate data: if the file loaded
    // last served both verifies, the run would succeed.
    EXPECT_EQ(other.Exit, 1);
    EXPECT_NE(other.Out.find("Ошибка. Число расхождений="), std::string::npos) << other.Out;
}

TEST_F(CommandLineRun, WriteAndVerifyTheProgram)
{
    const std::vector<std::uint8_t> data = VariedBytes(3000);
    const std::string file = HexFileOf("program.hex", data, 0x100);
    const CliResult result = harness.Run({"-p", "virtual", "write-program", file, "verify-program", file});
    EXPECT_EQ(result.Exit, 0) << result.Err;
    // The file is named by two commands and loaded once for each, so these lines are expected
    // twice.
    const std::string load = LoadLines("Data file read success", 3000, 0x100 + 2999);
    // Both files load before the port opens.
    EXPECT_EQ(result.Out, load + load + "WriteProgramOK\nVerifyProgram OK\n");
    EXPECT_EQ(result.Err, "");

    const auto& flash = harness.Device.Memory().Flash;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin() + 0x100));
    // The byte just below the file's first address must read as 0xFF, so the data did not land too
    // low.
    EXPECT_EQ(flash[0xFF], 0xFF);
}

TEST_F(CommandLineRun, OnlyFilePagesWritesAndVerifiesThePagesOfTheFile)
{
    auto& flash = harness.Device.Memory().Flash;
    // Zeros make untouched pages recognizable: a page that was erased or filled up with 0xFF would
    // no longer hold them.
    std::fill(flash.begin(), flash.end(), 0x00);
    // With 256-byte pages, 0x200 is the start of page 2, and the last byte at 512 + 299 = 811 lies
    // in page 3, which runs from 768 to 1023.
    const std::vector<std::uint8_t> data = VariedBytes(300); // pages 2 and 3
    const std::string file = HexFileOf("program.hex", data, 0x200);
    const CliResult result =
        harness.Run({"-p", "virtual", "--fast", "--only-file-pages", "write-program", file, "verify-program", file});
    EXPECT_EQ(result.Exit, 0) << result.Err;
    const std::string load = LoadLines("Data file read success", 300, 0x200 + 299);
    const std::string pages = "File pages only: 2 of 248 pages\n";
    EXPECT_EQ(result.Out, load + load + pages + "WriteProgramOK\n" + pages + "VerifyProgram OK\n");
    EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin() + 0x200));
    // The last byte of page 1 and the first byte of page 4, the direct neighbours of the pages
    // written, must keep their zeros.
    EXPECT_EQ(flash[0x1FF], 0x00);
    EXPECT_EQ(flash[0x400], 0x00);
    // The verify's last request is for page 3; a verify of all 248 pages would end with page 247.
    EXPECT_EQ(LastReceived(2), (std::vector<std::uint8_t>{'M', 3}));
}

TEST_F(CommandLineRun, AVerifyMismatchFailsTheRun)
{
    // Nothing has been written to the device, and each of the file's 40 bytes differs from what
    // its flash holds, while the rest matches. The mismatches lie in page 0, yet the requests must
    // go on to page 247: the verify counts over the whole program area and fails only at the end.
    const std::string file = HexFileOf("program.hex", VariedBytes(40));
    const CliResult result = harness.Run({"-p", "virtual", "verify-program", file, "version"});
    EXPECT_EQ(result.Exit, 1);
    const std::string last = "Ошибка. Число расхождений=40\n";
    ASSERT_GE(result.Out.size(), last.size());
    EXPECT_EQ(result.Out.substr(result.Out.size() - last.size()), last);
    // The verify's last page request was the last thing sent: no 'V' after it.
    EXPECT_EQ(LastReceived(2), (std::vector<std::uint8_t>{'M', 247}));
}

TEST_F(CommandLineRun, TheFuseReportComesBeforeItsOkLine)
{
    const CliResult result = harness.Run({"-p", "virtual", "fuses"});
    EXPECT_EQ(result.Exit, 0);
    // Comparing the whole output also fixes the order: the four values first, the OK line last.
    EXPECT_EQ(result.Out, "FuseLowBits=ff\nFuseHighBits=d8\nFuseExtBits=fd\nBlbBits=ef\nReadBlbBits OK\n");
}

TEST_F(CommandLineRun, EveryLogTextEndsAtItsLineWithoutCarriageReturns)
{
    const std::string file = HexFileOf("e.hex", VariedBytes(20));
    const CliResult result = harness.Run({"-p", "virtual", "write-eeprom", file, "verify-eeprom", file, "fuses",
                                          "test-buffer", "test-flash", "test-eeprom", "start"});
    EXPECT_EQ(result.Exit, 0) << result.Out;
    EXPECT_EQ(result.Out.find('\r'), std::string::npos);
    // 20 bytes from address 0 end at 19. Both commands that name the file load it before any
    // device command logs its result, so the two load texts stand together at the top.
    const std::string load = LoadLines("EEPROM file read success", 20, 19);
    EXPECT_EQ(result.Out, load + load +
                              "WriteEeprom OK\nVerifyEeprom OK\n"
                              "FuseLowBits=ff\nFuseHighBits=d8\nFuseExtBits=fd\nBlbBits=ef\nReadBlbBits OK\n"
                              "TestWrBuff OK\nTestWrFlash OK\nTestWrEep OK\nTestStart OK\n");
    // The OK line alone would show only what the host believes; this asks the device itself.
    EXPECT_TRUE(harness.Device.Started());
}

struct LockCase {
    std::vector<std::string> Args;
    int Exit;
    int LockByte; // after 'L'; -1: no 'L' sent
    std::string Answer;
    std::string Out;
    bool Link2 = false;     // the loader answers Link 2's probe
    std::uint8_t Lock = 0xEF; // the device's lock byte afterwards
};

TEST_F(CommandLineRun, WriteLockAsksAndOnlyYesWrites)
{
    const std::string refused = "Error WriteBlbBits End Status=-(45)\nThe loader programs BLB01 and BLB02 (AppLock) "
                                "only through Link 2's framed lock request: the classic 'L' has no check, and noise "
                                "that programmed them would lock the application for good\n";
    const std::vector<LockCase> cases = {
        {{"--yes", "write-lock", "blb11", "blb12"}, 0, 0xCF, "Yes", "WriteBlbBits OK\n", false, 0xCF},
        {{"--yes", "write-lock"}, 0, 0xFF, "Yes", "WriteBlbBits OK\n"},
        // The application lock: refused through 'L', and the job says why.
        {{"--yes", "write-lock", "blb01", "blb12"}, 1, 0xDB, "Yes", refused},
        {{"--yes", "write-lock", "blb02", "blb11"}, 1, 0xE7, "Yes", refused},
        // Through Link 2's framed request it is programmed.
        {{"--yes", "write-lock", "blb01", "blb02"}, 0, -1, "Yes", "Protocol: Link 2\nWriteBlbBits OK\n", true, 0xE3},
        {{"write-lock", "blb01"}, 1, -1, "No", ""},
    };
    for (const LockCase& lock : cases) {
        CliHarness fresh;
        fresh.Device.OfferLink2(lock.Link2);
        std::vector<std::string> args = {"-p", "virtual"};
        args.insert(args.end(), lock.Args.begin(), lock.Args.end());
        std::string line;
        for (const std::string& arg : args)
            line += arg + " ";
        SCOPED_TRACE(line);
        const CliResult result = fresh.Run(args);
        EXPECT_EQ(result.Exit, lock.Exit);
        EXPECT_NE(result.Err.find("Вы точно хотите записать биты блокировок? " + lock.Answer), std::string::npos)
            << result.Err;
        EXPECT_EQ(result.Out, lock.Out);
        EXPECT_EQ(fresh.Device.Memory().FuseBytes[1], lock.Lock);
        const auto& received = fresh.Device.Received();
        const auto letter = std::find(received.begin(), received.end(), 'L');
        if (lock.LockByte < 0 && !lock.Link2) {
            EXPECT_EQ(letter, received.end());
        } else if (lock.LockByte >= 0) {
            ASSERT_NE(letter, received.end());
            ASSERT_NE(letter + 1, received.end());
            EXPECT_EQ(*(letter + 1), lock.LockByte);
        }
    }
}

// On Link 2 a verify right after the write in the same run says what it always said and
// asks the loader nothing for the pages it vouched for; a verify of its own, in another
// run, asks it, and so finds a page the device holds otherwise than it acknowledged.
TEST_F(CommandLineRun, AVerifyRightAfterTheWriteTakesTheWritesPagesAndOneOfItsOwnAsksAgain)
{
    harness.Device.OfferLink2(true);
    const std::string file = HexFileOf("program.hex", VariedBytes(3 * 256));
    const std::vector<std::string> options = {"-p", "virtual", "-b", "115200", "--fast", "--only-file-pages", "-qq"};
    const auto run = [&](std::vector<std::string> commands) {
        std::vector<std::string> args = options;
        args.insert(args.end(), commands.begin(), commands.end());
        return harness.Run(args);
    };
    const std::vector<std::uint8_t> checksums = link2::RequestFrame(link2::Command::PageCrcs, std::vector<std::uint8_t>{0, 0, 3, 0});
    const auto checksumRequests = [&] {
        const auto& received = harness.Device.Received();
        int count = 0;
        for (auto at = received.begin();
             (at = std::search(at, received.end(), checksums.begin(), checksums.end())) != received.end(); ++at)
            ++count;
        return count;
    };

    const CliResult written = run({"write-program", file, "verify-program", file});
    EXPECT_EQ(written.Exit, 0) << written.Out << written.Err;
    EXPECT_EQ(written.Out, "WriteProgramOK\nVerifyProgram OK\n");
    EXPECT_EQ(checksumRequests(), 1) << "the write's, and not the verify's";

    // The device holds other than it acknowledged in page 1.
    harness.Device.Memory().Flash[256 + 7] ^= 0x01;
    const CliResult verified = run({"verify-program", file});
    EXPECT_EQ(verified.Exit, 1);
    // A failure keeps the lines that lead to it.
    EXPECT_EQ(verified.Out, "Protocol: Link 2\nFile pages only: 3 of 248 pages\nОшибка. Число расхождений=1\n");
    EXPECT_EQ(checksumRequests(), 2);
}

// The self tests exercise the classic commands and never probe, on a loader that would
// answer the probe; a job the user declines sends nothing at all, the probe included.
TEST_F(CommandLineRun, SelfTestsNeverProbeAndADeclinedJobSendsNothing)
{
    harness.Device.OfferLink2(true);
    const std::vector<std::uint8_t> probe = link2::RequestFrame(link2::Command::Identify);
    const auto probed = [&] {
        const auto& received = harness.Device.Received();
        return std::search(received.begin(), received.end(), probe.begin(), probe.end()) != received.end();
    };
    for (const char* test : {"test-buffer", "test-flash", "test-eeprom"}) {
        SCOPED_TRACE(test);
        const std::size_t before = harness.Device.Received().size();
        const CliResult result = harness.Run({"-p", "virtual", test});
        EXPECT_EQ(result.Exit, 0) << result.Out << result.Err;
        EXPECT_GT(harness.Device.Received().size(), before);
        EXPECT_FALSE(probed());
        EXPECT_EQ(result.Out.find("Protocol: Link 2"), std::string::npos) << result.Out;
    }
    // The same loader is probed for a job that may use Link 2.
    EXPECT_EQ(harness.Run({"-p", "virtual", "fuses"}).Exit, 0);
    EXPECT_TRUE(probed());

    CliHarness fresh;
    fresh.Device.OfferLink2(true);
    const CliResult declined = fresh.Run({"-p", "virtual", "write-lock", "blb11"});
    EXPECT_EQ(declined.Exit, 1);
    EXPECT_NE(declined.Err.find("Вы точно хотите записать биты блокировок? No"), std::string::npos) << declined.Err;
    EXPECT_TRUE(fresh.Device.Received().empty());
    EXPECT_EQ(declined.Out, "");
}

// A device that never stops sending gives no version and no identity: the run says the
// line never went quiet and fails, in either timing, with Link 2 offered or not.
TEST_F(CommandLineRun, ABabblingLineGivesNoAnswerAndTheRunSaysSo)
{
    for (const bool fast : {false, true}) {
        for (const bool link2 : {false, true}) {
            SCOPED_TRACE(std::string(fast ? "fast" : "standard") + (link2 ? ", Link 2" : ""));
            CliHarness fresh;
            fresh.Device.OfferLink2(link2);
            fresh.Device.Faults().Babble = true;
            std::vector<std::string> args = {"-p", "virtual", "version"};
            if (fast)
                args.insert(args.begin(), "--fast");
            const CliResult result = fresh.Run(args);
            EXPECT_EQ(result.Exit, 1);
            EXPECT_EQ(result.Out.find("Boot:"), std::string::npos) << result.Out;
            EXPECT_EQ(result.Out.find("Protocol: Link 2"), std::string::npos) << result.Out;
            EXPECT_NE(result.Err.find("The line never went quiet: "), std::string::npos) << result.Err;
            // The job's drain, its command's and the purge after it: each gives up in time.
            EXPECT_LT(fresh.Clock.NowMicros(), 3 * kDrainBoundMicros + 100'000);
        }
    }
}

TEST_F(CommandLineRun, ReadingToAnExistingFileNeedsForce)
{
    for (const char* command : {"read-program", "read-eeprom"}) {
        SCOPED_TRACE(command);
        const std::string file = harness.Scratch.Write(std::string(command) + ".hex", "keep me");
        // The forced read of the first round has already sent bytes to this shared device, so the
        // refusal is measured against the count so far and not against zero.
        const std::size_t sentBefore = harness.Device.Received().size();
        const CliResult refused = harness.Run({"-p", "virtual", command, file});
        EXPECT_EQ(refused.Exit, 1);
        EXPECT_NE(refused.Err.find("--force"), std::string::npos);
        EXPECT_EQ(harness.PortRequested, -1);
        EXPECT_EQ(harness.Device.Received().size(), sentBefore);
        EXPECT_EQ(ReadFile(file), "keep me");

        const CliResult forced = harness.Run({"-p", "virtual", "--force", command, file});
        EXPECT_EQ(forced.Exit, 0) << forced.Out;
        // A HEX record begins with a colon, so this tells the new contents from the "keep me" that
        // stood there.
        EXPECT_EQ(ReadFile(file).substr(0, 1), ":");
    }
}

TEST_F(CommandLineRun, AnOutputThatCannotBeMadeFailsBeforeThePortOpens)
{
    const std::string plain = harness.Scratch.Write("plain", "x");
    std::filesystem::create_directory(harness.Scratch.File("folder"));
    // As /dev/stdout leads to a pipe: --force would replace the link, so it is refused.
    const std::string pipe = harness.Scratch.File("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_symlink(pipe, harness.Scratch.File("stdout"));
    const struct {
        std::string File;
        std::string Reason;
    } cases[] = {
        {harness.Scratch.File("missing/flash.hex"), "No such file or directory"},
        {plain + "/flash.hex", "Not a directory"},
        {harness.Scratch.File(std::string(300, 'n') + ".hex"), "File name too long"},
        {harness.Scratch.File("folder"), "Is a directory"},
        {harness.Scratch.File("stdout"), "not a regular file"},
    };
    for (const auto& c : cases) {
        for (const char* command : {"read-program", "read-eeprom"}) {
            for (const char* force : {"--force", "-q"}) { // what --force cannot mend is said without it too
                SCOPED_TRACE(std::string(command) + " " + force + " " + c.Reason);
                // "version" stands before the read and would print its line if it ran. The empty
                // output below shows that the output file is checked before any command starts,
                // not when its own turn comes.
                const CliResult result = harness.Run({"-p", "virtual", force, "version", command, c.File});
                EXPECT_EQ(result.Exit, 1);
                EXPECT_EQ(result.Err, "tavlik-cli: " + std::string(command) + ": cannot write " + c.File + ": " +
                                          c.Reason + "\n");
                EXPECT_EQ(result.Out, "");
                EXPECT_EQ(harness.PortRequested, -1);
            }
        }
    }
    EXPECT_TRUE(harness.Device.Received().empty());
}

// What another program puts at the output's name while the device is being read.
enum class Planted { File, Link };

// The output's name is free when the run starts, so the early check passes, and the tap then
// plants a file or a link there in the middle of the read. Without --force the planted entry must
// stay and the run fail; with it, a regular file takes the entry's place. In all four cases the
// link's target keeps its text.
TEST_F(CommandLineRun, ANameTakenDuringTheReadIsRefusedOrReplacedButNeverWrittenThrough)
{
    const std::string victim = harness.Scratch.Write("victim", "victim");
    const struct {
        Planted What;
        bool Force;
    } cases[] = {{Planted::File, false}, {Planted::Link, false}, {Planted::File, true}, {Planted::Link, true}};
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.What)) + (c.Force ? " --force" : ""));
        const std::string file = harness.Scratch.File("out" + std::to_string(++number) + ".hex");
        // The tap counts on across runs, so without a restart the later cases would never meet the
        // count of 100 again.
        harness.Line.Restart();
        harness.Line.OnReceive = [&](std::size_t received) {
            // Equality, not "at least", makes the tap act exactly once in a run.
            if (received != 100) // well into the read
                return;
            if (c.What == Planted::File)
                WriteWholeFile(file, "planted");
            else
                std::filesystem::create_symlink(victim, file);
        };
        std::vector<std::string> args = {"-p", "virtual", "read-eeprom", file};
        if (c.Force)
            args.insert(args.begin(), "--force");
        const CliResult result = harness.Run(args);
        // The callback holds references to this round's file name and case, so it must not outlive
        // the round.
        harness.Line.OnReceive = nullptr;

        EXPECT_EQ(ReadFile(victim), "victim");
        // symlink_status looks at the entry itself; status would follow a link and report the
        // victim's type, hiding whether the link is still there.
        const auto type = std::filesystem::symlink_status(file).type();
        if (c.Force) {
            EXPECT_EQ(result.Exit, 0) << result.Err;
            EXPECT_EQ(type, std::filesystem::file_type::regular);
            EXPECT_EQ(ReadFile(file).substr(0, 1), ":");
        } else {
            EXPECT_EQ(result.Exit, 1);
            EXPECT_EQ(result.Err, "tavlik-cli: read-eeprom: " + file + " exists; --force replaces it\n");
            EXPECT_EQ(type, c.What == Planted::File ? std::filesystem::file_type::regular
                                                    : std::filesystem::file_type::symlink);
            if (c.What == Planted::File) {
                EXPECT_EQ(ReadFile(file), "planted");
            }
        }
    }
}

TEST_F(CommandLineRun, TheEepromReadBackHoldsTheDevicesEeprom)
{
    // 2048 bytes fill the EEPROM to its last address, 2047, so the file has to carry all of it.
    const std::vector<std::uint8_t> pattern = VariedBytes(2048, 7);
    std::copy(pattern.begin(), pattern.end(), harness.Device.Memory().Eeprom.begin());
    const std::string file = harness.Scratch.File("back.hex");
    const CliResult result = harness.Run({"-p", "virtual", "read-eeprom", file});
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out, "");
    // The file goes back through the loader and is compared with the device, which tests its
    // contents without relying on how its records are laid out.
    const CliResult verified = harness.Run({"-p", "virtual", "verify-eeprom", file});
    EXPECT_EQ(verified.Exit, 0) << verified.Out;
    EXPECT_EQ(verified.Out, LoadLines("EEPROM file read success", 2048, 2047) + "VerifyEeprom OK\n");

    // The file now exists: the same line again is refused at the first read.
    const CliResult again = harness.Run({"-p", "virtual", "read-eeprom", file});
    EXPECT_EQ(again.Exit, 1);
}

TEST_F(CommandLineRun, AFileMadeEarlierInTheSameLineIsNotReplaced)
{
    const std::string file = harness.Scratch.File("twice.hex");
    // The file does not exist when the run starts, so a check made only then would let both
    // commands through. The colon below shows that the first read finished and its file survived
    // the refusal.
    const CliResult result = harness.Run({"-p", "virtual", "read-eeprom", file, "read-eeprom", file});
    EXPECT_EQ(result.Exit, 1);
    EXPECT_NE(result.Err.find("twice.hex exists; --force replaces it"), std::string::npos) << result.Err;
    EXPECT_EQ(ReadFile(file).substr(0, 1), ":");
}

TEST_F(CommandLineRun, DeviceFreeCommandsOpenNoDevice)
{
    harness.Ports.Names = {"/dev/ttyUSB0", "/run/user/1000/tavlik/sim-1"};
    const std::string file = HexFileOf("p.hex", VariedBytes(100));
    const CliResult result = harness.Run({"-p", "virtual", "ports", "hex-info", file, "hex-info-eeprom", file});
    EXPECT_EQ(result.Exit, 0);
    // 0 and not -1: a port object was made, but without a device, although -p names one that would
    // open.
    EXPECT_EQ(harness.PortRequested, 0);
    EXPECT_EQ(harness.Devices.Opens, 0);
    // The files are loaded first, before anything else runs.
    EXPECT_EQ(result.Out, LoadLines("Data file read success", 100, 99) +
                              LoadLines("EEPROM file read success", 100, 99) +
                              "/dev/ttyUSB0\n/run/user/1000/tavlik/sim-1\n");
    EXPECT_EQ(result.Err, "");

    // A file too large for the EEPROM fails its load, and the run.
    const std::string large = HexFileOf("large.hex", VariedBytes(16), 0x1000);
    // 0x1000 is far inside the program flash but past the 2048 bytes of EEPROM, so it is the
    // EEPROM limit that refuses this file.
    const CliResult tooLarge = harness.Run({"hex-info-eeprom", large});
    EXPECT_EQ(tooLarge.Exit, 1);
    EXPECT_NE(tooLarge.Out.find("ReadHex:Error "), std::string::npos) << tooLarge.Out;
    EXPECT_NE(tooLarge.Out.find("\nError read hex file\n"), std::string::npos);
}

TEST_F(CommandLineRun, PortsNamesTheBoardByItsUsbIdsAndJsonCarriesTheIds)
{
    harness.Ports.Names = {"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyS0"};
    harness.Ports.Details = {
        {"/dev/ttyACM0", "/dev/serial/by-id/usb-Arduino_Uno_85-if00", "2341", "0043", "85", "Arduino Uno"},
        {"/dev/ttyUSB0", "", "1a86", "7523", "", "USB Serial"},
        {"/dev/ttyS0", "", "", "", "", ""},
    };
    const CliResult text = harness.Run({"ports"});
    EXPECT_EQ(text.Exit, 0);
    EXPECT_EQ(text.Out, "/dev/ttyACM0  Arduino Uno (2341:0043)  /dev/serial/by-id/usb-Arduino_Uno_85-if00  "
                        "usb:2341:0043:85  Arduino Uno\n"
                        "/dev/ttyUSB0  CH340 serial adapter (1a86:7523)  usb:1a86:7523  USB Serial\n"
                        "/dev/ttyS0\n");

    const CliResult json = harness.Run({"--json", "ports"});
    EXPECT_EQ(json.Exit, 0);
    const std::string firstLine = json.Out.substr(0, json.Out.find('\n'));
    EXPECT_NE(firstLine.find(R"("ports":[{"name":"/dev/ttyACM0","board":"Arduino Uno","vendor_id":"2341",)"
                             R"("product_id":"0043","serial":"85","product":"Arduino Uno",)"
                             R"("by_id":"/dev/serial/by-id/usb-Arduino_Uno_85-if00"},)"
                             R"({"name":"/dev/ttyUSB0","board":"CH340 serial adapter","vendor_id":"1a86",)"
                             R"("product_id":"7523","serial":null,"product":"USB Serial","by_id":null},)"
                             R"({"name":"/dev/ttyS0","board":null,"vendor_id":null,"product_id":null,)"
                             R"("serial":null,"product":null,"by_id":null}])"),
              std::string::npos)
        << firstLine;
}

TEST_F(CommandLineRun, HexInfoSaysWhatOfTheFileLiesInTheBootSection)
{
    // One byte below the boot section, sixteen in it: the load's texts stay, one line follows.
    const std::string file = HexFileOf("boot.hex", VariedBytes(17), 0xF7FF);
    const CliResult result = harness.Run({"hex-info", file});
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out, LoadLines("Data file read success", 17, 0xF80F) +
                              "16 bytes of the file lie in the boot section (f800-ffff h) and are not written\n");
    // Below it, nothing more is said.
    const std::string below = HexFileOf("below.hex", VariedBytes(16), 0xF7F0);
    EXPECT_EQ(harness.Run({"hex-info", below}).Out, LoadLines("Data file read success", 16, 0xF7FF));
}

TEST_F(CommandLineRun, HexInfoLoadsForTheNamedPart)
{
    // A linear address record puts both files in the Mega's last 64 KB; the second
    // reaches one byte into its boot section.
    const std::string top = harness.Scratch.Write("top.hex", ":020000040003F7\n" + HexText(VariedBytes(16), 0xF7F0));
    const std::string over = harness.Scratch.Write("over.hex", ":020000040003F7\n" + HexText(VariedBytes(17), 0xF7F0));
    const CliResult fits = harness.Run({"--part", "atmega2560", "hex-info", top});
    EXPECT_EQ(fits.Exit, 0) << fits.Err;
    EXPECT_EQ(fits.Out, LoadLines("Data file read success", 16, 0x3F7FF));
    const CliResult refused = harness.Run({"--part", "m2560", "hex-info", over});
    EXPECT_EQ(refused.Exit, 1);
    EXPECT_EQ(refused.Out, "Max Real Data Address = 260096 (3f800 h)\nProgram too large for the ATmega2560: data up to "
                           "260096 (3f800 h), application area 0-260095 (0-3f7ff h)\n");
    // Without a part the classic part's rules hold, and their texts; one line more says
    // which part the file fits, and how to name it. A file that fits none gets none.
    const CliResult classic = harness.Run({"hex-info", top});
    EXPECT_EQ(classic.Exit, 1);
    EXPECT_EQ(classic.Out, "ReadHex:Error record type\nLine 1: \":020000040003F7\"\nError read hex file\nThe file fits a larger part than the "
                           "classic one; name the part with --part (the ATmega2560: --part atmega2560)\n");
    const CliResult none = harness.Run({"hex-info", over});
    EXPECT_EQ(none.Exit, 1);
    EXPECT_EQ(none.Out, "ReadHex:Error record type\nLine 1: \":020000040003F7\"\nError read hex file\n");
}

// The classic commands on a named part of 128-byte pages: its application area in the
// commands' own 256-byte pages, and its whole flash read back.
TEST_F(CommandLineRun, TheClassicCommandsCoverWhatTheyReachOfTheNamedPart)
{
    const std::string file = HexFileOf("uno.hex", VariedBytes(100));
    const std::string back = harness.Scratch.File("back.hex");
    auto& flash = harness.Device.Memory().Flash;
    std::fill(flash.begin(), flash.end(), 0x00);
    const CliResult result =
        harness.Run({"-p", "virtual", "--part", "atmega328p", "--fast", "write-program", file, "read-program", back});
    EXPECT_EQ(result.Exit, 0) << result.Out << result.Err;
    // Pages 0 to 119 written, with 0xFF where the file sets nothing; nothing from the
    // boot section at 0x7800 on.
    EXPECT_EQ(flash[99], VariedBytes(100)[99]);
    EXPECT_EQ(flash[100], 0xFF);
    EXPECT_EQ(flash[0x77FF], 0xFF);
    EXPECT_EQ(flash[0x7800], 0x00);
    const std::string saved = ReadFile(back);
    EXPECT_NE(saved.find(":107ff000"), std::string::npos) << "32 KB saved";
    EXPECT_EQ(saved.find(":10800000"), std::string::npos);
}

TEST_F(CommandLineRun, ThePurgeReportGoesToStderr)
{
    // The wrong code byte fails the command; its '+' is left for the purge.
    PutIdleApplication(harness.Device.Memory());
    harness.Device.Faults().WrongCodeByte = 'X';
    const CliResult result = harness.Run({"-p", "virtual", "start"});
    EXPECT_EQ(result.Exit, 1);
    EXPECT_EQ(result.Err, "Прочистка 1 байт.\n2b:+ \n");
    EXPECT_EQ(result.Out, "Error End StartProgram Code=X(88)\n");
}

TEST_F(CommandLineRun, ProgressIsDrawnOnlyOnATerminalWithoutQuiet)
{
    const std::string file = HexFileOf("e.hex", VariedBytes(40));
    const std::string log = LoadLines("EEPROM file read success", 40, 39) + "WriteEeprom OK\n";

    // The three runs differ only in the terminal flag and -q. Progress needs the terminal and no
    // -q; the log on stdout is the same as without a bar.
    const CliResult terminal = harness.Run({"-p", "virtual", "write-eeprom", file}, true);
    EXPECT_EQ(terminal.Out, log);
    EXPECT_NE(terminal.Err.find("\r["), std::string::npos);
    // The last drawing shows the full bar's text and ends its line.
    const std::size_t last = terminal.Err.rfind('\r');
    ASSERT_NE(last, std::string::npos);
    // The search starts at the last carriage return, so a full bar drawn earlier and then
    // overdrawn would not satisfy it.
    EXPECT_NE(terminal.Err.find("100.0%\n", last), std::string::npos) << terminal.Err;

    EXPECT_EQ(harness.Run({"-p", "virtual", "-q", "write-eeprom", file}, true).Err, "");
    EXPECT_EQ(harness.Run({"-p", "virtual", "write-eeprom", file}, false).Err, "");
}

TEST(PortSetup, TheProfileIsReadNeverWrittenAndTheOptionsWin)
{
    CliHarness harness;
    // The comment line and the foreign section are there to be lost: a profile that was parsed and
    // saved again would hardly keep them byte for byte.
    const std::string profileText = "; the window's settings\n[RS-232]\nComPortNumber=3\nBaudRate=19200\n"
                                    "bParityCheck=0\nParityType=1\nNumStopBits=0\nEnbMsg=1\n[Other]\nKey=1\n";
    harness.Scratch.Write("tavlik.INI", profileText);
    {
        cli::CliOptions options;
        options.Baud = 57600;
        CRs232 port(cli::CommandLinePortEnvironment("virtual", options, &harness.Devices, harness.Clock, nullptr,
                                                    harness.ProfilePath, std::cerr));
        EXPECT_TRUE(port.IsOpen()) << port.StatusText;
        EXPECT_EQ(port.PortName, "virtual");
        // The profile says 19200, so 57600 shows that the option wins. Parity and stop bits were
        // not given as options and follow the profile: ParityType 1 is odd, NumStopBits 0 is one
        // stop bit.
        EXPECT_EQ(port.BaudRate, 57600);
        EXPECT_EQ(port.Dcb.BaudRate, 57600);
        EXPECT_EQ(port.Dcb.Parity, SerialConfig::OddParity);
        EXPECT_EQ(port.Dcb.StopBits, SerialConfig::OneStopBit);
    }
    {
        CRs232 port(cli::CommandLinePortEnvironment(std::nullopt, cli::CliOptions(), &harness.Devices, harness.Clock, nullptr,
                                                    harness.ProfilePath, std::cerr));
        // The profile has no PortName, so the name is built from ComPortNumber=3. The harness's
        // factory knows only "virtual", which is why this port stays closed.
        EXPECT_EQ(port.PortName, "COM3");
        EXPECT_EQ(port.BaudRate, 19200);
        EXPECT_FALSE(port.IsOpen());
    }
    // Both ports have gone out of scope by now, so a write made on closing would show up here as
    // well.
    EXPECT_EQ(ReadFile(harness.ProfilePath), profileText);
}

// A named pipe with nobody reading it would hold the open for ever: the run fails at
// once with the reason; with a reader, the lines go to it.
TEST_F(CommandLineRun, ALogPipeWithoutAReaderFailsAtOnceAndOneWithAReaderGetsTheLines)
{
    harness.Scratch.Write("tavlik.INI", "[RS-232]\nComPortNumber=0\nPortName=virtual\n");
    const std::string fifo = harness.Scratch.File("log.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const CliResult unread = harness.Run({"--log", fifo, "version"});
    EXPECT_EQ(unread.Exit, 1);
    EXPECT_NE(unread.Err.find("cannot open the log file " + fifo + ": a named pipe that nobody reads"), std::string::npos)
        << unread.Err;
    EXPECT_EQ(unread.Out, "");

    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const CliResult read = harness.Run({"--log", fifo, "version"});
    EXPECT_EQ(read.Exit, 0) << read.Err;
    char buffer[512];
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    ASSERT_GT(n, 0);
    EXPECT_NE(std::string(buffer, std::size_t(n)).find(" virtual Boot:1.2 Prog:3.4\n"), std::string::npos);
}

// A file name that is not UTF-8 (a POSIX name is bytes; Windows' are UTF-16 and cannot
// be one) gives valid JSON that gives the name back.
TEST_F(CommandLineRun, JsonKeepsAFileNameThatIsNotUtf8)
{
    const std::string program = HexFileOf("app.hex", std::vector<std::uint8_t>(512, 0x42));
    const std::string badName = harness.Scratch.File("bad\xff\xfe.hex");
    // A file that does not load ends the run before the port opens; its text, holding
    // the name, is valid UTF-8 too.
    harness.Devices.Opens = 0;
    const CliResult unloaded = harness.Run({"-p", "virtual", "--json", "write-program", badName});
    EXPECT_EQ(unloaded.Exit, 1);
    EXPECT_EQ(harness.Devices.Opens, 0);
    // The name's two bytes that are no UTF-8 come back exactly, as the escapes by which
    // Python's surrogateescape stands for them; the line stays one line of ASCII there.
    const std::string escaped = harness.Scratch.File("bad") + "\\udcff\\udcfe.hex";
    const std::string reason = "System: No such file or directory (errno 2)";
    EXPECT_EQ(unloaded.Out.find('\xff'), std::string::npos);
    std::istringstream lines(unloaded.Out);
    std::string load;
    std::string summary;
    ASSERT_TRUE(std::getline(lines, load) && std::getline(lines, summary)) << unloaded.Out;
    EXPECT_NE(load.find(R"("command":"load","argument":null,"ok":false,"log":["Error open )" + escaped + R"(",")" +
                        reason + R"("])"),
              std::string::npos)
        << load;
    EXPECT_NE(summary.find(R"("failed_command":"load","text":")" + reason + R"(")"), std::string::npos) << summary;
    // Undone as a script would undo it, the escapes give the name's bytes.
    const std::string prefix = R"("log":["Error open )";
    std::string decoded = load.substr(load.find(prefix) + prefix.size());
    decoded = decoded.substr(0, decoded.find('"'));
    for (std::size_t at; (at = decoded.find("\\udc")) != std::string::npos;)
        decoded.replace(at, 6, 1, char(std::stoi(decoded.substr(at + 4, 2), nullptr, 16)));
    EXPECT_EQ(decoded, badName);

    // A file of such a name that loads is the command's argument, escaped the same way.
    std::filesystem::copy_file(program, badName);
    const CliResult loaded = harness.Run({"-p", "virtual", "--json", "hex-info", badName});
    EXPECT_EQ(loaded.Exit, 0) << loaded.Err;
    EXPECT_NE(loaded.Out.find(R"("command":"hex-info","argument":")" + escaped + R"(")"), std::string::npos)
        << loaded.Out;
}

} // namespace
} // namespace tavlik::test
