// Each switchable fault changes the reply as it says, and only while it is on.

#include "SimLine.h"
#include "support/IdleApplication.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace tavlik::test {
namespace {

using namespace emulator;

using Bytes = std::vector<std::uint8_t>;

// Four data bytes, their checksum, then the code and status. The data adds up to 0x3D5, and 0xD5
// plus 0x2B wraps to zero.
const Bytes kFuseReply{0xFF, 0xD8, 0xFF, 0xFF, 0x2B, 'B', '+'};

// The idle application is there so that 'S' is accepted; on erased flash it would answer '-' even
// without a fault.
DeviceMemory FuseExampleMemory()
{
    DeviceMemory m = WithIdleApplication();
    m.FuseBytes = {0xFF, 0xD8, 0xFF, 0xFF};
    return m;
}

struct FaultCase {
    std::string Name;
    std::function<void(DeviceFaults&)> SwitchOn;
    Bytes Request;
    // The reply while the fault is on; the healthy one is not listed but taken from a second
    // device.
    Bytes Reply;
};

// The case by its name in failure messages, as in its test name.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.Name; }

class Fault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Fault, ShapesTheReplyAndGoesAwayWhenSwitchedOff)
{
    const FaultCase& c = GetParam();
    SimLine line(FuseExampleMemory());
    // Comes from a separate device, so that asking for it leaves no trace in the one under test.
    const Bytes healthy = SimLine(FuseExampleMemory()).Exchange(c.Request);

    c.SwitchOn(line.device.Faults());
    EXPECT_EQ(line.Exchange(c.Request), c.Reply);
    // Replaces the whole set through the returned reference, which also clears settings a row made
    // beside its main one.
    line.device.Faults() = DeviceFaults();
    // The device has already had this request once, so a row needs a request that gives the same
    // answer when repeated.
    EXPECT_EQ(line.Exchange(c.Request), healthy);
}

// Dropping every second byte of the fuse reply removes 0xD8, the last 0xFF and 'B'.
// CorruptDataByte counts from 0 and inverts the byte: 0xD8 becomes 0x27, the sum 0x324, and the
// checksum 0xDC. Index 4 is past the four data bytes, so nothing changes. A TruncateReplyAfter of
// 0 is a real setting that cuts off everything, not a way to switch the fault off.
INSTANTIATE_TEST_SUITE_P(
    VirtualDevice, Fault,
    ::testing::Values(
        FaultCase{"Silent", [](DeviceFaults& f) { f.Silent = true; }, {'B'}, {}},
        FaultCase{"TruncateFuseReply", [](DeviceFaults& f) { f.TruncateReplyAfter = 6; }, {'B'},
                  Bytes(kFuseReply.begin(), kFuseReply.begin() + 6)},
        FaultCase{"TruncateToNothing", [](DeviceFaults& f) { f.TruncateReplyAfter = 0; }, {'S'}, {}},
        FaultCase{"TruncateLongerThanReply", [](DeviceFaults& f) { f.TruncateReplyAfter = 10; }, {'B'}, kFuseReply},
        FaultCase{"DropEverySecondByte", [](DeviceFaults& f) { f.DropEveryNthByte = 2; }, {'B'},
                  {0xFF, 0xFF, 0x2B, '+'}},
        FaultCase{"WrongCode", [](DeviceFaults& f) { f.WrongCodeByte = 'X'; }, {'S'}, {'X', '+'}},
        FaultCase{"WrongCodeOnMismatch", [](DeviceFaults& f) { f.WrongCodeByte = 'X'; }, {'C', 1}, {'X', '+'}},
        FaultCase{"WrongStatus", [](DeviceFaults& f) { f.WrongStatusByte = '-'; }, {'L', 0xFF}, {'L', '-'}},
        FaultCase{"BadChecksum", [](DeviceFaults& f) { f.BadChecksum = true; }, {'B'},
                  {0xFF, 0xD8, 0xFF, 0xFF, 0x2C, 'B', '+'}},
        FaultCase{"BadChecksumLeavesVersionAlone", [](DeviceFaults& f) { f.BadChecksum = true; }, {'V'}, {1, 2}},
        FaultCase{"CorruptDataKeepsChecksumRight", [](DeviceFaults& f) { f.CorruptDataByte = 1; }, {'B'},
                  {0xFF, 0x27, 0xFF, 0xFF, 0xDC, 'B', '+'}},
        FaultCase{"CorruptDataBeyondBlock", [](DeviceFaults& f) { f.CorruptDataByte = 4; }, {'B'}, kFuseReply},
        FaultCase{"StrayBytes", [](DeviceFaults& f) { f.StrayBytesAfterReply = 3; }, {'V'}, {1, 2, '~', '~', '~'}},
        FaultCase{"StrayBytesOfChosenValue",
                  [](DeviceFaults& f) {
                      f.StrayBytesAfterReply = 2;
                      // Zero is sent like any other value; the row above shows '~' when none is
                      // chosen.
                      f.StrayByte = 0;
                  },
                  {'S'}, {'S', '+', 0, 0}},
        FaultCase{"CompareMismatch", [](DeviceFaults& f) { f.CompareMismatch = true; }, {'C', 255}, {'E'}}),
    [](const auto& caseInfo) { return caseInfo.param.Name; });

