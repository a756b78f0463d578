// Every command's reply bytes on the wire and what it does to the device's memories.

#include "SimLine.h"
#include "support/IdleApplication.h"
#include "emulator/BootloaderCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace tavlik::test {
namespace {

using namespace emulator;

using Bytes = std::vector<std::uint8_t>;

// The round brackets matter: in braces the two values would be taken as a list of elements, not as
// a count and a fill.
Bytes Repeat(std::uint8_t value, std::size_t count) { return Bytes(count, value); }

// Distinct contents everywhere, so that a command touching the wrong place shows.
DeviceMemory StartingMemory()
{
    DeviceMemory m;
    // The factor 7 is odd, so the 256 bytes within a page all differ: they begin 3, 10, 17 and
    // wrap at 256.
    for (int i = 0; i < kDeviceFlashSize; ++i)
        m.Flash[std::size_t(i)] = std::uint8_t(i * 7 + 3);
    // Overwrites the pattern, so it must follow the fill above. The erased page serves the 'M' 3
    // case and the compare test.
    for (int i = 0; i < 256; ++i)
        m.Flash[3 * 256 + std::size_t(i)] = 0xFF; // page 3 erased
    for (int i = 0; i < kDeviceEepromSize; ++i)
        m.Eeprom[std::size_t(i)] = std::uint8_t(i * 5 + 1);
    // Also laid over the pattern just written, so this loop cannot move above it.
    for (int i = 0; i < 16; ++i) {
        m.Eeprom[16 + std::size_t(i)] = std::uint8_t(i); // block 1: 0x00..0x0F
        m.Eeprom[7 * 16 + std::size_t(i)] = 0xFF;         // block 7 erased
    }
    // The bytes 0 to 255 add up to 32640, or 0x7F80, which is why the 'R' case expects the
    // checksum 0x80.
    for (int i = 0; i < 256; ++i)
        m.PageBuffer[std::size_t(i)] = std::uint8_t(i);
    // The 'P' cases depend on this: without an armed buffer even an application page is answered
    // with '-'.
    m.BufferArmed = true; // as after a good 'W'
    // The second byte holds the lock bits, the one that the 'L' cases change.
    m.FuseBytes = {0xFF, 0xD8, 0xFF, 0xFF};
    // 'V' answers with the first pair and 'v' with the second.
    m.Version = {0x11, 0x22, 0x33, 0x44};
    return m;
}

// The large arrays are compared inside EXPECT_TRUE so that a failure prints one short line and not
// their whole contents; the small fields use EXPECT_EQ to show their values.
void ExpectSameMemory(const DeviceMemory& actual, const DeviceMemory& expected)
{
    EXPECT_TRUE(actual.Flash == expected.Flash) << "flash differs";
    EXPECT_TRUE(actual.Eeprom == expected.Eeprom) << "EEPROM differs";
    EXPECT_TRUE(actual.PageBuffer == expected.PageBuffer) << "page buffer differs";
    EXPECT_EQ(actual.BufferArmed, expected.BufferArmed);
    EXPECT_EQ(actual.FuseBytes, expected.FuseBytes);
    EXPECT_EQ(actual.Version, expected.Version);
}

struct CommandCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    std::string Name;
    Bytes Request;
    Bytes Reply;
    // What the command does to the starting memory (nothing when empty).
    std::function<void(DeviceMemory&)> Effect;
    // Stands for exactly one notification. Loading or disarming the page buffer has an Effect but
    // does not count.
    bool ChangesMemory = false; // flash, EEPROM or lock, reported to OnMemoryChanged
};

// The case by its name in failure messages, as in its test name.
void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.Name; }

// The target may be longer than the data, and the rest of it is left alone; a shorter one would be
// overrun.
void CopyTo(std::span<std::uint8_t> target, const Bytes& data) { std::copy(data.begin(), data.end(), target.begin()); }

