// How every job reports a device that does not answer: the command's text in a warning
// box and the log, the purge in its place, the display untouched.

#include "JobFixture.h"

namespace tavlik::test {
namespace {

using test::PrintTo; // found by the printer of the cases defined here

// One job with its first command, the expected text and the number of quiet waits around the
// failure. Counting waits instead of microseconds keeps the table independent of the actual
// timeouts.
struct SilentCase {
    const char* Name;
    Job JobToRun;
    // The job's first command, run on its own to learn what it costs.
    void (*Command)(ClassicLink&, MemoryImages&, std::string* error);
    const char* Text;
    int QuietWaitsBeforeCommand; // drain, and the buffer test's purge with "0"
    int QuietWaitsBeforeBox;     // the job's purge after the failure
    int QuietWaitsAfterLog;      // the purge of the tests that report first
};

class SilentDeviceTest : public JobTest, public ::testing::WithParamInterface<SilentCase> {};

// Measures one quiet wait and one failing command on their own, then predicts from them the exact
// virtual time of the box, the log line and the job's end. Exact equality works because the manual
// clock makes equal steps cost equal time.
TEST_P(SilentDeviceTest, ReportsTheCommandTextWithThePurgeInItsPlace)
{
    const SilentCase& c = GetParam();
    // Must come before the measurements, so that the command measured alone fails the same way as
    // it does inside the job.
    Faults().Silent = true;
    // Gives the display a recognisable state, 17 of 248 or 6.85%, so that any change made by the
    // failing job would be seen.
    window.SetProgress(17);
    window.SetItemText(IDC_PERCENT, "  6.85%");
    window.Events.clear();
    std::int64_t quiet = QuietWait();
    std::string ignored;
    // Runs before the job, so its time is not part of startedAt. The error text is dropped, as
    // only the duration matters.
    std::int64_t command = Duration([&] { c.Command(link, *images, &ignored); });

    EXPECT_EQ(Run(c.JobToRun), 0);

    ASSERT_FALSE(window.Boxes.empty());
    // Looks at the last box instead of counting boxes, because the link's own reports also go to
    // this window, even those from the measurement above.
    EXPECT_EQ(window.Boxes.back(), (ShownBox{c.Text, MB_ICONWARNING}));
    EXPECT_EQ(window.LogText, c.Text + std::string("\r\n"));
    // The log line is the last event, so nothing touches the display after the failure is
    // reported.
    EXPECT_EQ(window.Events.back(), "log:" + std::string(c.Text) + "\r\n");
    ASSERT_EQ(window.LogTimes.size(), 1u);
    // For WriteProgram the box comes after two quiet waits and the command: the drain, the failing
    // command, then the purge. For TestWrEep it comes after one wait and the command, and the
    // purge follows the log line.
    EXPECT_EQ(window.BoxTimes.back(),
              startedAt + (c.QuietWaitsBeforeCommand + c.QuietWaitsBeforeBox) * quiet + command);
    // No virtual time passes between box and log, so no purge may slip in between them.
    EXPECT_EQ(window.LogTimes[0], window.BoxTimes.back());
    EXPECT_EQ(endedAt, window.LogTimes[0] + c.QuietWaitsAfterLog * quiet);

    EXPECT_EQ(window.Progress, 17);
    EXPECT_EQ(window.Texts[IDC_PERCENT], "  6.85%");
    // Events are pumped after a finished unit, and here the first command already fails.
    EXPECT_EQ(window.Pumps, 0);
    EXPECT_TRUE(window.Dialogs.empty());
    EXPECT_FALSE(window.Ended);
}

// The three numbers are the waits before the command, before the box and after the log. Nine jobs
// use 1, 1, 0: they purge before they report. TestWrBuff, TestWrEep and LinkTest report first and
// purge afterwards, hence the final 1. A job that gains, loses or moves a drain or purge needs its
// numbers changed here.
INSTANTIATE_TEST_SUITE_P(
    Jobs, SilentDeviceTest,
    ::testing::Values(
        SilentCase{"WriteProgram", WriteProgram,
                   [](ClassicLink& l, MemoryImages& m, std::string* error) { l.PageWrite(m.FlashImage, 0, error); },
                   "Error RS at Command End", 1, 1, 0},
        SilentCase{"VerifyProgram", VerifyProgram,
                   [](ClassicLink& l, MemoryImages& m, std::string* error) { l.ReadPage(m.ReadBackImage, 0, error); },
                   "Error RS at ReadPage Read Data", 1, 1, 0},
        SilentCase{"ReadProgramToFile", ReadProgramToFile,
                   [](ClassicLink& l, MemoryImages& m, std::string* error) { l.ReadPage(m.ReadBackImage, 0, error); },
                   "Error RS at ReadPage Read Data", 1, 1, 0},
        SilentCase{"WriteEeprom", WriteEeprom,
                   [](ClassicLink& l, MemoryImages& m, std::string* error) { l.WriteEep(0, m.EepromImage, error); },
                   "Error RS at WriteEep End", 1, 1, 0},
        SilentCase{"VerifyEeprom", VerifyEeprom,
                   [](ClassicLink& l, MemoryImages& m, std::string* error) { l.ReadEep(0, m.EepromReadBackImage, error); },
                   "Error RS at ReadEep Read Data", 1, 1, 0},
        SilentCase{"ReadEepromToFile", ReadEepromToFile,
                   [](ClassicLink& l, MemoryImages& m, std::string* error) { l.ReadEep(0, m.EepromReadBackImage, error); },
                   "Error RS at ReadEep Read Data", 1, 1, 0},
        SilentCase{"TestWrFlash", TestWrFlash,
                   [](ClassicLink& l, MemoryImages& m, std::string* error) { l.WriteBuffer(m.FlashImage, error); },
                   "Error RS at Command End", 1, 1, 0},
        SilentCase{"ReadBlbBits", ReadBlbBits,
                   [](ClassicLink& l, MemoryImages&, std::string* error) {
                       // The buffer only gives the command somewhere to write; its contents are
                       // not checked.
                       std::uint8_t fuses[4];
                       l.ReadFuseBytes(fuses, error);
                   },
                   "Error RS at ReadFuseBytes Data", 1, 1, 0},
        SilentCase{"WriteLockBits", WriteLockBits, [](ClassicLink& l, MemoryImages&, std::string* error) { l.WriteBlbBits(0xFF, error); },
                   "Error RS at WriteBlbBits End", 1, 1, 0},
        SilentCase{"TestWrBuff", TestWrBuff,
                   [](ClassicLink& l, MemoryImages& m, std::string* error) { l.WriteBuffer(m.FlashImage, error); },
                   "Error RS at Command End", 2, 0, 1},
        SilentCase{"TestWrEep", TestWrEep,
                   [](ClassicLink& l, MemoryImages& m, std::string* error) { l.WriteEep(0, m.EepromImage, error); },
                   "Error RS at WriteEep End", 1, 0, 1},
        SilentCase{"LinkTest", LinkTest,
                   [](ClassicLink& l, MemoryImages&, std::string* error) {
                       // This command is called without the error string, so the lambda leaves
                       // that parameter unnamed in effect and unused.
                       std::uint8_t version[4];
                       l.ReadVersion(version);
                   },
                   "ErrorExchange", 0, 0, 1},
        // StartProgram purges inside; the job adds nothing.
        SilentCase{"TestStart", TestStart, [](ClassicLink& l, MemoryImages&, std::string* error) { l.StartProgram( error); },
                   "Error RS at StartProgram End", 0, 0, 0}),
    [](const auto& tested) { return std::string(tested.param.Name); });

} // namespace
} // namespace tavlik::test
