// When reply bytes arrive: processing time after the request's last byte, then one
// character time per byte at the configured line rate.

#include "SimLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tavlik::test {
namespace {

using namespace emulator;

using Bytes = std::vector<std::uint8_t>;

// With the start bit a character has 12 bits, and 12 / 9600 s is exactly 1250 us, so no rounding
// enters the sums at this rate.
constexpr std::int64_t kChar = 1250; // 9600 bits/s, 8 data bits, even parity, 2 stop bits

struct PacingCase {
    std::string Name;
    Bytes Request;
    std::size_t ReplySize;
    // Counted from the end of the request's last character to the start of the first reply
    // character.
    std::int64_t ProcessingMicros;
};

// The case by its name in failure messages, as in its test name.
void PrintTo(const PacingCase& c, std::ostream* out) { *out << c.Name; }

class Pacing : public ::testing::TestWithParam<PacingCase> {};

TEST_P(Pacing, ReplyByteKArrivesAfterProcessingAndKPlusOneCharacters)
{
    const PacingCase& c = GetParam();
    DeviceMemory armed; // as after a good 'W', so that 'P' programs
    armed.BufferArmed = true;
    SimLine line(armed);
    const std::int64_t sentAt = line.clock.NowMicros();
    // Each request byte takes a character time too: the 258 bytes of WriteBuffer occupy the line
    // for 322500 us before processing starts.
    const std::int64_t lastRequestByte = sentAt + std::int64_t(c.Request.size()) * kChar;
    line.Send(c.Request);
    const std::vector<TimedByte> reply = line.ReadTimed();
    ASSERT_EQ(reply.size(), c.ReplySize);
    // For Version, relative to sentAt, the request ends at 1250 us, and the two reply bytes arrive
    // at 1250 + 100 + 1250 = 2600 us and at 3850 us.
    for (std::size_t k = 0; k < reply.size(); ++k)
        EXPECT_EQ(reply[k].At, lastRequestByte + c.ProcessingMicros + std::int64_t(k + 1) * kChar) << "byte " << k;
}

// Page 250 begins at 250 * 256 = fa00 h, inside the boot section, so even an armed buffer gets the
// quick refusal after 100 us and not the 9000 us of programming that page 1 takes.
INSTANTIATE_TEST_SUITE_P(
    VirtualDevice, Pacing,
    ::testing::Values(PacingCase{"Version", {'V'}, 2, 100},
                      PacingCase{"WriteBuffer", Concat({'W'}, WithChecksum(Bytes(256, 0x5A))), 2, 100},
                      PacingCase{"ReadBuffer", {'R'}, 259, 100},
                      PacingCase{"ProgramPage", {'P', 1}, 2, 9000},
                      PacingCase{"RefusedBootPage", {'P', 250}, 2, 100},
                      PacingCase{"WriteEeprom", Concat({'E', 1}, WithChecksum(Sequence(0, 16))), 2, 54400},
                      PacingCase{"ReadFuseBytes", {'B'}, 7, 100}),
    [](const auto& caseInfo) { return caseInfo.param.Name; });

TEST(VirtualDevice, FollowsTheConfiguredLineRate)
{
    SimLine line;
    SerialConfig config;
    config.BaudRate = 115200;
    config.Parity = SerialConfig::NoParity;
    config.StopBits = SerialConfig::OneStopBit;
    ASSERT_TRUE(line.serial.SetConfig(config));
    EXPECT_EQ(line.device.CharacterTime(), 87); // 10 bits, rounded up

    const std::int64_t sentAt = line.clock.NowMicros();
    line.Send({'v'});
    const auto reply = line.ReadTimed();
    ASSERT_EQ(reply.size(), 2u);
    EXPECT_EQ(reply[0].At, sentAt + 87 + 100 + 87);
    // Two characters are 20 bits, 173.6 us, which rounds up to the same 174 us as 2 * 87. A reply
    // this short cannot show where the rounding is done; the next test can.
    EXPECT_EQ(reply[1].At, sentAt + 87 + 100 + 2 * 87);
}

TEST(VirtualDevice, ALongReplyTakesItsBitsOverTheRateNotWholeMicrosPerCharacter)
{
    // The read buffer's 259 characters at 460800 8E2: 6744.8 us of bits, where 27 us
    // per character would make 6993.
    SimLine line;
    SerialConfig config;
    config.BaudRate = 460800;
    config.Parity = SerialConfig::EvenParity;
    config.StopBits = SerialConfig::TwoStopBits;
    ASSERT_TRUE(line.serial.SetConfig(config));
    EXPECT_EQ(line.device.CharacterTime(), 27); // 26.04, rounded up

    const std::int64_t sentAt = line.clock.NowMicros();
    line.Send({'R'});
    const auto reply = line.ReadTimed();
    ASSERT_EQ(reply.size(), 259u);
    // From here each arrival is the number of bits so far divided by the rate and rounded up once.
    // Byte 95 ends after 96 * 12 = 1152 bits, which is 2500 us, while adding up rounded characters
    // would give 2592 us.
    const std::int64_t replyStart = sentAt + 27 + 100;
    EXPECT_EQ(reply[0].At, replyStart + 27);
    EXPECT_EQ(reply[95].At, replyStart + 2500); // 96 characters, exactly 2500 us
    EXPECT_EQ(reply[258].At, replyStart + 6745);
}

TEST(VirtualDevice, WithoutPacingEveryByteArrivesAtProcessingTime)
{
    // Switching pacing off affects the reply only: the two request bytes still need 2 * kChar on
    // the line.
    SimLine line(DeviceMemory(), false);
    const std::int64_t sentAt = line.clock.NowMicros();
    line.Send({'M', 0});
    const auto reply = line.ReadTimed();
    ASSERT_EQ(reply.size(), 259u);
    for (const TimedByte& b : reply)
        EXPECT_EQ(b.At, sentAt + 2 * kChar + 100);
}

TEST(VirtualDevice, RequestDuringAReplyIsAnsweredAfterIt)
{
    SimLine line;
    const std::int64_t sentAt = line.clock.NowMicros();
    line.Send({'R'});
    line.Send({'V'}); // before any of R's 259 bytes has been read
    const auto reply = line.ReadTimed();
    ASSERT_EQ(reply.size(), 261u);
    // The 'V' is complete one character after the 'R', long before this moment, but its processing
    // time starts only when the last byte of the first reply is out.
    const std::int64_t rDone = sentAt + kChar + 100 + 259 * kChar;
    EXPECT_EQ(reply[258].At, rDone);
    EXPECT_EQ(reply[259].Byte, 1);
    EXPECT_EQ(reply[259].At, rDone + 100 + kChar);
    EXPECT_EQ(reply[260].At, rDone + 100 + 2 * kChar);
}

TEST(VirtualDevice, PeekShowsTheSameByteUntilPopped)
{
    VirtualDevice device;
    // No serial line and no clock here: Peek hands out a byte together with its arrival time, even
    // a future one, and leaves it to the caller to compare that with the present.
    device.Receive('V', 0);
    std::uint8_t first = 0, again = 0;
    std::int64_t firstAt = 0, againAt = 0;
    ASSERT_TRUE(device.Peek(first, firstAt));
    ASSERT_TRUE(device.Peek(again, againAt));
    EXPECT_EQ(first, again);
    EXPECT_EQ(firstAt, againAt);
    device.Pop();
    ASSERT_TRUE(device.Peek(again, againAt));
    EXPECT_EQ(again, 2);
    // The rate was never configured, so this also pins the device's default character time to
    // kChar.
    EXPECT_EQ(againAt, firstAt + kChar);
    device.Pop();
    EXPECT_FALSE(device.Peek(again, againAt));
}

} // namespace
} // namespace tavlik::test