std::vector<CommandCase> Cases()
{
    // StartingMemory gives the same contents each time, so replies cut from this copy match the
    // device in the test.
    const DeviceMemory start = StartingMemory();
    const Bytes page5(start.Flash.begin() + 5 * 256, start.Flash.begin() + 6 * 256);
    const Bytes block9(start.Eeprom.begin() + 9 * 16, start.Eeprom.begin() + 10 * 16);
    // A refused 'P' spends the buffer too, so another good 'W' is needed before the next page.
    const auto disarmed = [](DeviceMemory& m) { m.BufferArmed = false; };
    // The page is captured by value because the Effect runs long after this lambda has returned.
    // Programming leaves the buffer's bytes as they were and only disarms it.
    const auto programmed = [](int page) {
        return [page](DeviceMemory& m) {
            std::copy(m.PageBuffer.begin(), m.PageBuffer.end(), m.Flash.begin() + page * 256);
            m.BufferArmed = false;
        };
    };
    // Lock bits can only be cleared: 0xD8 and 0xCF give 0xC8, while 0xFF leaves 0xD8 as it is.
    // EEPROM block 137 would begin at byte 2192, past the 2048 available, and must not wrap round
    // to block 9. A refused read still sends sixteen 0xFF bytes and their checksum before 'O' and
    // '-'.
    return {
        {"BootVersion", {'V'}, {0x11, 0x22}, {}},
        {"ProgramVersion", {'v'}, {0x33, 0x44}, {}},
        {"WriteBufferAllFF", Concat({'W'}, WithChecksum(Repeat(0xFF, 256))), {'W', '+'},
         [](DeviceMemory& m) { m.PageBuffer.fill(0xFF); }},
        {"WriteBufferBadChecksum", Concat(Concat({'W'}, Repeat(0xFF, 256)), {0x01}), {'W', '-'},
         [](DeviceMemory& m) { m.BufferArmed = false; }},
        {"ReadBuffer", {'R'}, Concat(Sequence(0, 256), {0x80, 'R', '+'}), {}},
        {"ProgramPage", {'P', 5}, {'P', '+'}, programmed(5), true},
        {"ProgramLastApplicationPage", {'P', 247}, {'P', '+'}, programmed(247), true},
        {"ProgramFirstBootPageRefused", {'P', 248}, {'P', '-'}, disarmed},
        {"ProgramLastBootPageRefused", {'P', 255}, {'P', '-'}, disarmed},
        // One good 'W', one 'P': the second finds the buffer spent.
        {"ProgramPageTwiceRefusedTheSecondTime", {'P', 5, 'P', 6}, {'P', '+', 'P', '-'}, programmed(5), true},
        {"ReadErasedPage", {'M', 3}, Concat(Repeat(0xFF, 256), {0x00, 'M', '+'}), {}},
        {"ReadPage", {'M', 5}, Concat(WithChecksum(page5), {'M', '+'}), {}},
        {"CompareDiffers", {'C', 5}, {'E'}, {}},
        {"WriteEepromBlock", Concat({'E', 9}, WithChecksum(Sequence(0, 16))), {'E', '+'},
         [](DeviceMemory& m) { CopyTo(std::span(m.Eeprom).subspan(9 * 16), Sequence(0, 16)); }, true},
        {"WriteEepromChecksumExample", Concat(Concat({'E', 9}, Sequence(0, 16)), {0x88}), {'E', '+'},
         [](DeviceMemory& m) { CopyTo(std::span(m.Eeprom).subspan(9 * 16), Sequence(0, 16)); }, true},
        {"WriteEepromBadChecksum", Concat(Concat({'E', 9}, Sequence(0, 16)), {0x89}), {'E', '-'}, {}},
        {"WriteEepromBlockBeyond2KRefused", Concat({'E', 128 + 9}, WithChecksum(Repeat(0xA5, 16))), {'E', '-'}, {}},
        {"ReadEepromErasedBlock", {'O', 7}, Concat(Repeat(0xFF, 16), {0x10, 'O', '+'}), {}},
        {"ReadEepromBlock", {'O', 9}, Concat(WithChecksum(block9), {'O', '+'}), {}},
        {"ReadEepromBlockBeyond2KRefused", {'O', 129}, Concat(Repeat(0xFF, 16), {0x10, 'O', '-'}), {}},
        {"ReadFuseBytes", {'B'}, {0xFF, 0xD8, 0xFF, 0xFF, 0x2B, 'B', '+'}, {}},
        {"WriteLockBits", {'L', 0xCF}, {'L', '+'}, [](DeviceMemory& m) { m.FuseBytes[1] = 0xC8; }, true},
        {"LockBitsCannotBeErased", {'L', 0xFF}, {'L', '+'}, {}},
        {"Start", {'S'}, {'S', '+'}, {}},
        {"UnknownBytesIgnored", {'x', 0x00, 'Z', 0xFF, '+', 'V'}, {0x11, 0x22}, {}},
    };
}

