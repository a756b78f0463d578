// The production options in virtual time: the reset pulse on the in-memory line,
// waiting for the loader and for the port, stable port names, --json and --log.

#include "CliHarness.h"
#include "HexFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

namespace tavlik::test {
namespace {

using nlohmann::json;

class ProductionRun : public ::testing::Test {
protected:
    CliHarness harness;
};

std::vector<json> JsonLines(const std::string& out)
{
    std::vector<json> objects;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        objects.push_back(json::parse(line)); // throws on anything but one valid object
    return objects;
}

TEST_F(ProductionRun, TheResetPulseComesAfterTheOpenAndBeforeTheFirstRequest)
{
    const CliResult result =
        harness.Run({"-p", "virtual", "--reset", "both", "--reset-pulse", "50", "--reset-settle", "20", "version"});
    EXPECT_EQ(result.Exit, 0) << result.Err;
    const auto& lines = harness.Devices.ModemLines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Lines, kModemDtr | kModemRts);
    EXPECT_TRUE(lines[0].Active);
    EXPECT_EQ(lines[1], (ModemLineChange{lines[0].AtMicros + 50'000, kModemDtr | kModemRts, false}));
    // The port object's open pauses 2 ms; then the pulse, the settle time, and the 300 ms
    // drain before 'V'.
    EXPECT_EQ(lines[0].AtMicros, 2'000);
    EXPECT_GE(harness.Clock.NowMicros(), 2'000 + 50'000 + 20'000 + 300'000);

    harness.Devices.ModemLines.clear();
    EXPECT_EQ(harness.Run({"-p", "virtual", "--reset", "rts", "version"}).Exit, 0);
    ASSERT_EQ(harness.Devices.ModemLines.size(), 2u);
    EXPECT_EQ(harness.Devices.ModemLines[0].Lines, kModemRts);
    EXPECT_EQ(harness.Devices.ModemLines[1].AtMicros - harness.Devices.ModemLines[0].AtMicros, 100'000); // default

    // Without --reset the lines are never touched: they stay inactive from the open.
    harness.Devices.ModemLines.clear();
    EXPECT_EQ(harness.Run({"-p", "virtual", "version"}).Exit, 0);
    EXPECT_TRUE(harness.Devices.ModemLines.empty());
}

TEST_F(ProductionRun, WaitRetriesTheVersionQueryUntilTheTimeIsUp)
{
    harness.Device.Faults().Silent = true;
    const CliResult silent = harness.Run({"-p", "virtual", "--wait", "2", "version"});
    EXPECT_EQ(silent.Exit, 1);
    EXPECT_EQ(silent.Out, ""); // version never ran
    EXPECT_EQ(silent.Err, "wait: the loader did not answer within 2 s\n");
    EXPECT_GE(harness.Clock.NowMicros(), 2'000'000);
    EXPECT_LT(harness.Clock.NowMicros(), 4'000'000);

    harness.Device.Faults().Silent = false;
    const CliResult answered = harness.Run({"-p", "virtual", "--wait", "2", "version"});
    EXPECT_EQ(answered.Exit, 0) << answered.Err;
    EXPECT_EQ(answered.Out, "Boot:1.2 Prog:3.4\n");
}

TEST_F(ProductionRun, WaitPortOpensThePortOnceItAppears)
{
    harness.Devices.MissingOpens = 3;
    const CliResult result = harness.Run({"-p", "virtual", "--wait-port", "5", "version"});
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out, "Boot:1.2 Prog:3.4\n");
    EXPECT_EQ(harness.Devices.Opens, 4);
    EXPECT_GE(harness.Clock.NowMicros(), 3 * 200'000);

    // Without it, or when the time is up, the port's report says what failed.
    harness.Devices.Opens = 0;
    harness.Devices.MissingOpens = 1000;
    const CliResult missing = harness.Run({"-p", "virtual", "--wait-port", "1", "version"});
    EXPECT_EQ(missing.Exit, 1);
    EXPECT_NE(missing.Err.find("Error Init Com Port virtual"), std::string::npos) << missing.Err;
    EXPECT_EQ(harness.Devices.Opens, 1 + 5);
}

TEST_F(ProductionRun, AUsbNameOpensItsPortOrListsTheCandidates)
{
    harness.Ports.Details = {{"virtual", "/dev/serial/by-id/usb-FTDI_A1-if00-port0", "0403", "6001", "A1", "FT232R"},
                             {"/dev/ttyUSB1", "", "0403", "6001", "B2", "FT232R"}};
    const CliResult found = harness.Run({"-p", "usb:0403:6001:A1", "version"});
    EXPECT_EQ(found.Exit, 0) << found.Err;
    EXPECT_EQ(harness.Devices.OpenedNames, std::vector<std::string>{"virtual"});
    EXPECT_EQ(harness.Run({"-p", "/dev/serial/by-id/usb-FTDI_A1-if00-port0", "version"}).Exit, 0);

    harness.Devices.Opens = 0;
    const CliResult several = harness.Run({"-p", "usb:0403:6001", "version"});
    EXPECT_EQ(several.Exit, 1);
    EXPECT_EQ(several.Err, "tavlik-cli: 2 ports match usb:0403:6001: usb:0403:6001:A1 (virtual), usb:0403:6001:B2 "
                           "(/dev/ttyUSB1); add the serial number\n");
    EXPECT_EQ(harness.Devices.Opens, 0);

    // --wait-port keeps looking for the board, then gives the same answer.
    const CliResult none = harness.Run({"-p", "usb:0403:6001:C3", "--wait-port", "1", "version"});
    EXPECT_EQ(none.Exit, 1);
    EXPECT_NE(none.Err.find("no port matches usb:0403:6001:C3; USB ports: usb:0403:6001:A1 (virtual)"),
              std::string::npos)
        << none.Err;
    EXPECT_GE(harness.Clock.NowMicros(), 1'000'000);
    EXPECT_EQ(harness.Devices.Opens, 0);
}

TEST_F(ProductionRun, AVerifyRecordCountsItsMismatchesOnlyWhenItCompared)
{
    const std::string program = harness.Scratch.Write("app.hex", HexText(VariedBytes(512, 4)));
    const CliResult result = harness.Run(
        {"-p", "virtual", "--fast", "--json", "--only-file-pages", "write-program", program, "verify-program", program});
    std::vector<json> objects = JsonLines(result.Out);
    ASSERT_EQ(objects.size(), 4u) << result.Out;
    EXPECT_FALSE(objects[1].contains("mismatches"));
    EXPECT_EQ(objects[2]["command"], "verify-program");
    EXPECT_EQ(objects[2]["mismatches"], 0);

    // A device that does not answer: nothing was compared.
    harness.Device.Faults().Silent = true;
    objects = JsonLines(harness.Run({"-p", "virtual", "--json", "verify-program", program}).Out);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[1]["ok"], false);
    EXPECT_FALSE(objects[1].contains("mismatches"));
}

TEST_F(ProductionRun, JsonLinesParseBackWithEveryField)
{
    const std::string program = harness.Scratch.Write("app.hex", HexText(VariedBytes(512, 4)));
    const std::string other = harness.Scratch.Write("other.hex", HexText(VariedBytes(512, 5)));
    // A name that is not UTF-8 still gives valid JSON.
    const std::string badName = harness.Scratch.File("bad\xff\xfe.hex");
    const CliResult result = harness.Run(
        {"-p", "virtual", "--fast", "--json", "version", "write-program", program, "verify-program", other, "fuses"});
    EXPECT_EQ(result.Exit, 1);
    std::vector<json> objects = JsonLines(result.Out);
    ASSERT_EQ(objects.size(), 5u) << result.Out;
    // The files load before the port opens, and every port shows what the loaders said.
    EXPECT_EQ(objects[0]["command"], "load");
    EXPECT_EQ(objects[0]["ok"], true);
    EXPECT_EQ(objects[0]["log"].size(), 6u);
    EXPECT_EQ(objects[0]["log"][1], "Data file read success");
    EXPECT_EQ(objects[0]["loader"], "classic");
    EXPECT_TRUE(objects[0]["part"].is_null()) << "no device yet";
    objects.erase(objects.begin());

    EXPECT_EQ(objects[0]["type"], "command");
    EXPECT_EQ(objects[0]["port"], "virtual");
    EXPECT_EQ(objects[0]["command"], "version");
    EXPECT_TRUE(objects[0]["argument"].is_null());
    EXPECT_EQ(objects[0]["ok"], true);
    EXPECT_EQ(objects[0]["log"], json::array({"Boot:1.2 Prog:3.4"}));
    EXPECT_EQ(objects[0]["box"], json::array());
    EXPECT_TRUE(objects[0]["seconds"].is_number());
    EXPECT_FALSE(objects[0].contains("mismatches"));
    EXPECT_EQ(objects[0]["loader"], "classic");
    EXPECT_EQ(objects[0]["part"], "ATmega644");

    EXPECT_EQ(objects[1]["command"], "write-program");
    EXPECT_EQ(objects[1]["argument"], program);
    EXPECT_EQ(objects[1]["log"], json::array({"WriteProgramOK"}));

    EXPECT_EQ(objects[2]["command"], "verify-program");
    EXPECT_EQ(objects[2]["ok"], false);
    EXPECT_GT(objects[2]["mismatches"].get<int>(), 400);
    EXPECT_EQ(objects[2]["log"].back(), "Ошибка. Число расхождений=" + std::to_string(objects[2]["mismatches"].get<int>()));

    EXPECT_EQ(objects[3]["type"], "summary");
    EXPECT_EQ(objects[3]["port"], "virtual");
    EXPECT_EQ(objects[3]["ok"], false);
    EXPECT_EQ(objects[3]["failed_command"], "verify-program");
    EXPECT_EQ(objects[3]["text"], objects[2]["log"].back());
    EXPECT_GE(objects[3]["seconds"].get<double>(), 0.0);

    // The first failure ended the run before fuses. A file that does not load ends it
    // before the port opens; its text, holding the name, is valid UTF-8 too.
    harness.Devices.Opens = 0;
    const CliResult unloaded = harness.Run({"-p", "virtual", "--json", "write-program", badName});
    EXPECT_EQ(unloaded.Exit, 1);
    EXPECT_EQ(harness.Devices.Opens, 0);
    const std::vector<json> single = JsonLines(unloaded.Out);
    ASSERT_EQ(single.size(), 2u) << unloaded.Out;
    const std::string replaced = harness.Scratch.File("bad\xef\xbf\xbd\xef\xbf\xbd.hex");
    EXPECT_EQ(single[0]["command"], "load");
    EXPECT_EQ(single[0]["ok"], false);
    EXPECT_EQ(single[0]["log"], json::array({"Error open " + replaced}));
    EXPECT_EQ(single[1]["failed_command"], "load");
    EXPECT_EQ(single[1]["text"], "Error open " + replaced);
}

TEST_F(ProductionRun, ARunAStopSignalEndsIsReportedAsFailedNeverAsOk)
{
    // The signal comes in the middle of the page writes; the exit status is 128 + N, and
    // what a script reads must not call the port's work done.
    const std::string program = harness.Scratch.Write("app.hex", HexText(VariedBytes(4096, 6)));
    harness.Line.OnReceive = [this](std::size_t received) {
        if (received == 2000)
            harness.StopSignal = SIGTERM;
    };
    const CliResult stopped = harness.Run({"-p", "virtual", "--fast", "--json", "write-program", program, "fuses"});
    EXPECT_EQ(stopped.Exit, 128 + SIGTERM);
    const std::vector<nlohmann::json> objects = JsonLines(stopped.Out);
    ASSERT_EQ(objects.size(), 3u) << stopped.Out;
    EXPECT_EQ(objects[1]["command"], "write-program");
    EXPECT_EQ(objects[1]["ok"], false);
    // The job ends at the stop request after its unit: no fault of the device's.
    EXPECT_EQ(objects[1]["log"], json::array());
    EXPECT_EQ(objects[1]["box"], json::array({"tavlik-cli: stopped by signal 15"}));
    EXPECT_EQ(objects[2]["type"], "summary");
    EXPECT_EQ(objects[2]["ok"], false);
    EXPECT_EQ(objects[2]["failed_command"], "write-program");
    EXPECT_EQ(objects[2]["text"], "tavlik-cli: stopped by signal 15");

    // A signal while a stable name waits for its port ends the run the same way.
    harness.StopSignal = SIGINT;
    EXPECT_EQ(harness.Run({"-p", "usb:1234:5678", "--wait-port", "5", "version"}).Exit, 128 + SIGINT);
}

TEST_F(ProductionRun, WithTheProfilesPortEveryRecordNamesThatPort)
{
    // A script groups the records by port: the file's load, before the port is known,
    // must not stand apart under an empty name.
    harness.Scratch.Write("tavlik.INI", "[RS-232]\nComPortNumber=0\nPortName=virtual\n");
    const std::string program = harness.Scratch.Write("app.hex", HexText(VariedBytes(256, 3)));
    for (const char* command : {"write-program", "hex-info"}) {
        SCOPED_TRACE(command);
        const CliResult result = harness.Run({"--json", "--fast", command, program});
        EXPECT_EQ(result.Exit, 0) << result.Err;
        const std::vector<json> objects = JsonLines(result.Out);
        ASSERT_EQ(objects.size(), 3u) << result.Out;
        EXPECT_EQ(objects[0]["command"], "load");
        for (const json& object : objects)
            EXPECT_EQ(object["port"], "virtual") << object.dump();
    }
}

TEST_F(ProductionRun, TheLogFileGetsEveryStdoutLineWithTimeAndPort)
{
    harness.Scratch.Write("tavlik.INI", "[RS-232]\nComPortNumber=0\nPortName=virtual\n");
    const std::string log = harness.Scratch.Write("shift.log", "an earlier line\n");
    const CliResult result = harness.Run({"--log", log, "version", "fuses"});
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out, "Boot:1.2 Prog:3.4\nFuseLowBits=ff\nFuseHighBits=d8\nFuseExtBits=fd\nBlbBits=ef\nReadBlbBits OK\n");
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> all;
        std::istringstream in(ReadFile(log));
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        return all;
    }();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "an earlier line"); // appended, never replaced
    const std::regex stamped(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d virtual (.*))");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[1], match, stamped)) << lines[1];
    EXPECT_EQ(match[1], "Boot:1.2 Prog:3.4");
    ASSERT_TRUE(std::regex_match(lines[6], match, stamped)) << lines[6];
    EXPECT_EQ(match[1], "ReadBlbBits OK");

    const CliResult unwritable = harness.Run({"--log", harness.Scratch.File("no/such/dir.log"), "version"});
    EXPECT_EQ(unwritable.Exit, 1);
    EXPECT_NE(unwritable.Err.find("cannot open the log file"), std::string::npos);
    EXPECT_EQ(unwritable.Out, "");
}

} // namespace
} // namespace tavlik::test
