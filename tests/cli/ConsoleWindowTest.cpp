/*
 * Drives ConsoleWindow, which answers the calls of a dialog window on two text streams, and
 * compares what each stream received. Log text goes to out, while the progress bar, reports and
 * questions go to err. File dialogs and check boxes are answered from values set beforehand, and
 * yes/no questions from a constructor flag.
 */
#include "cli/ConsoleWindow.h"
#include "host/ControlIds.h"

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

TEST(ConsoleWindow, TheProgressLineEndsBeforeOtherOutputAndShowsAFullBarPastTheRange)
{
    std::ostringstream out;
    std::ostringstream err;
    ConsoleWindow window(out, err, true, false);
    // The bar has 40 cells: 124 fills 20 of them, and 255 further down lies past the range and
    // must stop at 40. Setting the position and then the percent text yields one drawing, not two.
    window.SetProgress(124);
    window.SetItemText(IDC_PERCENT, " 50.00%");
    EXPECT_EQ(err.str(), "\r[" + std::string(20, '#') + std::string(20, '.') + "]  50.00%");
    window.SetProgress(255);
    window.SetItemText(IDC_PERCENT, "100.0%");
    window.Report("Прочистка 1 байт.\n2b:+ ");
    // Searching from index 2 skips the "\r[" of the first drawing, so the comparison begins at the
    // second one.
    EXPECT_EQ(err.str().substr(err.str().find("\r[", 2)),
              "\r[" + std::string(40, '#') + "] 100.0%\nПрочистка 1 байт.\n2b:+ \n");
    // Nothing to end once the line is finished.
    window.AppendLog("OK\r\n");
    EXPECT_EQ(out.str(), "OK\n");
    EXPECT_EQ(err.str().back(), '\n');
    EXPECT_EQ(err.str().find("\n\n"), std::string::npos);
}

TEST(ConsoleWindow, DialogsAndBoxesAnswerFromTheCommand)
{
    std::ostringstream out;
    std::ostringstream err;
    ConsoleWindow window(out, err, false, false);
    std::string chosen;
    EXPECT_FALSE(window.FileDialog({}, chosen)); // no FILE: as if cancelled
    window.SetCommandFile("a.hex");
    EXPECT_TRUE(window.FileDialog({}, chosen));
    EXPECT_EQ(chosen, "a.hex");

    window.SetLockBoxes({false, true, false, true});
    EXPECT_FALSE(window.IsItemChecked(IDC_BLB01));
    EXPECT_TRUE(window.IsItemChecked(IDC_BLB02));
    EXPECT_TRUE(window.IsItemChecked(IDC_BLB12));
    EXPECT_FALSE(window.IsItemChecked(IDC_BLB12 + 1));

    EXPECT_EQ(window.MessageBox("WriteProgram OK", MB_ICONINFORMATION), IDOK);
    EXPECT_EQ(window.MessageBox("Error read hex file", MB_OK), IDOK);
    EXPECT_EQ(out.str() + err.str(), ""); // their texts reach the log by themselves
    // The last constructor argument is false here, so the question is declined and echoed to err
    // with a hint; the window below passes true and answers Yes.
    EXPECT_EQ(window.MessageBox("Sure?", MB_YESNO | MB_ICONWARNING), IDNO);
    EXPECT_EQ(err.str(), "Sure? No (--yes answers Yes)\n");

    ConsoleWindow yes(out, err, false, true);
    EXPECT_EQ(yes.MessageBox("Sure?", MB_YESNO), IDYES);
}

} // namespace
} // namespace tavlik::test
