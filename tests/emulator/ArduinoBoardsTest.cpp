// The emulated Arduino boards behave as their loaders' sources say, where a host could
// go wrong: what the receiver holds while the loader is busy, when the loader gives up,
// and the stock Mega loader's own ways with erasing and EEPROM addresses.

#include "emulator/EmulatedMega.h"
#include "emulator/EmulatedUno.h"
#include "line/Clock.h"
#include "line/MemorySerialDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tavlik::test {
namespace {

using namespace emulator;
using Bytes = std::vector<std::uint8_t>;

// A raw 115200 8N1 line to a board, in virtual time.
class BoardLine {
public:
    explicit BoardLine(LinkPeer& board) : serial(board, clock)
    {
        SerialConfig config;
        config.BaudRate = 115200;
        serial.SetConfig(config);
        SerialTimeouts timeouts;
        timeouts.ReadTotalTimeoutConstant = 500;
        serial.SetTimeouts(timeouts);
    }
    void Reset()
    {
        serial.SetModemLines(kModemDtr, true);
        serial.SetModemLines(kModemDtr, false);
    }
    void Wait(std::int64_t micros) { clock.Advance(micros); }
    // Sends bytes, then reads until the line has been quiet for 500 ms.
    Bytes Exchange(const Bytes& request)
    {
        std::size_t sent = 0;
        serial.Write(request.data(), request.size(), sent);
        Bytes got;
        for (;;) {
            std::uint8_t b = 0;
            std::size_t n = 0;
            serial.Read(&b, 1, n);
            if (n == 0)
                return got;
            got.push_back(b);
        }
    }