TEST(VirtualDevice, SilentDeviceCarriesNothingOut)
{
    SimLine line;
    line.device.Faults().Silent = true;
    EXPECT_TRUE(line.Exchange(Concat({'W'}, WithChecksum(Sequence(0, 256)))).empty());
    EXPECT_TRUE(line.Exchange({'P', 0}).empty());
    // Byte 1 of the data sent is 0x01, so 0xFF here and in the buffer shows that neither command
    // had any effect.
    EXPECT_EQ(line.device.Memory().Flash[1], 0xFF);
    EXPECT_EQ(line.device.Memory().PageBuffer[1], 0xFF);
}

TEST(VirtualDevice, DroppedBytesAreCountedAcrossReplies)
{
    SimLine line(WithIdleApplication());
    // The count runs on between replies. 'S' and '+' are bytes 1 and 2, so the 1 from 'V' is the
    // third and is lost; the 4 from 'v' is the sixth. A count begun anew for each reply would
    // never reach three here.
    line.device.Faults().DropEveryNthByte = 3;
    EXPECT_EQ(line.Exchange({'S'}), (Bytes{'S', '+'}));
    EXPECT_EQ(line.Exchange({'V'}), (Bytes{2})); // third reply byte overall lost
    EXPECT_EQ(line.Exchange({'v'}), (Bytes{3}));
}

TEST(VirtualDevice, CorruptedPageStillPassesItsChecksum)
{
    SimLine line;
    line.device.Faults().CorruptDataByte = 200;
    const Bytes reply = line.Exchange({'M', 0});
    // 256 data bytes, a checksum, then 'M' and '+'.
    ASSERT_EQ(reply.size(), 259u);
    EXPECT_EQ(reply[200], 0x00);
    unsigned sum = 0;
    // Stops after the checksum at index 256, since the code and status are not part of the sum.
    // One 0x00 among 255 bytes of 0xFF leaves 0x01, which a checksum of 0xFF brings to zero.
    for (int i = 0; i < 257; ++i)
        sum += reply[std::size_t(i)];
    EXPECT_EQ(sum & 0xFF, 0u);
    EXPECT_EQ(line.device.Memory().Flash[200], 0xFF); // only the reply is damaged
}

// The host reads the code byte of 'E' up to four times; each read makes three attempts
// of 100 ms. Returns the read (1 to 4) that got the byte, 0 if none did.
int ReadThatGetsEepromCode(SimLine& line)
{
    line.Send(Concat({'E', 0}, WithChecksum(Sequence(0, 16))));
    // Three attempts of 100 ms are folded into one read of 300 ms.
    line.SetReadTimeoutMillis(300);
    for (int read = 1; read <= 4; ++read) {
        std::uint8_t b = 0;
        std::size_t n = 0;
        line.serial.Read(&b, 1, n);
        // A byte other than 'E' ends the search with -1, so a wrong answer is not mistaken for
        // silence.
        if (n == 1)
            return b == 'E' ? read : -1;
    }
    return 0;
}

