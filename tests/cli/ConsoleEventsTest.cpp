#include "cli/ConsoleEvents.h"
#include "cli/RunOutput.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tavlik::test {
namespace {

using namespace cli;

TEST(ConsoleLines, LogTextsBecomeLinesOfTheirOwn)
{
    const std::pair<std::string, std::string> cases[] = {
        {"WriteProgramOK\r\n", "WriteProgramOK\n"},
        {"Data file read success\nNumBytes=12\r\n", "Data file read success\nNumBytes=12\n"},
        {"FuseLowBits=ff\r\nBlbBits=ef\r\n", "FuseLowBits=ff\nBlbBits=ef\n"},
        {"no end", "no end\n"},
        {"a lone \r stays\r\n", "a lone \r stays\n"},
        {"", ""},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(ConsoleLines(text), lines) << text;
}

// A run on one port: the job's events go through the run's output, which draws the bar.
TEST(ConsoleEvents, TheProgressLineEndsBeforeOtherOutputAndShowsAFullBarPastTheRange)
{
    std::ostringstream out;
    std::ostringstream err;
    RunOutput output(out, err, OutputForm::Text, nullptr, true, "classic");
    output.AddPort("virtual");
    ConsoleEvents events(output.Out(0), output.Err(0), false, output.Progress(0));
    events.UnitDone({124, 248, 248});
    EXPECT_EQ(err.str(), "\r[" + std::string(20, '#') + std::string(20, '.') + "]  50.00%");
    events.UnitDone({255, 256, 248}); // the classic flash read's last page
    events.AllUnitsDone();
    events.Report("Прочистка 1 байт.\n2b:+ ");
    EXPECT_EQ(err.str().substr(err.str().rfind("\r[")),
              "\r[" + std::string(40, '#') + "] 100.0%\nПрочистка 1 байт.\n2b:+ \n");
    // Nothing to end once the line is finished.
    events.Log("OK\r\n");
    EXPECT_EQ(out.str(), "OK\n");
    EXPECT_EQ(err.str().back(), '\n');
    EXPECT_EQ(err.str().find("\n\n"), std::string::npos);
}

TEST(ConsoleEvents, ResultsGoToTheLogOnceAndTheQuestionIsAnsweredByYes)
{
    std::ostringstream out;
    std::ostringstream err;
    ConsoleEvents events(out, err, false);
    // The box repeats the log line: written once. What the window shows in the log's
    // place comes first.
    JobResult fuses = TextResult(true, "OK", MB_ICONINFORMATION);
    fuses.LogLine = "ReadBlbBits OK\r\n";
    fuses.Shown = "FuseLowBits=ff\r\nBlbBits=ef\r\n";
    events.Result(fuses);
    events.Result(TextResult(false, "Error read hex file", MB_OK));
    EXPECT_EQ(out.str(), "FuseLowBits=ff\nBlbBits=ef\nReadBlbBits OK\nError read hex file\n");
    EXPECT_EQ(err.str(), "");

    // A file is never asked for: the commands give theirs.
    std::string chosen;
    EXPECT_FALSE(events.ChoosePath({}, chosen));
    EXPECT_EQ(chosen, "");

    EXPECT_FALSE(events.Ask("Sure?"));
    EXPECT_EQ(err.str(), "Sure? No (--yes answers Yes)\n");
    ConsoleEvents yes(out, err, true);
    EXPECT_TRUE(yes.Ask("Sure?"));

    // A comparison's count is kept for the command's record until taken.
    JobResult compared = TextResult(false, "Ошибка. Число расхождений=3", MB_ICONWARNING);
    compared.Mismatches = 3;
    events.Result(compared);
    EXPECT_EQ(events.TakeMismatches(), 3);
    EXPECT_EQ(events.TakeMismatches(), std::nullopt);
}

} // namespace
} // namespace tavlik::test
