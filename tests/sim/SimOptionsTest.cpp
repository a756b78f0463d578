// The command line of tavlik-sim: every option reaches its setting, --help names
// every option, and bad input is refused with a message that names it.

#include "sim/SimOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tavlik::test {
namespace {

using namespace sim;

// Calls the parser with an argument list laid out as main receives it. The arguments are taken by
// value because argv needs pointers to writable characters.
bool Parse(std::vector<std::string> args, SimOptions& options, std::string& error)
{
    // Has to come before the pointers are collected: inserting moves the strings and would leave
    // earlier pointers dangling.
    args.insert(args.begin(), "tavlik-sim");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // The list ends with a null pointer as in main, but the count passed on comes from args and
    // does not include it.
    argv.push_back(nullptr);
    return ParseSimOptions(int(args.size()), argv.data(), options, error);
}

// One command line and the condition the parsed options must meet. The option's name has to be the
// first argument, since the search in the help text is made from it.
struct OptionCase {
    std::vector<std::string> Args;
    // A condition that the default options already meet would prove nothing about the option.
    std::function<bool(const SimOptions&)> Holds;
};

// Options that take a byte accept a character or a number: X and 0x58 give the same value, and 45
// gives the minus sign. A single digit is taken as a character, so 0 means '0' and the value zero
// has to be written 0x00. The delay is given in milliseconds and stored in microseconds, 250
// becoming 250'000.
TEST(SimOptions, EachOptionSetsItsValueAndIsInTheHelp)
{
    const OptionCase cases[] = {
        {{"--link", "/tmp/x"}, [](const SimOptions& o) { return o.LinkPath == "/tmp/x"; }},
        {{"--state=/tmp/s"}, [](const SimOptions& o) { return o.StateFile == "/tmp/s"; }},
        {{"--baud", "115200"}, [](const SimOptions& o) { return o.Baud == 115200; }},
        {{"--instant"}, [](const SimOptions& o) { return !o.Pacing; }},
        {{"--help"}, [](const SimOptions& o) { return o.Help; }},
        {{"--version"}, [](const SimOptions& o) { return o.Version; }},
        {{"--silent"}, [](const SimOptions& o) { return o.Faults.Silent; }},
        {{"--truncate-after", "0"}, [](const SimOptions& o) { return o.Faults.TruncateReplyAfter == 0; }},
        {{"--drop-every", "7"}, [](const SimOptions& o) { return o.Faults.DropEveryNthByte == 7; }},
        {{"--wrong-code", "X"}, [](const SimOptions& o) { return o.Faults.WrongCodeByte == 'X'; }},
        {{"--wrong-code", "0x58"}, [](const SimOptions& o) { return o.Faults.WrongCodeByte == 'X'; }},
        {{"--wrong-status", "45"}, [](const SimOptions& o) { return o.Faults.WrongStatusByte == '-'; }},
        {{"--bad-checksum"}, [](const SimOptions& o) { return o.Faults.BadChecksum; }},
        {{"--corrupt-byte", "255"}, [](const SimOptions& o) { return o.Faults.CorruptDataByte == 255; }},
        {{"--stray", "3"}, [](const SimOptions& o) { return o.Faults.StrayBytesAfterReply == 3; }},
        {{"--stray-byte", "0"}, [](const SimOptions& o) { return o.Faults.StrayByte == '0'; }},
        {{"--stray-byte", "0x00"}, [](const SimOptions& o) { return o.Faults.StrayByte == 0; }},
        {{"--compare-mismatch"}, [](const SimOptions& o) { return o.Faults.CompareMismatch; }},
        {{"--babble"}, [](const SimOptions& o) { return o.Faults.Babble; }},
        {{"--eeprom-delay", "250"}, [](const SimOptions& o) { return o.Faults.ExtraEepromDelayMicros == 250'000; }},
        {{"--slow-eeprom"},
         [](const SimOptions& o) { return o.Faults.ExtraEepromDelayMicros == emulator::kFourthAttemptEepromDelayMicros; }},
    };
    const std::string usage = SimUsage();
    for (const OptionCase& c : cases) {
        // Fresh for each case, so that no option set by an earlier one can satisfy the condition.
        SimOptions options;
        std::string error;
        ASSERT_TRUE(Parse(c.Args, options, error)) << c.Args[0] << ": " << error;
        EXPECT_TRUE(c.Holds(options)) << c.Args[0];
        // Cuts --state=/tmp/s down to --state; without an equals sign find returns npos and the
        // whole argument stays.
        const std::string name = c.Args[0].substr(0, c.Args[0].find('='));
        // The spaces on both sides keep --stray from being found inside --stray-byte.
        EXPECT_NE(usage.find(" " + name + " "), std::string::npos) << name << " missing from --help";
    }
}

TEST(SimOptions, NoOptionsMeansAHealthyPacedDevice)
{
    SimOptions options;
    std::string error;
    ASSERT_TRUE(Parse({}, options, error));
    EXPECT_TRUE(options.Pacing);
    EXPECT_EQ(options.Baud, 0);
    EXPECT_FALSE(options.Faults.Silent);
    // Off is -1 because 0 is a real setting, which the table above passes to --truncate-after.
    EXPECT_EQ(options.Faults.TruncateReplyAfter, -1);
}

// Covers unknown options, a value left out, text that is no number or has a tail such as 12x,
// numbers out of range, and a stray word. The byte 0x00 is refused for --wrong-code although
// --stray-byte takes it.
TEST(SimOptions, RefusesBadInputNamingIt)
{
    const std::vector<std::vector<std::string>> bad = {
        {"--frobnicate"},
        {"-x"},
        {"--baud"},
        {"--baud", "fast"},
        {"--baud", "0"},
        {"--drop-every", "0"},
        {"--truncate-after", "-1"},
        {"--wrong-code", "0x00"},
        {"--wrong-status", "256"},
        {"--corrupt-byte", "12x"},
        {"--eeprom-delay", "99999999"},
        {"extra"},
    };
    for (const auto& args : bad) {
        SimOptions options;
        std::string error;
        EXPECT_FALSE(Parse(args, options, error)) << args[0];
        // The message shows an option as typed but puts a bare word in quotes, so extra is looked
        // for as 'extra'.
        const std::string shown = args[0][0] == '-' ? args[0] : "'" + args[0] + "'";
        EXPECT_NE(error.find(shown), std::string::npos) << error;
    }
}

} // namespace
} // namespace tavlik::test