TEST(VirtualDevice, SlowEepromAnswersDuringTheFourthRead)
{
    SimLine healthy;
    EXPECT_EQ(ReadThatGetsEepromCode(healthy), 1);

    SimLine slow;
    // To be met by the fourth read, the code must come after three time-outs, about 900 ms, and
    // before the fourth ends at about 1200 ms.
    slow.device.Faults().ExtraEepromDelayMicros = kFourthAttemptEepromDelayMicros;
    EXPECT_EQ(ReadThatGetsEepromCode(slow), 4);
    slow.SetReadTimeoutMillis(100);
    // Only the status is left, so the delay neither lost it nor caused a second reply.
    EXPECT_EQ(slow.ReadAll(), (Bytes{'+'}));
}

TEST(VirtualDevice, EepromDelayOnlyForAcceptedWrites)
{
    SimLine line;
    line.device.Faults().ExtraEepromDelayMicros = kFourthAttemptEepromDelayMicros;
    // The bytes 0 to 15 add up to 0x78, so a checksum of 0 is wrong and the write is refused.
    EXPECT_EQ(line.Exchange(Concat(Concat({'E', 0}, Sequence(0, 16)), {0})), (Bytes{'E', '-'}));
    // Block 0 still reads as erased, so the refused data was not stored.
    EXPECT_EQ(line.Exchange({'O', 0}), Concat(Bytes(16, 0xFF), {0x10, 'O', '+'}));
}

TEST(VirtualDevice, BabbleNeverGoesQuietButRepliesGetThrough)
{
    SimLine line(WithIdleApplication());
    line.device.Faults().Babble = true;
    line.device.NoteTime(line.clock.NowMicros());

    // One second of listening: a byte every character time, none missing.
    line.SetReadTimeoutMillis(1000);
    // Larger than the 800 bytes expected, so that the read ends by its time-out and not because
    // the buffer is full.
    std::uint8_t buffer[2000];
    std::size_t n = 0;
    const std::int64_t start = line.clock.NowMicros();
    line.serial.Read(buffer, sizeof buffer, n);
    EXPECT_EQ(n, std::size_t(1'000'000 / 1250));
    // Bytes that keep arriving must not stretch the read beyond its total time-out.
    EXPECT_LE(line.clock.NowMicros(), start + 1'000'000);

    // A request in the middle of the stream is still answered.
    line.Send({'S'});
    line.SetReadTimeoutMillis(100);
    bool sawReply = false;
    std::uint8_t previous = 0;
    // Fifty bytes at 1250 microseconds each give the reply about 62 ms to appear.
    for (int i = 0; i < 50 && !sawReply; ++i) {
        std::uint8_t b = 0;
        std::size_t got = 0;
        line.serial.Read(&b, 1, got);
        ASSERT_EQ(got, 1u);
        // The two reply bytes must stand next to each other, with no babble between them.
        sawReply = previous == 'S' && b == '+';
        previous = b;
    }
    EXPECT_TRUE(sawReply);
    EXPECT_TRUE(line.device.Started());

    // Switched off, the line goes quiet after the byte already on its way.
    line.device.Faults().Babble = false;
    // The first read may take up the one byte under way; only the second has to find silence.
    EXPECT_LE(line.ReadAll().size(), 1u);
    EXPECT_TRUE(line.ReadAll().empty());
}

TEST(VirtualDevice, BabbleKeepsLineRateWithoutPacing)
{
    SimLine line(DeviceMemory(), false);
    line.device.Faults().Babble = true;
    line.device.NoteTime(line.clock.NowMicros());
    line.SetReadTimeoutMillis(100);
    std::uint8_t buffer[200];
    std::size_t n = 0;
    line.serial.Read(buffer, sizeof buffer, n);
    // 100 ms at 1250 microseconds a byte gives 80, well below the buffer's 200, so the time-out
    // sets the count.
    EXPECT_EQ(n, std::size_t(100'000 / 1250));
}

} // namespace
} // namespace tavlik::test
