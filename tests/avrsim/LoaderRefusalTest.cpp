// Requests that no job sends, crafted on a raw line: the loader must refuse each with
// '-' after its code byte and change nothing.

#include "AvrRigFixture.h"
#include "cli/HexFile.h"

namespace tavlik::test {
namespace {

const Bytes kErasedPage(256, 0xFF);

TEST_F(LoaderOnRig, PageWriteOnTheBootSectionIsRefused)
{
    StartRig();
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    for (const std::uint8_t page : {248, 251, 255}) {
        const Bytes before = BlockOf(line.ReadPage(page), 256, 'M');
        ASSERT_EQ(line.WriteBuffer(Bytes(256, 0x00)), (Bytes{'W', '+'}));
        EXPECT_EQ(line.Exchange({'P', page}, 2), (Bytes{'P', '-'})) << "page " << int(page);
        EXPECT_EQ(BlockOf(line.ReadPage(page), 256, 'M'), before) << "page " << int(page);
    }
    // The last page below the boot section is the application's.
    ASSERT_EQ(line.WriteBuffer(Bytes(256, 0x00)), (Bytes{'W', '+'}));
    EXPECT_EQ(line.Exchange({'P', 247}, 2), (Bytes{'P', '+'}));
    EXPECT_EQ(BlockOf(line.ReadPage(247), 256, 'M'), Bytes(256, 0x00));
}

TEST_F(LoaderOnRig, OnlyTheWriteBufferJustAcceptedIsProgrammedAndOnlyOnce)
{
    StartRig();
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    // After the reset the buffer holds nothing to program: two bytes of noise, 'P' and
    // a page number, must not erase a page.
    EXPECT_EQ(line.Exchange({'P', 0}, 2), (Bytes{'P', '-'}));
    EXPECT_EQ(BlockOf(line.ReadPage(0), 256, 'M'), kErasedPage);

    const Bytes good = VariedBytes(256, 2);
    ASSERT_EQ(line.WriteBuffer(good), (Bytes{'W', '+'}));
    ASSERT_EQ(line.Exchange({'P', 4}, 2), (Bytes{'P', '+'}));
    EXPECT_EQ(BlockOf(line.ReadPage(4), 256, 'M'), good);
    // Once programmed, the buffer is spent: the same page again, or another, is refused.
    EXPECT_EQ(line.Exchange({'P', 4}, 2), (Bytes{'P', '-'}));
    EXPECT_EQ(line.Exchange({'P', 5}, 2), (Bytes{'P', '-'}));
    EXPECT_EQ(BlockOf(line.ReadPage(5), 256, 'M'), kErasedPage);
    // Reading and comparing the buffer still work on what it holds.
    EXPECT_EQ(BlockOf(line.Exchange({'R'}, 259), 256, 'R'), good);
    EXPECT_EQ(line.Exchange({'C', 4}, 2), (Bytes{'C', '+'}));
    // A page that differs from the buffer: 'E' alone.
    EXPECT_EQ(line.Exchange({'C', 5}, 2, 500ms), (Bytes{'E'}));
}

TEST_F(LoaderOnRig, ABufferWithABadChecksumIsRefusedAndNothingIsProgrammedAfterIt)
{
    StartRig();
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    const Bytes good = VariedBytes(256, 2);
    ASSERT_EQ(line.WriteBuffer(good), (Bytes{'W', '+'}));
    EXPECT_EQ(line.WriteBuffer(VariedBytes(256, 3), 1), (Bytes{'W', '-'}));
    // The refused block never reached the page buffer, and it disarmed the good one.
    EXPECT_EQ(BlockOf(line.Exchange({'R'}, 259), 256, 'R'), good);
    EXPECT_EQ(line.Exchange({'P', 4}, 2), (Bytes{'P', '-'}));
    EXPECT_EQ(BlockOf(line.ReadPage(4), 256, 'M'), kErasedPage);
}

TEST_F(LoaderOnRig, EepromBlocksWithABadChecksumOrPastTheEepromAreRefused)
{
    StartRig();
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    const Bytes data = VariedBytes(16, 4);
    const Bytes erased(16, 0xFF);
    EXPECT_EQ(line.WriteEeprom(3, data, 1), (Bytes{'E', '-'}));
    EXPECT_EQ(BlockOf(line.Exchange({'O', 3}, 19), 16, 'O'), erased);
    // Block 128 would be address 0x800: past the 2 KB, and not block 0 again.
    EXPECT_EQ(line.WriteEeprom(128, data), (Bytes{'E', '-'}));
    EXPECT_EQ(BlockOf(line.Exchange({'O', 0}, 19), 16, 'O'), erased);
    Bytes past = erased;
    past.push_back(Checksum(erased));
    past.push_back('O');
    past.push_back('-');
    EXPECT_EQ(line.Exchange({'O', 200}, 19), past);

    EXPECT_EQ(line.WriteEeprom(127, data), (Bytes{'E', '+'}));
    EXPECT_EQ(BlockOf(line.Exchange({'O', 127}, 19), 16, 'O'), data);
}

TEST_F(LoaderOnRig, AStalledRequestIsDroppedAndTheNextOneAnswered)
{
    StartRig();
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    // Half a buffer, then silence: no answer, and no byte of the next request taken as data.
    EXPECT_EQ(line.Exchange(Bytes(1, 'W'), 2, 100ms), Bytes{});
    // Zeros: no command letter among them, should the wait run out early. The loader
    // drops the request after 250 ms of its own time.
    EXPECT_EQ(line.Exchange(Bytes(128, 0x00), 2, 100ms), Bytes{});
    ASSERT_TRUE(Control().Quiet(300));
    EXPECT_EQ(line.Exchange({'V'}, 2), (Bytes{1, 1}));
}

TEST_F(LoaderOnRig, StartIsRefusedForAnErasedApplication)
{
    StartRig();
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    EXPECT_EQ(line.Exchange({'S'}, 2), (Bytes{'S', '-'}));
    EXPECT_EQ(line.Exchange({'V'}, 2), (Bytes{1, 1}));
}

} // namespace
} // namespace tavlik::test
