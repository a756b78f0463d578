// Clearing the line before a command, the purge report after a failure, the block
// checksum and the version query.

#include "ReactingPeer.h"
#include "TestLink.h"
#include "WireBytes.h"

#include <gtest/gtest.h>

#include <iconv.h>

namespace tavlik::test {
namespace {

// Runs the host's link against a scripted peer: a test queues or schedules bytes on the peer,
// calls one link method, then checks the elapsed line time, the collected reports, and what the
// peer was sent or still holds unread. Table-driven tests build a new peer and line for each case,
// so that clock, queue and reports don't carry over. The checksum and character formatting tests
// need no line and call their functions directly.
class LinkConventions : public ::testing::Test {
protected:
    // Must stay declared before line: members are built in declaration order, and line is built
    // from peer.
    ReactingPeer peer;
    TestLink line{peer};
};

// Counts matches that don't overlap, since each search resumes behind the last match: "AA" is
// found once in "AAA". The part must not be empty, or the search would never advance.
std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(BlockChecksum, MakesTheSumOfBlockAndChecksumZero)
{
    // The checksum is the negated low byte of the sum. 0x10 + 0x20 = 0x30 gives 0xD0; sixteen 0xFF
    // add up to 0xFF0, whose low byte 0xF0 gives 0x10. A low byte of zero, as with 256 x 0xFF,
    // gives 0x00.
    const struct {
        const char* Name;
        Bytes Block;
        std::uint8_t Checksum;
    } cases[] = {
        {"two bytes", {0x10, 0x20}, 0xD0},
        {"0x00 to 0xFF", Pattern(256, 0, 1), 0x80},
        {"256 x 0xFF", Bytes(256, 0xFF), 0x00},
        {"16 x 0xFF", Bytes(16, 0xFF), 0x10},
        {"0x00 to 0x0F", Pattern(16, 0, 1), 0x88},
        {"fuse bytes", {0xFF, 0xD8, 0xFF, 0xFF}, 0x2B},
        {"empty", {}, 0x00},
    };
    // The empty block has length 0, and its data() may be null.
    for (const auto& c : cases)
        EXPECT_EQ(BlockChecksum(c.Block.data(), int(c.Block.size())), c.Checksum) << c.Name;
}

// The C library's own code page 1251 converter is the reference for the upper half.
std::string FromCodePage1251(std::uint8_t byte)
{
    const iconv_t converter = iconv_open("UTF-8", "CP1251");
    // This text matches no expected character, so a missing converter fails the comparison instead
    // of hiding it.
    if (converter == iconv_t(-1))
        return "no converter";
    char in[1] = {char(byte)};
    char out[8] = {};
    char* from = in;
    char* to = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    const bool converted = iconv(converter, &from, &inLeft, &to, &outLeft) != std::size_t(-1);
    iconv_close(converter);
    // iconv lowers outLeft by what it wrote: я takes two bytes in UTF-8, so 8 - 6 = 2 are kept. A
    // byte it can't convert gives an empty string.
    return converted ? std::string(out, sizeof out - outLeft) : std::string();
}

TEST(CharAndCode, ShowsTheByteAsCharacterAndNumber)
{
    EXPECT_EQ(CharAndCode('X'), "X(88)");
    EXPECT_EQ(CharAndCode('-'), "-(45)");
    EXPECT_EQ(CharAndCode(0xFF), "я(255)");
    // A zero byte must not cut the text short.
    EXPECT_EQ(CharAndCode(0), "(0)");

    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b) {
        const std::uint8_t byte = std::uint8_t(b);
        std::string shown;
        // Control characters and 0x7F fall through both branches and show only their number, such
        // as "(10)".
        if (b >= 0x20 && b <= 0x7E)
            shown = std::string(1, char(b));
        else if (b >= 0x80)
            shown = FromCodePage1251(byte); // nothing for the unassigned 0x98
        EXPECT_EQ(CharAndCode(byte), shown + "(" + std::to_string(b) + ")") << "byte " << b;
    }
}

TEST_F(LinkConventions, DrainDiscardsWhatIsWaitingAndEndsAfterAQuietRead)
{
    peer.Waiting(Text("junk"));
    const std::int64_t start = line.Now();
    line.link->DrainInput();
    EXPECT_EQ(peer.Unread(), 0u);
    EXPECT_TRUE(line.reports.empty());
    EXPECT_GE(line.Now() - start, 300'000);
    // Leaves room for taking the four characters, but not for a second quiet read of 300 ms.
    EXPECT_LT(line.Now() - start, 310'000);
}

TEST_F(LinkConventions, PurgeReportBreaksTheLineAfterEveryNinthItem)
{
    const struct {
        const char* Waiting;
        const char* Report;
    } cases[] = {
        {"ABCDEFGHIJ", "Прочистка 10 байт.\n"
                       "41:A 42:B 43:C 44:D 45:E 46:F 47:G 48:H 49:I \r\n"
                       "4a:J "},
        // The break follows the ninth item also when it is the last one.
        {"ABCDEFGHI", "Прочистка 9 байт.\n"
                      "41:A 42:B 43:C 44:D 45:E 46:F 47:G 48:H 49:I \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Waiting);
        ReactingPeer scripted;
        TestLink fresh(scripted);
        scripted.Waiting(Text(c.Waiting));
        fresh.link->PurgeInput();
        ASSERT_EQ(fresh.reports.size(), 1u);
        EXPECT_EQ(fresh.reports[0], c.Report);
    }
}

TEST_F(LinkConventions, PurgeReportCarriesTheTextInItsHeader)
{
    peer.Waiting(Text("12345"));
    line.link->PurgeInput("0");
    ASSERT_EQ(line.reports.size(), 1u);
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(line.reports[0].rfind("Прочистка 5 байт. 0\n31:1 32:2 ", 0), 0u) << line.reports[0];
}

TEST_F(LinkConventions, PurgeShowsAZeroByteAsNothingAndKeepsTheRest)
{
    peer.Waiting({'a', 0x00, 'b'});
    line.link->PurgeInput();
    ASSERT_EQ(line.reports.size(), 1u);
    EXPECT_EQ(line.reports[0], std::string("Прочистка 3 байт.\n61:a 00: 62:b "));
}

TEST_F(LinkConventions, PurgeOfAQuietLineShowsNothing)
{
    line.link->PurgeInput("some failure");
    EXPECT_TRUE(line.reports.empty());
    EXPECT_GE(line.Now(), 300'000);
}

TEST_F(LinkConventions, PurgeKeepsAtMost512BytesButCountsThemAll)
{
    peer.Waiting(Bytes(600, 'A'));
    line.link->PurgeInput();
    ASSERT_EQ(line.reports.size(), 1u);
    const std::string& report = line.reports[0];
    EXPECT_EQ(report.rfind("Прочистка 600 байт.\n", 0), 0u);
    EXPECT_EQ(Occurrences(report, "41:A "), 512u);
    // The division rounds down: 512 items make 56 full rows of nine, and the last 8 items get no
    // break.
    EXPECT_EQ(Occurrences(report, "\r\n"), 512u / 9);
    EXPECT_EQ(peer.Unread(), 0u);
}

// A device that never stops sending must not keep the host reading for ever.
TEST_F(LinkConventions, DrainAndPurgeGiveUpOnALineThatNeverGoesQuiet)
{
    // A byte each millisecond never leaves a 300 ms gap, so only the time bound can end the
    // reading.
    const std::int64_t byteEvery = 1'000;
    peer.Babble(0, byteEvery);
    const std::int64_t drainStart = line.Now();
    line.link->DrainInput();
    EXPECT_GE(line.Now() - drainStart, kDrainBoundMicros);
    EXPECT_LE(line.Now() - drainStart, kDrainBoundMicros + byteEvery);

    const std::int64_t purgeStart = line.Now();
    line.link->PurgeInput("text");
    EXPECT_LE(line.Now() - purgeStart, kDrainBoundMicros + byteEvery);
    ASSERT_EQ(line.reports.size(), 1u);
    const std::int64_t expectedCount = kDrainBoundMicros / byteEvery;
    const std::string header = line.reports[0].substr(0, line.reports[0].find('\n'));
    // Takes the number behind the first space; stoi stops at the next non-digit, so "Прочистка 10
    // байт." yields 10.
    const int count = std::stoi(header.substr(header.find(' ') + 1));
    EXPECT_GE(count, expectedCount);
    EXPECT_LE(count, expectedCount + 1);
}

TEST_F(LinkConventions, FastDrainGivesUpOnALineThatNeverGoesQuiet)
{
    line.link->SetTiming(LinkTiming::Fast);
    peer.Babble(0, 1'000);
    const std::int64_t start = line.Now();
    line.link->DrainInput();
    EXPECT_GE(line.Now() - start, kDrainBoundMicros);
    EXPECT_LE(line.Now() - start, kDrainBoundMicros + 1'000);
}

// Fast timing counts the line quiet after 20 character times, at least 2 ms.
TEST_F(LinkConventions, FastDrainEndsAfterTwentyQuietCharacterTimes)
{
    // A character is start, data, parity and stop bits: 8E2 has 12, so 1250 us at 9600 baud. At
    // 2400 baud 200 bits take 83333.3 us, rounded up once to 83334; rounding each character first
    // would give 83340.
    const struct {
        const char* Line;
        int BaudRate, ParityType, NumStopBits;
        std::int64_t QuietMicros;
    } cases[] = {
        {"115200 8N1", 115200, 2, 0, 2'000}, // 20 x 87 us is under the floor
        {"9600 8E2", 9600, 0, 2, 20 * 1'250},
        {"2400 8N1", 2400, 2, 0, 83'334}, // 200 bits at 2400, not 20 x 4167
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        ReactingPeer scripted;
        TestLink fast(scripted, LinkTiming::Fast);
        fast.SetLine(c.BaudRate, c.ParityType, c.NumStopBits);
        const std::int64_t start = fast.Now();
        scripted.Waiting(Text("xy"));
        fast.link->DrainInput();
        // Exact, because bytes already waiting add no time of their own.
        EXPECT_EQ(fast.Now() - start, c.QuietMicros);
        EXPECT_EQ(scripted.Unread(), 0u);
        EXPECT_TRUE(fast.reports.empty());
    }
}

TEST_F(LinkConventions, FastDrainTakesBytesWithinTheQuietTimeAndLeavesLaterOnes)
{
    // 9600 8E2: the quiet time is 25 ms.
    line.link->SetTiming(LinkTiming::Fast);
    // Each byte restarts the quiet time: a at 20 ms extends it to 45, b at 40 to 65, and c at 70
    // comes too late.
    peer.Arriving('a', 20'000);
    peer.Arriving('b', 40'000);
    peer.Arriving('c', 70'000);
    line.link->DrainInput();
    EXPECT_EQ(line.Now(), 40'000 + 25'000);
    EXPECT_EQ(peer.Unread(), 1u);
}

TEST_F(LinkConventions, ReadVersionAsksTheBootloaderThenTheProgram)
{
    // The replies are tied to the count of bytes sent, so the second pair comes only after 'v' has
    // followed 'V'.
    peer.AfterReceiving(1, Reply({1, 2}));
    peer.AfterReceiving(2, Reply({3, 4}));
    std::uint8_t version[4] = {};
    EXPECT_EQ(line.link->ReadVersion(version), 1);
    EXPECT_EQ(peer.Sent(), Text("Vv"));
    EXPECT_EQ(Bytes(version, version + 4), (Bytes{1, 2, 3, 4}));
}

TEST_F(LinkConventions, ReadVersionStopsAtTheFirstMissingByteWithoutPurging)
{
    // Without a complete boot version 'v' is never sent.
    const struct {
        const char* Name;
        Bytes BootReply, ProgramReply;
        Bytes Sent;
    } cases[] = {
        {"no boot version", {}, {}, Text("V")},
        {"half a boot version", {1}, {}, Text("V")},
        {"no program version", {1, 2}, {}, Text("Vv")},
        {"half a program version", {1, 2}, {3}, Text("Vv")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ReactingPeer scripted;
        TestLink fresh(scripted);
        scripted.AfterReceiving(1, Reply(c.BootReply));
        // A late byte stays on the line: the caller purges, not ReadVersion.
        scripted.AfterReceiving(2, Reply(c.ProgramReply) + ReplyScript{{'!', 400'000}});
        // The nines show that a failed query leaves the caller's array untouched, even when three
        // of the four bytes had arrived.
        std::uint8_t version[4] = {9, 9, 9, 9};
        EXPECT_EQ(fresh.link->ReadVersion(version), 0);
        EXPECT_EQ(scripted.Sent(), c.Sent);
        EXPECT_EQ(Bytes(version, version + 4), (Bytes{9, 9, 9, 9}));
        EXPECT_TRUE(fresh.reports.empty());
    }
}

TEST_F(LinkConventions, ReadVersionWaitsAboutOneReadTimeOutForTheMissingProgramVersion)
{
    peer.AfterReceiving(1, Reply({1, 2}));
    std::uint8_t version[4] = {};
    const std::int64_t start = line.Now();
    EXPECT_EQ(line.link->ReadVersion(version), 0);
    // The drain's 300 ms, the boot version's few characters, then 300 ms for b3.
    const std::int64_t waited = line.Now() - start;
    EXPECT_GE(waited, 600'000);
    // A further time-out for the fourth byte would exceed this limit, so the query must give up at
    // the third.
    EXPECT_LT(waited, 610'000);
}

} // namespace
} // namespace tavlik::test
