// The two Arduino loaders behind the loader boundary, against the emulated Uno and
// Mega in virtual time: getting in, the part, the pages, and the stock Mega loader's
// own ways that the host must work around.

#include "StkLine.h"
#include "WireBytes.h"
#include "emulator/EmulatedMega.h"
#include "emulator/EmulatedUno.h"
#include "protocol/ArduinoLoader.h"
#include "protocol/WiringLoader.h"

#include <gtest/gtest.h>

namespace tavlik::test {
namespace {

// For calls whose log lines the test does not look at.
const LoaderLog kNoLog = [](const std::string&) {};

// Page callbacks of WritePages: go on after every page, and go on noting each.
bool GoOn(std::size_t) { return true; }
// Keeps a reference to done, so the vector must outlive the write. True tells the loader to go on.
PageDone Noting(std::vector<std::size_t>& done)
{
    return [&done](std::size_t index) {
        done.push_back(index);
        return true;
    };
}

// One emulated board, the line to it and the loader that talks over it, for either kind of board.
template <class Board, class Loader>
struct OnBoard {
    explicit OnBoard(emulator::BoardMemory memory) : board(std::move(memory)) {}

    bool Begin()
    {
        // The log holds the lines of the latest Begin only, so an empty one means that this call
        // had nothing to say. error is not cleared here.
        log.clear();
        return loader.Begin([this](const std::string& line) { log += line; }, error);
    }

