// The commands' edge cases beyond one failing step: numbers on the wire, the nested
// buffer load of PageWrite, the caller's text, WriteEep's patience, the fuse block
// read, a closed port and fast timing.

#include "ReactingPeer.h"
#include "TestLink.h"
#include "WireBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace tavlik::test {
namespace {

using Call = std::function<int(ClassicLink&, std::string*)>;

// Fixture for the cases that need only one link. The peer is declared before the line because the
// line is built on a reference to it and must be destroyed first. Both data arrays are zeroed, so
// their zero-sum checksum byte is 0 as well.
class CommandEdgeCases : public ::testing::Test {
protected:
    ReactingPeer peer;
    TestLink line{peer};
    std::uint8_t page[kPageSize] = {};
    std::uint8_t block[kEepromBlockSize] = {};
};

// A received zero byte shows as nothing between "Code=" and "(0)". The rest of the message must
// still follow, so a text cut at the zero byte would fail here.
TEST_F(CommandEdgeCases, AZeroByteKeepsTheWholeMessage)
{
    // 258 bytes: 'W', 256 data bytes and the checksum. PageWrite sends this block before its own
    // two bytes, so the peer's triggers lie at 258 and 260 host bytes.
    const Bytes writeBlock = Text("W") + WithChecksum(Bytes(page, page + kPageSize));
    peer.AfterReceiving(writeBlock.size(), ReplyText("W+"));
    peer.AfterReceiving(writeBlock.size() + 2, Reply({0x00}));
    std::string text;
    EXPECT_EQ(line.link->PageWrite(page, 1, &text), 0);
    EXPECT_EQ(text, std::string("Error End PageWrite Code=(0)"));

    // In the purge report too, which carries WriteBuffer's text.
    ReactingPeer scripted;
    TestLink other(scripted);
    // 'W' is the right code, so the zero is judged as the status byte. The '!' 100 ms later finds
    // the purge already running and gives it one byte to report.
    scripted.AfterReceiving(writeBlock.size(), Reply({'W', 0x00}) + ReplyScript{{'!', 100'000}});
    EXPECT_EQ(other.link->WriteBuffer(page, &text), 0);
    EXPECT_EQ(text, std::string("Error End Command Status=(0)"));
    // The assertion stops the test here when there is no report, so reports[0] is not read from an
    // empty list.
    ASSERT_EQ(other.reports.size(), 1u);
    EXPECT_EQ(other.reports[0], std::string("Прочистка 1 байт. Error End Command Status=(0)\n21:! "));
}

// A device must not put raw bytes into the texts: the terminal would take a control
// byte as a command, and a byte from 0x80 on would make the text invalid UTF-8.
TEST(ReceivedBytes, ShowAsTheirCodePage1251CharacterOrAsNothing)
{
    const struct {
        std::uint8_t Byte;
        const char* Shown;
    } cases[] = {
        // printable ASCII
        {'A', "A"}, {' ', " "}, {'~', "~"},
        // control bytes
        {0x00, ""}, {'\n', ""}, {'\r', ""}, {0x1B, ""}, {0x1F, ""}, {0x7F, ""},
        // code page 1251, where 0x98 is unassigned
        {0x80, "Ђ"}, {0x88, "€"}, {0x98, ""}, {0xA0, "\u00a0"}, {0xB9, "№"}, {0xC0, "А"}, {0xE0, "а"}, {0xFF, "я"},
    };
    // A new peer and link for each byte keep the host byte count and the list of reports starting
    // from nothing.
    for (const auto& c : cases) {
        // The cast makes the trace print a number; a plain uint8_t would be printed as a
        // character, unreadable for the control bytes.
        SCOPED_TRACE(int(c.Byte));
        ReactingPeer peer;
        TestLink line(peer);
        // A wrong code byte, then a stray byte for the purge report.
        peer.AfterReceiving(1, Reply({c.Byte, c.Byte}));
        std::string text;
        EXPECT_EQ(line.link->StartProgram(&text), 0);
        // The number is decimal in the failure text and hexadecimal in the purge report. For 0x98
        // the text ends in "Code=(152)" and the report's second line is "98:" with a space after
        // it.
        const std::string number = std::to_string(c.Byte);
        EXPECT_EQ(text, "Error End StartProgram Code=" + std::string(c.Shown) + "(" + number + ")");
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", c.Byte);
        ASSERT_EQ(line.reports.size(), 1u);
        EXPECT_EQ(line.reports[0], "Прочистка 1 байт.\n" + std::string(hex) + ":" + c.Shown + " ");
    }
}

// A number above 255 is not refused: 256 goes out as 0x00 and 257 as 0x01, so it addresses the
// same page or block as 0 or 1. The values 128 and 0x80 check that the upper half of the byte
// range passes unchanged.
TEST_F(CommandEdgeCases, PageAndBlockNumbersTravelAsTheirLowByte)
{
    std::uint8_t data[kPageSize] = {};
    const std::size_t afterBuffer = 1 + kPageSize + 1; // 'W', data, checksum
    const struct {
        const char* Name;
        Call Run;
        // Counted from 0. Most commands send their letter and then the number, hence 1. For
        // PageWrite the buffer load takes positions 0 to 257 and 'P' 258, which puts the number at
        // 259.
        std::size_t At; // position of the number in what the host sent
        std::uint8_t Sent;
    } cases[] = {
        {"ReadPage 256", [&](ClassicLink& l, std::string* t) { return l.ReadPage(data, 256, t); }, 1, 0x00},
        {"ReadPage 257", [&](ClassicLink& l, std::string* t) { return l.ReadPage(data, 257, t); }, 1, 0x01},
        {"Compare 256", [](ClassicLink& l, std::string* t) { return l.Compare(256, t); }, 1, 0x00},
        {"Compare 257", [](ClassicLink& l, std::string* t) { return l.Compare(257, t); }, 1, 0x01},
        {"PageWrite 257", [&](ClassicLink& l, std::string* t) { return l.PageWrite(data, 257, t); }, afterBuffer + 1,
         0x01},
        {"WriteEep 128", [&](ClassicLink& l, std::string* t) { return l.WriteEep(128, data, t); }, 1, 0x80},
        {"WriteEep 256", [&](ClassicLink& l, std::string* t) { return l.WriteEep(256, data, t); }, 1, 0x00},
        {"ReadEep 128", [&](ClassicLink& l, std::string* t) { return l.ReadEep(128, data, t); }, 1, 0x80},
        {"ReadEep 256", [&](ClassicLink& l, std::string* t) { return l.ReadEep(256, data, t); }, 1, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ReactingPeer scripted;
        TestLink fresh(scripted);
        // Only PageWrite sends 258 bytes and so gets this answer, without which it would end
        // before sending 'P'. The other commands stay below that count and time out, but by then
        // their number is on the wire.
        scripted.AfterReceiving(afterBuffer, ReplyText("W+"));
        // The result is ignored, since even PageWrite gets no answer to its last two bytes here.
        c.Run(*fresh.link, nullptr);
        ASSERT_GT(scripted.Sent().size(), c.At);
        EXPECT_EQ(scripted.Sent()[c.At], c.Sent);
    }
}

// WriteBuffer purges for its own failure, and PageWrite purges again when it sees that the load
// failed. Only the first report carries the failure text.
TEST_F(CommandEdgeCases, AFailedBufferLoadEndsPageWriteWithTwoPurges)
{
    // The gaps run from the byte before. The first purge takes '1' and ends after 300 ms of
    // silence; '2' comes 400 ms after '1', while the second purge is listening.
    const Bytes writeBlock = Text("W") + WithChecksum(Bytes(page, page + kPageSize));
    // '1' is left for WriteBuffer's purge; '2' comes once that purge has ended.
    peer.AfterReceiving(writeBlock.size(), ReplyScript{{'X'}, {'1', 100'000}, {'2', 400'000}});
    std::string text;
    EXPECT_EQ(line.link->PageWrite(page, 3, &text), 0);
    EXPECT_EQ(text, "Error End Command Code=X(88)");
    EXPECT_EQ(peer.Sent(), writeBlock) << "nothing after the buffer load";
    ASSERT_EQ(line.reports.size(), 2u);
    EXPECT_EQ(line.reports[0], "Прочистка 1 байт. Error End Command Code=X(88)\n31:1 ");
    EXPECT_EQ(line.reports[1], "Прочистка 1 байт.\n32:2 ");
}

// The text is written on failure only, so a caller who reuses one string must go by the result and
// not by whether the string is empty.
TEST_F(CommandEdgeCases, SuccessLeavesAnEarlierFailureTextAlone)
{
    // The triggers count all host bytes since the peer was made, not those of one command: 'O', 1,
    // 'L', 0xFF make 4, and 'S' is the fifth.
    peer.AfterReceiving(4, ReplyText("L+"));
    peer.AfterReceiving(5, ReplyText("S+"));
    std::string text;
    EXPECT_EQ(line.link->ReadEep(1, block, &text), 0); // device silent on 'O'
    EXPECT_EQ(text, "Error RS at ReadEep Read Data");
    EXPECT_EQ(line.link->WriteBlbBits(0xFF, &text), 1);
    EXPECT_EQ(line.link->StartProgram(&text), 1);
    EXPECT_EQ(text, "Error RS at ReadEep Read Data");
    EXPECT_EQ(peer.Sent(), (Bytes{'O', 1, 'L', 0xFF, 'S'}));
}

// A null text pointer drops only the caller's copy of the message. WriteBuffer still puts its
// message into the purge report.
TEST_F(CommandEdgeCases, WithoutAnErrorTextAFailureStillPurges)
{
    const struct {
        const char* Name;
        Call Run;
        // The answer is released once this many bytes have come. ReadEep's stray byte has a gap of
        // 400 ms so that it misses the 300 ms read and lands in the purge.
        std::size_t RequestSize;
        ReplyScript Answer;
        const char* Report;
    } cases[] = {
        {"WriteBuffer", [this](ClassicLink& l, std::string* t) { return l.WriteBuffer(page, t); }, kPageSize + 2,
         ReplyScript{{'X'}, {'!', 100'000}}, "Прочистка 1 байт. Error End Command Code=X(88)\n21:! "},
        {"StartProgram", [](ClassicLink& l, std::string* t) { return l.StartProgram(t); }, 1,
         ReplyScript{{'X'}, {'!', 100'000}}, "Прочистка 1 байт.\n21:! "},
        {"ReadEep", [this](ClassicLink& l, std::string* t) { return l.ReadEep(0, block, t); }, 2,
         ReplyScript{{'!', 400'000}}, "Прочистка 1 байт.\n21:! "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ReactingPeer scripted;
        TestLink fresh(scripted);
        scripted.AfterReceiving(c.RequestSize, c.Answer);
        EXPECT_EQ(c.Run(*fresh.link, nullptr), 0);
        ASSERT_EQ(fresh.reports.size(), 1u);
        EXPECT_EQ(fresh.reports[0], c.Report);
    }
}

// WriteEep tries the code byte four times, 1200 ms in all, so an answer after 950 ms is still a
// success and starts no purge.
TEST_F(CommandEdgeCases, WriteEepWaitsFourReadsForItsCodeByte)
{
    const Bytes request = Bytes{'E', 2} + WithChecksum(Bytes(block, block + kEepromBlockSize));
    // Three reads of 300 ms go by before the code byte comes, during the fourth.
    peer.AfterReceiving(request.size(), ReplyScript{{'E', 950'000}, {'+'}});
    std::string text = "untouched";
    // Taken before the call, so the elapsed time includes the 300 ms drain at its start as well as
    // the three reads that time out.
    const std::int64_t start = line.Now();
    EXPECT_EQ(line.link->WriteEep(2, block, &text), 1);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(peer.Sent(), request);
    EXPECT_GT(line.Now() - start, 300'000 + 900'000);
    EXPECT_TRUE(line.reports.empty());
}

TEST_F(CommandEdgeCases, OtherCommandsReadTheirCodeByteOnce)
{
    // The same late answer that WriteEep waits for is a time-out for ReadEep's code.
    const Bytes body = WithChecksum(Bytes(16, 0x5A));
    // The data and checksum come at once and are accepted. The 'O' is 350 ms behind them, 50 ms
    // too late for the single 300 ms read.
    peer.AfterReceiving(2, Reply(body) + ReplyScript{{'O', 350'000}, {'+'}});
    std::string text;
    EXPECT_EQ(line.link->ReadEep(0, block, &text), 0);
    EXPECT_EQ(text, "Error RS at ReadEep End");
}

// Six of the seven reply bytes come, and only the '+' is missing. Checksum and code would pass,
// yet the command fails and copies nothing to the caller.
TEST_F(CommandEdgeCases, AShortFuseReplyClearsThePortsErrorState)
{
    peer.AfterReceiving(1, Reply({0xFF, 0xD8, 0xFF, 0xFF, 0x2B, 'B'}));
    // Four different start values, none equal to the reply byte in its place, so a partial copy
    // would show.
    std::uint8_t fuses[4] = {1, 2, 3, 4};
    std::string text;
    EXPECT_EQ(line.link->ReadFuseBytes(fuses, &text), 0);
    EXPECT_EQ(text, "Error RS at ReadFuseBytes Data");
    EXPECT_EQ(line.seen.ClearErrors, 1);
    EXPECT_EQ(line.port->bReady, 1);
    EXPECT_EQ(Bytes(fuses, fuses + 4), (Bytes{1, 2, 3, 4}));
}

// The call sends 'B' before it opens the port, so this first call fails but leaves the port open
// behind it.
TEST_F(CommandEdgeCases, ReadFuseBytesOpensAPortThatIsNotReady)
{
    line.port->Close();
    // The link has opened its port before, so the test compares with the count at this point.
    const int opensBefore = line.seen.Opens;
    std::uint8_t fuses[4] = {};
    std::string text;
    EXPECT_EQ(line.link->ReadFuseBytes(fuses, &text), 0);
    EXPECT_EQ(text, "Error RS at ReadFuseBytes Data");
    EXPECT_EQ(line.seen.Opens, opensBefore + 1);
    EXPECT_TRUE(line.port->IsOpen());
    EXPECT_TRUE(peer.Sent().empty()) << "'B' went out on the closed port";
}

// A closed port fails every read at once; the commands do not look at the failed
// writes and report their first time-out.
TEST_F(CommandEdgeCases, OnAClosedPortEveryCommandFailsWithItsFirstTimeOut)
{
    // ReadFuseBytes is not in this table because it would open the port, and the cases after it
    // would then run on an open one.
    const struct {
        const char* Name;
        Call Run;
        const char* Message;
    } cases[] = {
        {"WriteBuffer", [this](ClassicLink& l, std::string* t) { return l.WriteBuffer(page, t); },
         "Error RS at Command End"},
        {"ReadBuffer", [this](ClassicLink& l, std::string* t) { return l.ReadBuffer(page, t); }, "RS Error at Read Data"},
        {"PageWrite", [this](ClassicLink& l, std::string* t) { return l.PageWrite(page, 0, t); },
         "Error RS at Command End"},
        {"ReadPage", [this](ClassicLink& l, std::string* t) { return l.ReadPage(page, 0, t); },
         "Error RS at ReadPage Read Data"},
        {"Compare", [](ClassicLink& l, std::string* t) { return l.Compare(0, t); }, "Error RS at Compare End"},
        {"WriteEep", [this](ClassicLink& l, std::string* t) { return l.WriteEep(0, block, t); },
         "Error RS at WriteEep End"},
        {"ReadEep", [this](ClassicLink& l, std::string* t) { return l.ReadEep(0, block, t); },
         "Error RS at ReadEep Read Data"},
        {"WriteBlbBits", [](ClassicLink& l, std::string* t) { return l.WriteBlbBits(0, t); },
         "Error RS at WriteBlbBits End"},
        {"StartProgram", [](ClassicLink& l, std::string* t) { return l.StartProgram(t); },
         "Error RS at StartProgram End"},
    };
    // One close serves all the cases, as they share the fixture's line and none of these commands
    // opens it again.
    line.port->Close();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string text;
        const std::int64_t start = line.Now();
        EXPECT_EQ(c.Run(*line.link, &text), 0);
        EXPECT_EQ(text, c.Message);
        // No simulated time passes, not even in the drains or in WriteEep's four reads.
        EXPECT_EQ(line.Now(), start);
    }
    EXPECT_TRUE(peer.Sent().empty());
    EXPECT_TRUE(line.reports.empty());
}

// The request is gathered into one write, but a command that needs an answer in between still
// writes in parts: PageWrite sends 258 bytes, waits for "W+", then sends 2.
TEST_F(CommandEdgeCases, FastTimingSendsEachRequestInOneWrite)
{
    const Bytes pageBytes(page, page + kPageSize);
    const std::size_t bufferRequest = kPageSize + 2;
    const struct {
        const char* Name;
        Call Run;
        std::vector<Reaction> Replies;
        // The sizes of the writes in order. WriteEep's 19 are letter, block number, 16 data bytes
        // and checksum; ReadVersion asks twice with one byte each.
        std::vector<std::size_t> Writes;
    } cases[] = {
        {"WriteBuffer", [this](ClassicLink& l, std::string* t) { return l.WriteBuffer(page, t); },
         {{bufferRequest, Text("W+")}}, {bufferRequest}},
        {"PageWrite", [this](ClassicLink& l, std::string* t) { return l.PageWrite(page, 4, t); },
         {{bufferRequest, Text("W+")}, {bufferRequest + 2, Text("P+")}}, {bufferRequest, 2}},
        {"WriteEep", [this](ClassicLink& l, std::string* t) { return l.WriteEep(1, block, t); },
         {{19, Text("E+")}}, {19}},
        {"ReadPage", [this](ClassicLink& l, std::string* t) { return l.ReadPage(page, 2, t); },
         {{2, WithChecksum(pageBytes) + Text("M+")}}, {2}},
        {"ReadFuseBytes",
         [](ClassicLink& l, std::string* t) {
             std::uint8_t fuses[4];
             return l.ReadFuseBytes(fuses, t);
         },
         {{1, Bytes{1, 2, 3, 4, 0xF6, 'B', '+'}}}, {1}},
        {"ReadVersion",
         [](ClassicLink& l, std::string*) {
             std::uint8_t version[4];
             return l.ReadVersion(version);
         },
         {{1, Bytes{1, 2}}, {2, Bytes{3, 4}}}, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ReactingPeer scripted;
        TestLink fast(scripted, LinkTiming::Fast);
        for (const Reaction& r : c.Replies)
            scripted.AfterReceiving(r.AfterHostBytes, Reply(r.Reply));
        // Emptied so that the comparison covers the writes of this command alone.
        fast.seen.WriteSizes.clear();
        std::string text;
        EXPECT_EQ(c.Run(*fast.link, &text), 1) << text;
        EXPECT_EQ(fast.seen.WriteSizes, c.Writes);
    }
}

TEST_F(CommandEdgeCases, StandardTimingSendsByteByByte)
{
    peer.AfterReceiving(kPageSize + 2, ReplyText("W+"));
    line.seen.WriteSizes.clear();
    EXPECT_EQ(line.link->WriteBuffer(page), 1);
    // The parentheses matter: they make 258 elements of value 1, where braces would make a list of
    // the two numbers.
    EXPECT_EQ(line.seen.WriteSizes, std::vector<std::size_t>(kPageSize + 2, 1));
}

// Fast timing shortens the drain but not the wait for a reply, so a slow device still gets its
// full 300 ms.
TEST_F(CommandEdgeCases, FastTimingKeepsTheStandardReplyTimeOut)
{
    // Switches a link that was built with standard timing, so the change must take effect on a
    // live link.
    line.link->SetTiming(LinkTiming::Fast);
    // The code byte comes 250 ms late: within one standard read time-out.
    peer.AfterReceiving(1, ReplyScript{{'S', 250'000}, {'+'}});
    const std::int64_t start = line.Now();
    // At 9600 8E2 a character takes 1.25 ms. The drain of 25 ms, three characters and the 250 ms
    // gap make about 279 ms, below the limit of 285; a standard drain alone would exceed it.
    EXPECT_EQ(line.link->StartProgram(), 1);
    // A 25 ms drain at 9600 8E2 instead of 300 ms.
    EXPECT_LT(line.Now() - start, 25'000 + 260'000);
}

} // namespace
} // namespace tavlik::test
