// The buffer, flash and EEPROM self tests on a good and on a faulty virtual device.

#include "JobFixture.h"

#include <algorithm>

namespace tavlik::test {
namespace {

using test::PrintTo; // found by the printer of the cases defined here

class SelfTestsTest : public JobTest {};

// One run on a good device: Test is the job and LogLine is the whole text the log must hold
// afterwards, line end included. Name becomes part of the test's name, so gtest needs it to be
// unique and made of letters, digits or underscores.
struct PassCase {
    const char* Name;
    Job Test;
    const char* LogLine;
};

class SelfTestPassTest : public SelfTestsTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(SelfTestPassTest, GoodDevicePassesWithoutTouchingTheDisplay)
{
    EXPECT_EQ(Run(GetParam().Test), 1);

    EXPECT_EQ(window.Boxes, (std::vector<ShownBox>{{"OK", MB_ICONINFORMATION}}));
    EXPECT_EQ(window.LogText, GetParam().LogLine);
    // The list is compared as a whole, so the box must come before the log line and no other
    // recorded window event may stand before, between or after them.
    EXPECT_EQ(window.Events, (std::vector<std::string>{"box:OK", std::string("log:") + GetParam().LogLine}));
}

INSTANTIATE_TEST_SUITE_P(Cases, SelfTestPassTest,
                         ::testing::Values(PassCase{"Buffer", TestWrBuff, "TestWrBuff OK\r\n"},
                                           PassCase{"Flash", TestWrFlash, "TestWrFlash OK\r\n"},
                                           PassCase{"Eeprom", TestWrEep, "TestWrEep OK\r\n"}),
                         [](const auto& tested) { return std::string(tested.param.Name); });

TEST_F(SelfTestsTest, FlashAndEepromTestsLeaveTheirPatternOnTheDevice)
{
    ASSERT_EQ(Run(TestWrFlash), 1);
    ASSERT_EQ(Run(TestWrEep), 1);

    // Both jobs have run by now, so the flash pattern must also have survived the EEPROM job.
    const auto& memory = DeviceMemory();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(memory.Flash[i], i);
    // The cell just past the pattern still reads 0xFF, which shows that the job wrote 256 bytes
    // and did not run on into the next page.
    EXPECT_EQ(memory.Flash[256], 0xFF);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(memory.Eeprom[i], i);
    EXPECT_EQ(memory.Eeprom[16], 0xFF);
}

TEST_F(SelfTestsTest, BufferTestSendsFreshPseudoRandomBytesOnEveryRun)
{
    // The copy has to be taken before the first run: it then yields the same numbers as the
    // generator the jobs draw from, and the test can foretell each byte.
    std::minstd_rand expected = random;
    ASSERT_EQ(Run(TestWrBuff), 1);
    ASSERT_EQ(Run(TestWrBuff), 1);

    // Each run: 'W', 256 data bytes, checksum, then 'R'.
    const auto& received = Received();
    // One run is 1 + 256 + 1 + 1 = 259 bytes, so two runs make 518. The exact size keeps the
    // indexing below inside the vector.
    ASSERT_EQ(received.size(), 2u * 259);
    // The copy is not reset between the runs, so run 1 must carry on with draws 257 to 512. A job
    // that began its sequence again would fail here.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(received[run * 259], 'W');
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(received[run * 259 + 1 + i], std::uint8_t(expected() & 0xFF)) << "run " << run << " byte " << i;
    }
}

TEST_F(SelfTestsTest, BufferTestReportsBytesArrivingAfterItsDrainWithTheTextZero)
{
    std::int64_t quiet = QuietWait();
    // The byte arrives 1000 us later than one quiet wait counted from now, so the drain at the
    // job's start has ended without seeing it.
    line.Inject(0x55, clock.NowMicros() + quiet + 1000);

    EXPECT_EQ(Run(TestWrBuff), 1);

    ASSERT_EQ(window.Boxes.size(), 2u);
    // rfind with position 0 can match nowhere but at the start, which makes this a test for the
    // opening text; what follows the first line is left open.
    EXPECT_EQ(window.Boxes[0].Text.rfind("Прочистка 1 байт. 0\n", 0), 0u) << window.Boxes[0].Text;
    EXPECT_EQ(window.Boxes[1], (ShownBox{"OK", MB_ICONINFORMATION}));
}

struct BadDeviceCase {
    const char* Name;
    Job Test;
    void (*Fault)(emulator::DeviceFaults&);
    const char* Text;
    int QuietWaitsBeforeBox; // after the device's last byte: the command's purge, the job's
    int QuietWaitsAfterLog;
};

class SelfTestFailTest : public SelfTestsTest, public ::testing::WithParamInterface<BadDeviceCase> {};

// The device answers every command; only the data it returns, or its verdict, are wrong.
TEST_P(SelfTestFailTest, WrongDataEndTheTestWithItsTextInItsOrder)
{
    std::int64_t quiet = QuietWait();
    GetParam().Fault(Faults());

    EXPECT_EQ(Run(GetParam().Test), 0);

    EXPECT_EQ(window.Boxes, (std::vector<ShownBox>{{GetParam().Text, MB_ICONWARNING}}));
    EXPECT_EQ(window.LogText, GetParam().Text + std::string("\r\n"));
    EXPECT_EQ(window.Events.back(), "log:" + std::string(GetParam().Text) + "\r\n");
    // Each purge on the quiet line shows as one quiet wait.
    ASSERT_EQ(window.LogTimes.size(), 1u);
    // For FlashCompare the box must come exactly two quiet waits after the device's last byte; for
    // BufferByte it comes at once, and one wait follows the log line instead. A purge added,
    // dropped or moved in a job changes these counts.
    EXPECT_EQ(window.BoxTimes[0] - line.LastDeliveredAt(), GetParam().QuietWaitsBeforeBox * quiet);
    EXPECT_EQ(window.LogTimes[0], window.BoxTimes[0]);
    EXPECT_EQ(endedAt - window.LogTimes[0], GetParam().QuietWaitsAfterLog * quiet);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelfTestFailTest,
    ::testing::Values(
        BadDeviceCase{"BufferByte", TestWrBuff, [](emulator::DeviceFaults& f) { f.CorruptDataByte = 17; },
                      "Error Compare Data", 0, 1},
        BadDeviceCase{"FlashCompare", TestWrFlash, [](emulator::DeviceFaults& f) { f.CompareMismatch = true; },
                      "Compare:Data not matched", 2, 0},
        BadDeviceCase{"FlashByte", TestWrFlash, [](emulator::DeviceFaults& f) { f.CorruptDataByte = 255; },
                      "Not Compare Received Data", 1, 0},
        BadDeviceCase{"EepromByte", TestWrEep, [](emulator::DeviceFaults& f) { f.CorruptDataByte = 0; },
                      "Error CompareData", 0, 0}),
    [](const auto& tested) { return std::string(tested.param.Name); });

TEST_F(SelfTestsTest, FlashTestStopsAtTheDevicesCompareVerdict)
{
    Faults().CompareMismatch = true;

    // The result is not looked at here, since the FlashCompare case above already expects 0.
    Run(TestWrFlash);

    // The last request was the compare of page 0: nothing was read back.
    const auto& received = Received();
    // Without two bytes, end() - 2 below would point before the start of the vector.
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(std::vector<std::uint8_t>(received.end() - 2, received.end()), (std::vector<std::uint8_t>{'C', 0}));
}

} // namespace
} // namespace tavlik::test
