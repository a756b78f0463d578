// Versions, start, fuse and lock bytes on the virtual device.

#include "JobFixture.h"
#include "support/IdleApplication.h"

#include <array>
#include <set>

namespace tavlik::test {
namespace {

using test::PrintTo; // found by the printer of the cases defined here

// Sets up a simulated device and a recording window, runs one job to its end, then checks what the
// user saw and what the device got. The input goes in before Run: memory bytes, the Silent fault,
// ticked boxes, queued yes/no answers. Afterwards Boxes, LogText and Events show the output and
// Received the bytes sent. Run gives 1 when the job succeeds and 0 when the device stays silent,
// the loader refuses or the user answers no. The fuse and lock cases share one rule: a ticked box
// stands for a zero bit in the lock byte.
class DeviceJobsTest : public JobTest {};

// The fuse test expects its "check:" events in this order, which also follows the lock byte
// upwards from bit 2 (0x04) for BLB01 to bit 5 (0x20) for BLB12.
constexpr int kLockBoxIds[] = {IDC_BLB01, IDC_BLB02, IDC_BLB11, IDC_BLB12};

// The first two bytes are the Boot pair and the last two the Prog pair, so {0, 255, 10, 9} must
// read "Boot:0.255 Prog:10.9".
struct VersionCase {
    std::array<std::uint8_t, 4> Version;
    const char* Text;
};

TEST_F(DeviceJobsTest, LinkTestShowsBothVersionsInDecimal)
{
    for (const VersionCase& c : {VersionCase{{1, 2, 3, 4}, "Boot:1.2 Prog:3.4"},
                                 VersionCase{{0, 255, 10, 9}, "Boot:0.255 Prog:10.9"}}) {
        SCOPED_TRACE(c.Text);
        // Both cases run in the same test on one window, so the output of the first has to go
        // before the exact comparisons of the second.
        window.Boxes.clear();
        window.LogText.clear();
        DeviceMemory().Version = c.Version;

        EXPECT_EQ(Run(LinkTest), 1);

        EXPECT_EQ(window.Boxes, (std::vector<ShownBox>{{c.Text, MB_ICONINFORMATION}}));
        EXPECT_EQ(window.LogText, c.Text + std::string("\r\n"));
    }
}

TEST_F(DeviceJobsTest, TestStartReportsThenClosesTheWindow)
{
    // Without an application the first word is erased and the loader refuses the start, as the
    // empty-application test below shows.
    PutIdleApplication(DeviceMemory());
    EXPECT_EQ(Run(TestStart), 1);

    EXPECT_TRUE(device.Started());
    // Events keeps the order across kinds of output: the window may end only after the box and the
    // log line.
    EXPECT_EQ(window.Events, (std::vector<std::string>{"box:OK", "log:TestStart OK\r\n", "end"}));
    EXPECT_EQ(window.Boxes[0].Flags, MB_ICONINFORMATION);
}

TEST_F(DeviceJobsTest, TestStartOnASilentDeviceKeepsTheWindowOpen)
{
    Faults().Silent = true;

    EXPECT_EQ(Run(TestStart), 0);

    EXPECT_FALSE(window.Ended);
    EXPECT_EQ(window.Boxes, (std::vector<ShownBox>{{"Error RS at StartProgram End", MB_ICONWARNING}}));
    EXPECT_EQ(window.LogText, "Error RS at StartProgram End\r\n");
}

TEST_F(DeviceJobsTest, TestStartOnAnEmptyApplicationSaysSo)
{
    // The erased device: its first word reads 0xFFFF, and the loader stays.
    EXPECT_EQ(Run(TestStart), 0);

    EXPECT_FALSE(device.Started());
    EXPECT_FALSE(window.Ended);
    EXPECT_EQ(window.Boxes, (std::vector<ShownBox>{{"Error End StartProgram Status=-(45)", MB_ICONWARNING}}));
    // The log carries the explanation after the status line, while the box shows the status alone.
    EXPECT_EQ(window.LogText, "Error End StartProgram Status=-(45)\r\nThe loader refused the start: the application "
                              "area is empty (its first word is erased); write the program first\r\n");
}

struct FuseCase {
    const char* Name;
    // The report uses another order: low, high, extended, lock. {0xFF, 0xEF, 0xFD, 0xD8} therefore
    // prints ff, d8, fd, ef.
    std::array<std::uint8_t, 4> Fuses; // low, lock, extended, high
    const char* Report;
    std::set<int> Ticked;
};

class ReadBlbBitsTest : public DeviceJobsTest, public ::testing::WithParamInterface<FuseCase> {};

TEST_P(ReadBlbBitsTest, ReportsTheFusesInThePanelAndTicksTheProgrammedLockBits)
{
    // Ticked opposite to what the device holds, so that every box must be set.
    for (int id : kLockBoxIds)
        window.Checked[id] = GetParam().Ticked.count(id) == 0;
    window.AppendLog("earlier\r\n");
    // Drops what the setup recorded, so that the comparison below covers the job's events only;
    // LogText keeps the earlier line.
    window.Events.clear();
    DeviceMemory().FuseBytes = GetParam().Fuses;

    EXPECT_EQ(Run(ReadBlbBits), 1);

    std::vector<std::string> expected;
    for (int id : kLockBoxIds)
        expected.push_back("check:" + std::to_string(id) + ":" + (GetParam().Ticked.count(id) ? "1" : "0"));
    // The whole event list is compared, so a box set twice, a missing one or a report sent to the
    // log as well would fail.
    expected.push_back("text:1004:" + std::string(GetParam().Report));
    expected.push_back("box:OK");
    expected.push_back("log:ReadBlbBits OK\r\n");
    EXPECT_EQ(window.Events, expected);
    EXPECT_EQ(window.Boxes[0].Flags, MB_ICONINFORMATION);
    // The report was on the panel only; the log goes on without it.
    EXPECT_EQ(window.LogText, "earlier\r\nReadBlbBits OK\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadBlbBitsTest,
    ::testing::Values(
        FuseCase{"Default", {0xFF, 0xEF, 0xFD, 0xD8},
                 "FuseLowBits=ff\r\nFuseHighBits=d8\r\nFuseExtBits=fd\r\nBlbBits=ef\r\n", {IDC_BLB11}},
        FuseCase{"NoLeadingZeros", {0x05, 0xC3, 0x00, 0x1F},
                 "FuseLowBits=5\r\nFuseHighBits=1f\r\nFuseExtBits=0\r\nBlbBits=c3\r\n",
                 {IDC_BLB01, IDC_BLB02, IDC_BLB11, IDC_BLB12}},
        FuseCase{"Unlocked", {0xE2, 0xFF, 0xFF, 0x99},
                 "FuseLowBits=e2\r\nFuseHighBits=99\r\nFuseExtBits=ff\r\nBlbBits=ff\r\n", {}},
        FuseCase{"Blb01", {0, 0xFB, 0, 0}, "FuseLowBits=0\r\nFuseHighBits=0\r\nFuseExtBits=0\r\nBlbBits=fb\r\n",
                 {IDC_BLB01}},
        FuseCase{"Blb02And12", {0, 0xD7, 0, 0},
                 "FuseLowBits=0\r\nFuseHighBits=0\r\nFuseExtBits=0\r\nBlbBits=d7\r\n", {IDC_BLB02, IDC_BLB12}}),
    [](const auto& tested) { return std::string(tested.param.Name); });

TEST_F(DeviceJobsTest, ReadBlbBitsFailureLeavesTheBoxesAsTheyWere)
{
    window.Checked[IDC_BLB01] = true;
    Faults().Silent = true;

    EXPECT_EQ(Run(ReadBlbBits), 0);

    EXPECT_TRUE(window.Checked[IDC_BLB01]);
    // rfind from position 0 can match only at the start of the event, which makes this a prefix
    // test.
    for (const std::string& event : window.Events)
        EXPECT_EQ(event.rfind("check:", 0), std::string::npos) << event;
}

struct LockCase {
    const char* Name;
    std::set<int> Ticked;
    // 0xFF with the bit of each ticked box cleared: BLB01 (0x04) and BLB12 (0x20) give 0xFF - 0x24
    // = 0xDB.
    std::uint8_t Sent;
    bool Taken = true; // false: the loader refuses BLB01 and BLB02 through 'L'
};

class WriteLockBitsTest : public DeviceJobsTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(WriteLockBitsTest, AsksThenSendsTheLockByteOfTheTickedBoxes)
{
    for (int id : GetParam().Ticked)
        window.Checked[id] = true;
    // Index 1 is the lock byte; a refused request must leave it as it was.
    const std::uint8_t before = DeviceMemory().FuseBytes[1];

    EXPECT_EQ(Run(WriteLockBits), GetParam().Taken ? 1 : 0);

    // Holds for the refused cases too: the request goes out in full, and the refusal is the
    // loader's answer to it.
    EXPECT_EQ(Received(), (std::vector<std::uint8_t>{'L', GetParam().Sent}));
    if (GetParam().Taken) {
        // No answer is queued here, and the job goes on past the question as if it had been yes.
        EXPECT_EQ(window.Boxes, (std::vector<ShownBox>{{"Вы точно хотите записать биты блокировок?", MB_YESNO},
                                                       {"OK", MB_ICONINFORMATION}}));
        EXPECT_EQ(window.LogText, "WriteBlbBits OK\r\n");
        return;
    }
    // The classic request has no check: the loader takes no application lock through it.
    const std::string refused = "Error WriteBlbBits End Status=-(45)\nThe loader programs BLB01 and BLB02 (AppLock) "
                                "only through Link 2's framed lock request: the classic 'L' has no check, and noise "
                                "that programmed them would lock the application for good";
    EXPECT_EQ(window.Boxes, (std::vector<ShownBox>{{"Вы точно хотите записать биты блокировок?", MB_YESNO},
                                                   {refused, MB_ICONWARNING}}));
    EXPECT_EQ(window.LogText, refused + "\r\n");
    EXPECT_EQ(DeviceMemory().FuseBytes[1], before);
}

// Every case with BLB01 or BLB02 is refused, even when BLB11 or BLB12 is ticked with it. With no
// box ticked, 0xFF is still sent.
INSTANTIATE_TEST_SUITE_P(Cases, WriteLockBitsTest,
                         ::testing::Values(LockCase{"Blb01And12", {IDC_BLB01, IDC_BLB12}, 0xDB, false},
                                           LockCase{"None", {}, 0xFF},
                                           LockCase{"All", {IDC_BLB01, IDC_BLB02, IDC_BLB11, IDC_BLB12}, 0xC3, false},
                                           LockCase{"Blb02", {IDC_BLB02}, 0xF7, false},
                                           LockCase{"Blb11", {IDC_BLB11}, 0xEF},
                                           LockCase{"Blb11And12", {IDC_BLB11, IDC_BLB12}, 0xCF}),
                         [](const auto& tested) { return std::string(tested.param.Name); });

TEST_F(DeviceJobsTest, WriteLockBitsAnsweredNoSendsNothingAfterItsDrain)
{
    window.Checked[IDC_BLB01] = true;
    window.YesNoAnswers.push_back(IDNO);
    std::int64_t quiet = QuietWait();
    // The byte lands 1000 microseconds into the drain and starts the quiet wait anew, so the
    // question is due at strayAt + quiet, not at quiet after the start.
    const std::int64_t strayAt = clock.NowMicros() + 1000;
    line.Inject(0x33, strayAt);

    EXPECT_EQ(Run(WriteLockBits), 0);

    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(window.BoxTexts(), std::vector<std::string>{"Вы точно хотите записать биты блокировок?"});
    EXPECT_TRUE(window.LogText.empty());
    // The stray byte went in the drain, before the question, without a report.
    EXPECT_EQ(window.BoxTimes[0], strayAt + quiet);
    // A time-out here means that the stray byte is no longer waiting in the port's input.
    EXPECT_NE(port.GetByte() & RX_TIMEOUT, 0);
}

} // namespace
} // namespace tavlik::test