    // The order of the members matters, as they are built from top to bottom: the line needs the
    // board, and the loader needs the line's port.
    Board board;
    StkLine wire{board};
    std::vector<std::string> reports;
    Loader loader{wire.Port(), [this](const std::string& report) { reports.push_back(report); }, StkLoaderSettings{}};
    std::string log;
    std::string error;
};

using Uno = OnBoard<emulator::EmulatedUno, ArduinoLoader>;
using Mega = OnBoard<emulator::EmulatedMega, WiringLoader>;

TEST(ArduinoLoader, ResetsTheBoardLearnsItsPartAndKeepsTheSessionWhileItListens)
{
    Uno uno{emulator::UnoAsShipped()};
    ASSERT_TRUE(uno.Begin()) << uno.error;
    EXPECT_EQ(uno.log, "Loader: arduino (optiboot 4.4) on an ATmega328P\r\n");
    const Part& part = uno.loader.Target();
    EXPECT_STREQ(part.Name, "ATmega328P");
    EXPECT_EQ(part.BootStart, 0x7E00) << "optiboot's 512 bytes are not the application's";
    // 0x7E00 is 32256, and 32256 / 128 bytes a page gives 252, so pages 0 to 251 belong to the
    // application.
    EXPECT_EQ(part.ApplicationPages(), 252);
    uno.loader.End(kNoLog);

    // A job that follows at once finds the loader still listening: no reset.
    const std::size_t changes = uno.wire.line.seen.WriteSizes.size();
    ASSERT_TRUE(uno.Begin()) << uno.error;
    // The loader line is logged when a session is newly set up, so silence means the old one was
    // taken up again.
    EXPECT_EQ(uno.log, "");
    EXPECT_EQ(uno.wire.line.seen.WriteSizes.size(), changes);
    uno.loader.End(kNoLog);

    // One that comes after the loader's watchdog has started the application resets it.
    uno.wire.line.clock.Advance(1'500'000);
    ASSERT_TRUE(uno.Begin()) << uno.error;
    EXPECT_NE(uno.log, "");
}

TEST(ArduinoLoader, WritesAndReadsPagesAndTheVersionAtTheEndOfTheApplication)
{
    Uno uno{emulator::UnoAsShipped()};
    ASSERT_TRUE(uno.Begin()) << uno.error;
    std::vector<std::uint8_t> image(0x8000, 0xFF);
    // i * 13 alone repeats every 256 bytes, which would make pages 0 and 2 equal. The high part of
    // the address sets them apart: page 2 starts with 1, page 0 with 0, so a page put in the wrong
    // place shows.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = std::uint8_t(i * 13 + (i >> 8));
    // 251 is the last page before the loader. It covers 0x7D80 to 0x7DFF and so holds the two
    // bytes that ReadVersion is checked against below.
    const std::vector<int> pages = {0, 1, 2, 100, 251};
    std::vector<std::size_t> done;
    ASSERT_TRUE(uno.loader.WritePages(pages, image, Noting(done), uno.error))
        << uno.error;
    // The callback gets the position in the list, not the page number: page 251 is reported as 4.
    EXPECT_EQ(done, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    for (const int page : pages) {
        Bytes back(128, 0);
        ASSERT_TRUE(uno.loader.ReadPage(page, back, uno.error)) << uno.error;
        EXPECT_EQ(back, Bytes(image.begin() + page * 128, image.begin() + page * 128 + 128)) << "page " << page;
    }
    // The loader's own last page reads back, its section as it was.
    Bytes last(128, 0);
    ASSERT_TRUE(uno.loader.ReadPage(255, last, uno.error)) << uno.error;
    EXPECT_EQ(last, Bytes(uno.board.Memory().Flash.begin() + 0x7F80, uno.board.Memory().Flash.end()));
    std::array<std::uint8_t, 4> version{};
    ASSERT_TRUE(uno.loader.ReadVersion(version, uno.error)) << uno.error;
    // First the loader's own 4.4, then the last two bytes of the application, which must be those
    // just written with page 251.
    EXPECT_EQ(version, (std::array<std::uint8_t, 4>{4, 4, image[0x7DFE], image[0x7DFF]}));
}

TEST(ArduinoLoader, ASilentBoardIsNamedWithItsPortAndRate)
{
    Uno uno{emulator::UnoAsShipped()};
    // The line now runs at another rate than the board's, so the board is there but cannot be
    // understood. The message must name the rate in use, not the loader's usual one.
    uno.wire.line.SetLine(57600, 2, 0);
    EXPECT_FALSE(uno.Begin());
    EXPECT_EQ(uno.error, "No answer from the arduino (optiboot, STK500v1) loader on COM1 at 57600 baud: check the "
                         "board (connected, reset into its loader) and the rate");
}

TEST(ArduinoLoader, AStartEndsTheSession)
{
    Uno uno{emulator::UnoAsShipped()};
    ASSERT_TRUE(uno.Begin()) << uno.error;
    // After the start the board runs its application, so the End that follows has no loader to
    // talk to, and the next Begin must not count on the old session.
    ASSERT_TRUE(uno.loader.StartProgram(uno.error)) << uno.error;
    uno.loader.End(kNoLog);
    uno.wire.line.clock.Advance(30'000);
    EXPECT_FALSE(uno.board.InLoader(uno.wire.Now()));
    ASSERT_TRUE(uno.Begin()) << uno.error << ": the next job resets the board again";
}

// A Mega whose flash holds an old program on its first pages.
emulator::BoardMemory MegaWithOldProgram()
{
    emulator::BoardMemory memory = emulator::MegaAsShipped();
    // Eight pages of 256 bytes, filled with a value other than the 0xFF of erased flash, so that a
    // page erased and not put back is noticed.
    std::fill_n(memory.Flash.begin(), 8 * 256, 0x3C);
    return memory;
}

TEST(WiringLoader, LearnsTheMegaAndLeavesItsEraseCountAlone)
{
    Mega mega{emulator::MegaAsShipped()};
    ASSERT_TRUE(mega.Begin()) << mega.error;
    EXPECT_EQ(mega.log, "Loader: wiring (STK500v2 2.10) on an ATmega2560\r\n");
    EXPECT_STREQ(mega.loader.Target().Name, "ATmega2560");
    // Of the 0x40000 bytes of flash, the top 0x4000 stay out of the application's reach, which is
    // 64 pages of 256.
    EXPECT_EQ(mega.loader.Target().BootStart, 0x3C000) << "the stock loader erases nothing above";
}

TEST(WiringLoader, PagesBelowTheFirstOneWrittenKeepWhatTheyHeld)
{
    Mega mega{MegaWithOldProgram()};
    ASSERT_TRUE(mega.Begin()) << mega.error;
    std::vector<std::uint8_t> image(0x40000, 0xFF);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = std::uint8_t(i * 7 + 1);
    // The loader's count erases page 0 for the first write: pages 0 to 2 are read and
    // written again before page 3, and page 4 before page 5.
    const std::vector<int> pages = {3, 5};
    ASSERT_TRUE(mega.loader.WritePages(pages, image, GoOn, mega.error)) << mega.error;
    // A reference to the board's own memory, so the checks after the second write see the new
    // contents too.
    const auto& flash = mega.board.Memory().Flash;
    EXPECT_EQ(Bytes(flash.begin(), flash.begin() + 3 * 256), Bytes(3 * 256, 0x3C));
    EXPECT_EQ(Bytes(flash.begin() + 3 * 256, flash.begin() + 4 * 256),
              Bytes(image.begin() + 3 * 256, image.begin() + 4 * 256));
    EXPECT_EQ(Bytes(flash.begin() + 4 * 256, flash.begin() + 5 * 256), Bytes(256, 0x3C));
    EXPECT_EQ(Bytes(flash.begin() + 5 * 256, flash.begin() + 6 * 256),
              Bytes(image.begin() + 5 * 256, image.begin() + 6 * 256));
    EXPECT_EQ(flash[6 * 256], 0x3C) << "pages after the last one written are not touched";

    // A second write in the same session starts the count again first.
    ASSERT_TRUE(mega.loader.WritePage(1, {image.data() + 256, 256}, mega.error)) << mega.error;
    EXPECT_EQ(Bytes(flash.begin() + 256, flash.begin() + 512), Bytes(image.begin() + 256, image.begin() + 512));
    // Page 1 is not the first page, so page 0 is again erased by the count and must be put back
    // before it.
    EXPECT_EQ(flash[0], 0x3C);
}

TEST(WiringLoader, EepromBlocksAndFusesComeFromWhereTheyWereAskedFor)
{
    Mega mega{emulator::MegaAsShipped()};
    ASSERT_TRUE(mega.Begin()) << mega.error;
    const Bytes first = Pattern(256, 1, 3);
    const Bytes second = Pattern(256, 0x80, 5);
    // The upper block is written first on purpose. If the address lost its high byte, 256 would
    // become 0 and the second write would land on the first.
    ASSERT_TRUE(mega.loader.WriteEeprom(256, second, mega.error)) << mega.error;
    ASSERT_TRUE(mega.loader.WriteEeprom(0, first, mega.error)) << mega.error;
    Bytes back(256, 0);
    ASSERT_TRUE(mega.loader.ReadEeprom(256, back, mega.error)) << mega.error;
    EXPECT_EQ(back, second);
    ASSERT_TRUE(mega.loader.ReadEeprom(0, back, mega.error)) << mega.error;
    EXPECT_EQ(back, first);
    // Reading 256 again after 0 shows that the address is set anew for a block and does not carry
    // over from the read before.
    ASSERT_TRUE(mega.loader.ReadEeprom(256, back, mega.error)) << mega.error;
    EXPECT_EQ(back, second);

    std::array<std::uint8_t, 4> fuses{};
    ASSERT_TRUE(mega.loader.ReadFuseBytes(fuses, mega.error)) << mega.error;
    EXPECT_EQ(fuses, (std::array<std::uint8_t, 4>{0xFF, 0xCF, 0xFD, 0xD8})) << "low, lock, extended, high";
    // Programming a lock bit clears it, and a write cannot set it again, so the result is the old
    // value AND the new: 0xCF & 0xEF is 0xCF.
    ASSERT_TRUE(mega.loader.WriteLockBits(0xEF, mega.error)) << mega.error;
    EXPECT_EQ(mega.board.Memory().Lock, 0xCF) << "BLB11 was programmed already";
}

} // namespace
} // namespace tavlik::test