class Command : public ::testing::TestWithParam<CommandCase> {};

TEST_P(Command, AnswersExactlyAndChangesOnlyWhatItShould)
{
    const CommandCase& c = GetParam();
    SimLine line(StartingMemory());
    int changes = 0;
    line.device.OnMemoryChanged([&] { ++changes; });

    EXPECT_EQ(line.Exchange(c.Request), c.Reply);

    // Built afresh and changed only by the Effect, so any other change on the device shows as a
    // difference.
    DeviceMemory expected = StartingMemory();
    if (c.Effect)
        c.Effect(expected);
    ExpectSameMemory(line.device.Memory(), expected);
    // An exact count: the row with two 'P' commands still expects one, as the refused second must
    // not report a change.
    EXPECT_EQ(changes, c.ChangesMemory ? 1 : 0);
    EXPECT_EQ(line.device.Received(), c.Request);
}

INSTANTIATE_TEST_SUITE_P(VirtualDevice, Command, ::testing::ValuesIn(Cases()),
                         [](const auto& caseInfo) { return caseInfo.param.Name; });

TEST(VirtualDevice, CompareMatchesAfterProgrammingThePage)
{
    SimLine line(StartingMemory());
    // A mismatch is a single 'E' with no status byte after it. The buffer starts as 0 to 255, so
    // it differs from the erased page 3.
    EXPECT_EQ(line.Exchange({'C', 3}), Bytes{'E'});
    // No 'P' follows: filling the buffer with 0xFF is enough to make it equal to page 3.
    EXPECT_EQ(line.Exchange(Concat({'W'}, WithChecksum(Repeat(0xFF, 256)))), (Bytes{'W', '+'}));
    EXPECT_EQ(line.Exchange({'C', 3}), (Bytes{'C', '+'}));
    EXPECT_EQ(line.Exchange({'C', 4}), Bytes{'E'});
}

TEST(VirtualDevice, StartsAnApplicationAndKeepsAnswering)
{
    // With no application in flash 'S' is refused, and the device must not count as started.
    SimLine erased;
    EXPECT_EQ(erased.Exchange({'S'}), (Bytes{'S', '-'}));
    EXPECT_FALSE(erased.device.Started());

    SimLine line(WithIdleApplication());
    EXPECT_FALSE(line.device.Started());
    EXPECT_EQ(line.Exchange({'S'}), (Bytes{'S', '+'}));
    EXPECT_TRUE(line.device.Started());
    EXPECT_EQ(line.Exchange({'V'}), (Bytes{1, 2}));
}

TEST(VirtualDevice, WholeProgramRoundTripsThroughBufferAndPages)
{
    SimLine line(DeviceMemory(), false);
    for (int page = 0; page < kFirstBootPage; ++page) {
        // Each page starts one higher than the page before, so a page stored in the wrong place
        // reads back differently.
        const Bytes data = Sequence(page, 256);
        ASSERT_EQ(line.Exchange(Concat({'W'}, WithChecksum(data))), (Bytes{'W', '+'}));
        ASSERT_EQ(line.Exchange({'P', std::uint8_t(page)}), (Bytes{'P', '+'}));
    }
    // Reading begins only after the last page is written, so a write that damaged an earlier page
    // is caught.
    for (int page = 0; page < kFirstBootPage; ++page)
        ASSERT_EQ(line.Exchange({'M', std::uint8_t(page)}), Concat(WithChecksum(Sequence(page, 256)), {'M', '+'}));
}

TEST(BlockChecksum, MakesTheSumZero)
{
    struct Example {
        Bytes Data;
        std::uint8_t Checksum;
    };
    // The checksum is what brings the sum to a multiple of 256: 0x10 and 0x20 make 0x30, and 0x100
    // less 0x30 is 0xD0. Sixteen 0xFF bytes make 0xFF0, which needs 0x10.
    const Example examples[] = {
        {{0x10, 0x20}, 0xD0},
        {Sequence(0, 256), 0x80},
        {Repeat(0xFF, 256), 0x00},
        {Repeat(0xFF, 16), 0x10},
        {Sequence(0, 16), 0x88},
        {{0xFF, 0xD8, 0xFF, 0xFF}, 0x2B},
    };
    for (const Example& e : examples)
        EXPECT_EQ(BlockChecksum(e.Data), e.Checksum);
}

} // namespace
} // namespace tavlik::test
