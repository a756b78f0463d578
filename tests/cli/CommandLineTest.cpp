#include "cli/CommandLine.h"
#include "UsageErrorCases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlik::test {
namespace {

using namespace cli;

// Takes the list by value because argv needs writable char pointers: they point into this copy's
// strings, which live until ParseCommandLine has returned.
ParsedCommandLine Parse(std::vector<std::string> args)
{
    // The program name goes in before any pointer is taken, since inserting moves the strings and
    // would leave earlier pointers dangling.
    args.insert(args.begin(), "tavlik-cli");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    // As in main, argv ends with a null pointer that argc does not count: {"version"} gives argc 2
    // and three entries.
    argv.push_back(nullptr);
    return ParseCommandLine(int(args.size()), argv.data());
}

CliCommand Plain(CommandKind kind) { return {&EntryOf(kind), {}, {}}; }
CliCommand WithFile(CommandKind kind, std::string file) { return {&EntryOf(kind), std::move(file), {}}; }
CliCommand Lock(bool b01, bool b02, bool b11, bool b12)
{
    return {&EntryOf(CommandKind::WriteLock), {}, {b01, b02, b11, b12}};
}

// One row of the table: the words after the program name, and the commands they must become, in
// the same order.
struct ValidLine {
    std::vector<std::string> Args;
    std::vector<CliCommand> Commands;
};

TEST(CommandLine, ValidLinesGiveTheirCommandsInOrder)
{
    const std::vector<ValidLine> lines = {
        {{"version"}, {Plain(CommandKind::Version)}},
        {{"ports", "fuses", "start"},
         {Plain(CommandKind::Ports), Plain(CommandKind::Fuses), Plain(CommandKind::Start)}},
        {{"write-program", "a.hex", "verify-program", "a.hex"},
         {WithFile(CommandKind::WriteProgram, "a.hex"), WithFile(CommandKind::VerifyProgram, "a.hex")}},
        {{"read-program", "p.hex", "write-eeprom", "e.hex", "verify-eeprom", "e.hex", "read-eeprom", "r.hex"},
         {WithFile(CommandKind::ReadProgram, "p.hex"), WithFile(CommandKind::WriteEeprom, "e.hex"),
          WithFile(CommandKind::VerifyEeprom, "e.hex"), WithFile(CommandKind::ReadEeprom, "r.hex")}},
        {{"hex-info", "x.hex", "hex-info-eeprom", "y.hex"},
         {WithFile(CommandKind::HexInfo, "x.hex"), WithFile(CommandKind::HexInfoEeprom, "y.hex")}},
        {{"test-buffer", "test-flash", "test-eeprom"},
         {Plain(CommandKind::TestBuffer), Plain(CommandKind::TestFlash), Plain(CommandKind::TestEeprom)}},
        // A FILE is taken as it stands, even when it looks like a command.
        {{"write-program", "fuses"}, {WithFile(CommandKind::WriteProgram, "fuses")}},
        // The box names run to the next word that is not one.
        {{"write-lock"}, {Lock(false, false, false, false)}},
        {{"write-lock", "blb01", "blb12", "start"}, {Lock(true, false, false, true), Plain(CommandKind::Start)}},
        {{"write-lock", "Blb02", "BLB11", "blb11"}, {Lock(false, true, true, false)}},
        {{"write-lock", "blb01", "write-lock", "blb02"}, {Lock(true, false, false, false), Lock(false, true, false, false)}},
        {{"--", "version"}, {Plain(CommandKind::Version)}},
    };
    for (const ValidLine& line : lines) {
        const ParsedCommandLine parsed = Parse(line.Args);
        SCOPED_TRACE(line.Args.front());
        // A failed ASSERT leaves the whole test, so the commands of a line that did not parse are
        // not compared; the parser's own message is printed instead.
        ASSERT_EQ(parsed.Outcome, ParseOutcome::Run) << parsed.Error;
        EXPECT_EQ(parsed.Options.Commands, line.Commands);
    }
}

TEST(CommandLine, OptionsComeBeforeTheCommands)
{
    const ParsedCommandLine parsed =
        Parse({"-p", "/dev/ttyUSB0", "-b", "115200", "--fast", "--yes", "--force", "-q", "--trace", "version"});
    ASSERT_EQ(parsed.Outcome, ParseOutcome::Run) << parsed.Error;
    const CliOptions& options = parsed.Options;
    EXPECT_EQ(options.Ports, std::vector<std::string>{"/dev/ttyUSB0"});
    EXPECT_EQ(options.Baud, 115200);
    EXPECT_TRUE(options.Fast && options.Yes && options.Force && options.Quiet && options.Trace);

    const ParsedCommandLine longForms = Parse({"--port=virtual", "--baud", "2400", "--quiet", "fuses"});
    ASSERT_EQ(longForms.Outcome, ParseOutcome::Run) << longForms.Error;
    EXPECT_EQ(longForms.Options.Ports, std::vector<std::string>{"virtual"});
    EXPECT_EQ(longForms.Options.Baud, 2400);
    EXPECT_TRUE(longForms.Options.Quiet);
    EXPECT_FALSE(longForms.Options.Fast || longForms.Options.Yes || longForms.Options.Force);

    const ParsedCommandLine grouped = Parse({"-qpCOM3", "version"});
    ASSERT_EQ(grouped.Outcome, ParseOutcome::Run) << grouped.Error;
    EXPECT_TRUE(grouped.Options.Quiet);
    EXPECT_FALSE(grouped.Options.ResultsOnly) << "one -q only stops the progress display";
    EXPECT_EQ(grouped.Options.Ports, std::vector<std::string>{"COM3"});

    for (const std::vector<std::string>& twice : {std::vector<std::string>{"-qq", "version"},
                                                  {"-q", "--quiet", "version"}}) {
        const ParsedCommandLine quieter = Parse(twice);
        ASSERT_EQ(quieter.Outcome, ParseOutcome::Run) << quieter.Error;
        EXPECT_TRUE(quieter.Options.Quiet && quieter.Options.ResultsOnly) << twice.front();
    }

    const ParsedCommandLine defaults = Parse({"version"});
    EXPECT_TRUE(defaults.Options.Ports.empty());
    EXPECT_FALSE(defaults.Options.Baud.has_value());
    EXPECT_FALSE(defaults.Options.OnlyFilePages);

    const ParsedCommandLine pages = Parse({"--only-file-pages", "write-program", "a.hex"});
    ASSERT_EQ(pages.Outcome, ParseOutcome::Run) << pages.Error;
    EXPECT_TRUE(pages.Options.OnlyFilePages);
}

TEST(CommandLine, PortListsRepeatedOrCommaSeparatedKeepTheirOrder)
{
    // Blanks and tabs around a comma are dropped: "COM3 ,\tttyS4" gives "COM3" and "ttyS4". A
    // repeated option appends to the list rather than replacing it.
    const ParsedCommandLine parsed = Parse({"-p", "ttyUSB0, ttyUSB1", "-p", "virtual", "--port", "COM3 ,\tttyS4", "version"});
    ASSERT_EQ(parsed.Outcome, ParseOutcome::Run) << parsed.Error;
    EXPECT_EQ(parsed.Options.Ports, (std::vector<std::string>{"ttyUSB0", "ttyUSB1", "virtual", "COM3", "ttyS4"}));
    // After the comma only a blank is left, which makes an empty name; that is a usage error and
    // not a shorter list.
    EXPECT_EQ(Parse({"-p", "virtual, ", "version"}).Outcome, ParseOutcome::UsageError);
}

TEST(CommandLine, TheFasterRatesBesideTheRange)
{
    for (const int baud : {2400, 115200, 230400, 250000, 460800, 500000, 1000000}) {
        const ParsedCommandLine parsed = Parse({"-b", std::to_string(baud), "version"});
        ASSERT_EQ(parsed.Outcome, ParseOutcome::Run) << baud << ": " << parsed.Error;
        EXPECT_EQ(parsed.Options.Baud, baud);
    }
}

TEST(CommandLine, HelpAndVersionRunNothing)
{
    EXPECT_EQ(Parse({"--help"}).Outcome, ParseOutcome::Help);
    // Here "version" is a command, while "--version" below is an option; asking for help wins over
    // the commands that follow.
    EXPECT_EQ(Parse({"-h", "version"}).Outcome, ParseOutcome::Help);
    EXPECT_EQ(Parse({"--version"}).Outcome, ParseOutcome::Version);
    // "bogus" is no command, yet the outcome is still Version, so words after the option do not
    // turn it into a usage error.
    EXPECT_EQ(Parse({"--version", "bogus"}).Outcome, ParseOutcome::Version);
}

TEST(CommandLine, UsageErrorsNameWhatIsWrong)
{
    for (const test::UsageCase& usage : test::UsageErrors()) {
        const ParsedCommandLine parsed = Parse(usage.Args);
        SCOPED_TRACE(usage.ErrorPart);
        EXPECT_EQ(parsed.Outcome, ParseOutcome::UsageError);
        // ErrorPart only has to occur somewhere in the message, so the wording around it may
        // change without breaking the case.
        EXPECT_NE(parsed.Error.find(usage.ErrorPart), std::string::npos) << parsed.Error;
    }
}

TEST(CommandLine, ParsingTwiceGivesTheSameResult)
{
    // getopt_long keeps its place between calls unless it is restarted.
    const ParsedCommandLine first = Parse({"-q", "-p", "virtual", "fuses"});
    const ParsedCommandLine second = Parse({"-q", "-p", "virtual", "fuses"});
    ASSERT_EQ(second.Outcome, ParseOutcome::Run) << second.Error;
    EXPECT_EQ(second.Options.Commands, first.Options.Commands);
    // Exactly one name: a list carried over from the first parse would hold "virtual" twice.
    EXPECT_EQ(second.Options.Ports, std::vector<std::string>{"virtual"});
}

TEST(CommandLine, HelpListsEveryOptionAndCommandOnALineOfItsOwn)
{
    const std::string help = HelpText();
    std::vector<std::string> lines;
    // The step to end + 1 skips the newline itself, so "a\n\nb\n" gives "a", "" and "b".
    for (std::size_t at = 0, end; at < help.size(); at = end + 1) {
        end = help.find('\n', at);
        lines.push_back(help.substr(at, end - at));
    }
    const auto lineStartingWith = [&](const std::string& start) {
        for (const std::string& line : lines) {
            // rfind with position 0 can match only at the start of the line, which makes it a
            // prefix test.
            if (line.rfind(start, 0) == 0)
                return true;
        }
        return false;
    };
    // The leading blanks are part of the check: options without a short letter are indented by
    // six, so that the long names line up.
    for (const char* option : {"  -p, --port NAME", "  -b, --baud N", "      --fast", "      --only-file-pages",
                               "      --yes",
                               "      --force", "  -q, --quiet", "      --trace", "  -h, --help",
                               "      --version"})
        EXPECT_TRUE(lineStartingWith(option)) << option;
    // The blank after the name keeps one command from passing for another: without it the line of
    // "hex-info-eeprom" would also satisfy "hex-info".
    for (const CommandEntry& entry : AllCommands())
        EXPECT_TRUE(lineStartingWith(std::string("  ") + entry.CommandName + " ")) << entry.CommandName;
    // Scripts read the statuses here (and the manual page repeats this text): all of them.
    const std::size_t exitStatus = help.find("Exit status:");
    ASSERT_NE(exitStatus, std::string::npos);
    // The search starts at the heading, so the same words earlier in the help do not count.
    for (const char* status : {"0 every command succeeded", "1 a command failed", "2 usage", "128 + N signal N"})
        EXPECT_NE(help.find(status, exitStatus), std::string::npos) << status;
}

TEST(CommandLine, OnlyPortsAndTheHexInfoCommandsWorkWithoutADevice)
{
    // Looks only at the parsed options and not at the outcome, so the lines given to it have to be
    // valid ones.
    const auto needs = [](std::vector<std::string> args) { return NeedsDevice(Parse(std::move(args)).Options); };
    EXPECT_FALSE(needs({"ports"}));
    EXPECT_FALSE(needs({"hex-info", "a.hex", "hex-info-eeprom", "b.hex", "ports"}));
    // One command that needs the device is enough, whatever stands before it.
    EXPECT_TRUE(needs({"hex-info", "a.hex", "version"}));
    EXPECT_TRUE(needs({"write-lock"}));
}

} // namespace
} // namespace tavlik::test