    ManualClock clock{1'000'000};
    MemorySerialDevice serial;
};

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kSync = {0x30, 0x20};
const Bytes kSynced = {0x14, 0x10};

Bytes ProgramPage(std::uint16_t byteAddress, std::uint8_t fill)
{
    Bytes request = {0x55, std::uint8_t(byteAddress / 2), std::uint8_t(byteAddress / 2 >> 8), 0x20,
                     0x64, 0x00, 0x80, 'F'};
    request.insert(request.end(), 128, fill);
    request.push_back(0x20);
    return request;
}

TEST(EmulatedUno, ListensOnlyAfterAnExternalResetAndUntilAQuietSecond)
{
    EmulatedUno board;
    BoardLine line{board};
    EXPECT_TRUE(line.Exchange(kSync).empty()) << "after power-on the application runs";
    line.Reset();
    line.Wait(kUnoStartupMicros);
    // Held by the receiver while the LED flashes, answered after.
    EXPECT_EQ(line.Exchange(kSync), kSynced);
    line.Wait(kUnoWatchdogMicros - 600'000); // with the 500 ms of the quiet read
    EXPECT_EQ(line.Exchange(kSync), kSynced);
    line.Wait(kUnoWatchdogMicros);
    EXPECT_TRUE(line.Exchange(kSync).empty());
    EXPECT_FALSE(board.InLoader(line.clock.NowMicros()));
}

TEST(EmulatedUno, ARequestThatDoesNotEndInEndOfRequestSendsTheLoaderAway)
{
    EmulatedUno board;
    BoardLine line{board};
    line.Reset();
    line.Wait(kUnoStartupMicros + kUnoLedFlashMicros);
    EXPECT_TRUE(line.Exchange({0x30, 0x30}).empty());
    line.Wait(20'000);
    EXPECT_FALSE(board.InLoader(line.clock.NowMicros()));
}

TEST(EmulatedUno, BytesSentWhileItProgramsAreLostBeyondThree)
{
    EmulatedUno board;
    BoardLine line{board};
    line.Reset();
    line.Wait(kUnoStartupMicros + kUnoLedFlashMicros);
    // One page, then a sync right behind it: held while the page is written.
    EXPECT_EQ(line.Exchange(ProgramPage(0x0100, 0x11) + kSync), (Bytes{0x14, 0x10, 0x14, 0x10, 0x14, 0x10}));
    EXPECT_EQ(board.Memory().Flash[0x0100], 0x11);
    // Two pages in one write: the second's address request and page header fall into
    // the write of the first, and the loader loses its place.
    line.Exchange(ProgramPage(0x0200, 0x22) + ProgramPage(0x0280, 0x33));
    EXPECT_NE(board.Memory().Flash[0x0280], 0x33);
}

TEST(EmulatedUno, NeverWritesItsOwnSectionAndProgramsFlashForAnEepromPage)
{
    EmulatedUno board;
    BoardLine line{board};
    line.Reset();
    line.Wait(kUnoStartupMicros + kUnoLedFlashMicros);
    const std::uint8_t loaderByte = board.Memory().Flash[kUnoLoaderStart];
    EXPECT_EQ(line.Exchange(ProgramPage(kUnoLoaderStart, 0x00)), (Bytes{0x14, 0x10, 0x14, 0x10}));
    EXPECT_EQ(board.Memory().Flash[kUnoLoaderStart], loaderByte);
    Bytes eeprom = ProgramPage(0x0040, 0x5A);
    eeprom[7] = 'E';
    line.Exchange(eeprom);
    EXPECT_EQ(board.Memory().Flash[0x0000], 0x5A) << "the page at 0x0040 is the first flash page";
    EXPECT_EQ(board.Memory().Eeprom[0x0040], 0xFF);
}

Bytes Message(std::uint8_t sequence, const Bytes& body)
{
    Bytes message = {0x1B, sequence, std::uint8_t(body.size() >> 8), std::uint8_t(body.size()), 0x0E};
    message.insert(message.end(), body.begin(), body.end());
    std::uint8_t sum = 0;
    for (std::uint8_t b : message)
        sum ^= b;
    message.push_back(sum);
    return message;
}

Bytes ProgramFlash(std::uint8_t fill)
{
    Bytes body = {0x13, 0x01, 0x00, 0xC1, 10, 0x40, 0x4C, 0x20, 0, 0};
    body.insert(body.end(), 256, fill);
    return body;
}

TEST(EmulatedMega, AnswersWithTheSequenceNumberAndIgnoresAWrongChecksum)
{
    EmulatedMega board;
    BoardLine line{board};
    line.Reset();
    line.Wait(kMegaStartupMicros);
    Bytes signOn = Message(0x47, {0x01});
    EXPECT_EQ(line.Exchange(signOn), Message(0x47, {0x01, 0x00, 0x08, 'A', 'V', 'R', 'I', 'S', 'P', '_', '2'}));
    signOn.back() ^= 0x80;
    EXPECT_TRUE(line.Exchange(signOn).empty());
    EXPECT_TRUE(board.InLoader(line.clock.NowMicros()));
}

TEST(EmulatedMega, EachWriteErasesTheNextPageOfItsOwnCountNotThePageWritten)
{
    BoardMemory memory = MegaAsShipped();
    std::fill_n(memory.Flash.begin(), 0x1000, 0x0F); // an old program
    EmulatedMega board{memory};
    BoardLine line{board};
    line.Reset();
    line.Wait(kMegaStartupMicros);
    // Page 5 written first: the loader erases page 0 and programs page 5 over what
    // it held, so only bits that were set can change.
    line.Exchange(Message(1, {0x06, 0, 0, 0x02, 0x80}));
    EXPECT_EQ(line.Exchange(Message(2, ProgramFlash(0xF5))), Message(2, {0x13, 0x00}));
    EXPECT_EQ(board.Memory().Flash[0x000], 0xFF);
    EXPECT_EQ(board.Memory().Flash[0x500], 0x05);
    // A chip erase only starts the count again.
    EXPECT_EQ(line.Exchange(Message(3, {0x12, 9, 1, 0xAC, 0x80, 0, 0})), Message(3, {0x12, 0xC0}));
    line.Exchange(Message(4, {0x06, 0, 0, 0, 0}));
    line.Exchange(Message(5, ProgramFlash(0xA5)));
    EXPECT_EQ(board.Memory().Flash[0x000], 0xA5);
}

TEST(EmulatedMega, LeavesASessionForAProgrammedApplicationAfterAQuietSpell)
{
    BoardMemory memory = MegaAsShipped();
    memory.Flash[0] = 0x0C;
    EmulatedMega board{memory};
    BoardLine line{board};
    line.Reset();
    line.Wait(kMegaStartupMicros);
    EXPECT_FALSE(line.Exchange(Message(1, {0x01})).empty());
    line.Wait(kMegaSessionQuietMicros - 600'000);
    EXPECT_FALSE(line.Exchange(Message(2, {0x01})).empty());
    line.Wait(kMegaSessionQuietMicros);
    EXPECT_TRUE(line.Exchange(Message(3, {0x01})).empty());
}

} // namespace
} // namespace tavlik::test
