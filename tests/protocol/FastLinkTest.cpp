// Fast timing near the wire's limit: which drains still wait for quiet, and replies
// taken in one read without losing a time-out or a byte for PurgeInput.

#include "ReactingPeer.h"
#include "TestLink.h"
#include "WireBytes.h"
#include "emulator/VirtualDevice.h"
#include "support/IdleApplication.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavlik::test {
namespace {

struct DrainCounts {
    int TimedOutReads;
    int QuietWaits;
    bool operator==(const DrainCounts&) const = default;
};

void PrintTo(const DrainCounts& counts, std::ostream* out)
{
    *out << "{timed-out reads " << counts.TimedOutReads << ", quiet waits " << counts.QuietWaits << "}";
}

DrainCounts Counts(const LineObservations& seen) { return {seen.TimedOutReads, seen.QuietWaits}; }

DrainCounts operator-(DrainCounts a, DrainCounts b)
{
    return {a.TimedOutReads - b.TimedOutReads, a.QuietWaits - b.QuietWaits};
}

// The shape of WriteProgram and VerifyProgram: one drain, then one command per page.
// Standard timing drains by three read attempts that time out; fast timing by one
// read that finds the line quiet.
TEST(FastLinkDrains, PerPageInBothTimings)
{
    using PageCommand = std::function<int(ClassicLink&, int, std::string*)>;
    const Bytes data = Pattern(kPageSize, 0x11, 5);
    std::uint8_t back[kPageSize] = {};
    const PageCommand write = [&](ClassicLink& link, int page, std::string* text) {
        return link.PageWrite(data.data(), page, text);
    };
    const PageCommand read = [&](ClassicLink& link, int page, std::string* text) {
        return link.ReadPage(back, page, text);
    };
    const struct {
        const char* Name;
        LinkTiming Timing;
        PageCommand Command;
        DrainCounts JobStart;
        DrainCounts PerPage;
    } cases[] = {
        // PageWrite drains twice: its own drain and its buffer load's.
        {"standard write", LinkTiming::Standard, write, {3, 0}, {6, 0}},
        {"standard verify", LinkTiming::Standard, read, {3, 0}, {3, 0}},
        {"fast write", LinkTiming::Fast, write, {0, 1}, {0, 0}},
        {"fast verify", LinkTiming::Fast, read, {0, 1}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        emulator::VirtualDevice device;
        TestLink line(device, c.Timing);
        line.SetLine(115200, 0, 2);
        const DrainCounts before = Counts(line.seen);
        line.link->DrainInput();
        EXPECT_EQ(Counts(line.seen) - before, c.JobStart);
        for (int page = 0; page < 4; ++page) {
            const DrainCounts pageStart = Counts(line.seen);
            std::string text;
            ASSERT_EQ(c.Command(*line.link, page, &text), 1) << text;
            EXPECT_EQ(Counts(line.seen) - pageStart, c.PerPage) << "page " << page;
        }
    }
}

// After a failure the next command waits for quiet again, and keeps doing so until a
// command has ended with '+'.
TEST(FastLinkDrains, AfterAFailureTheNextCommandWaitsForQuiet)
{
    emulator::VirtualDevice device;
    TestLink line(device, LinkTiming::Fast);
    line.SetLine(115200, 0, 2);
    const Bytes data = Pattern(kPageSize, 0, 1);
    std::string text;
    line.link->DrainInput();
    ASSERT_EQ(line.link->PageWrite(data.data(), 0, &text), 1) << text;

    device.Faults().WrongStatusByte = '-';
    EXPECT_EQ(line.link->PageWrite(data.data(), 1, &text), 0);
    EXPECT_EQ(text, "Error End Command Status=-(45)");
    device.Faults().WrongStatusByte = 0;

    DrainCounts start = Counts(line.seen);
    ASSERT_EQ(line.link->PageWrite(data.data(), 1, &text), 1) << text;
    // The page's own drain waits; its buffer load follows a drain that found quiet.
    EXPECT_EQ(Counts(line.seen) - start, (DrainCounts{0, 1}));
    start = Counts(line.seen);
    ASSERT_EQ(line.link->PageWrite(data.data(), 2, &text), 1) << text;
    EXPECT_EQ(Counts(line.seen) - start, (DrainCounts{0, 0}));
}

// A byte that has come after a '+' says the line is talking: that drain waits for
// quiet after all, and catches the bytes still on their way too.
TEST(FastLinkDrains, BytesAfterAPlusBringTheQuietWaitBack)
{
    emulator::VirtualDevice device{WithIdleApplication()};
    TestLink line(device, LinkTiming::Fast);
    line.SetLine(115200, 0, 2);
    const Bytes data = Pattern(kPageSize, 0, 1);
    std::string text;
    line.link->DrainInput();
    device.Faults().StrayBytesAfterReply = 40;
    ASSERT_EQ(line.link->StartProgram(&text), 1) << text;
    device.Faults().StrayBytesAfterReply = 0;
    line.clock.Advance(250); // two of the forty have come
    const DrainCounts start = Counts(line.seen);
    EXPECT_EQ(line.link->PageWrite(data.data(), 0, &text), 1) << text;
    EXPECT_EQ(Counts(line.seen) - start, (DrainCounts{0, 1}));
    EXPECT_TRUE(line.reports.empty());
}

// A read page of 259 reply bytes in a handful of reads, not one per byte.
TEST(FastLinkReplies, APageReplyIsTakenInFewReads)
{
    for (const LinkTiming timing : {LinkTiming::Standard, LinkTiming::Fast}) {
        emulator::VirtualDevice device;
        TestLink line(device, timing);
        line.SetLine(115200, 0, 2);
        const Bytes data = Pattern(kPageSize, 3, 7);
        std::copy(data.begin(), data.end(), device.Memory().Flash.begin() + 5 * kPageSize);
        std::string text;
        line.link->DrainInput();
        const int readsBefore = line.seen.Reads;
        std::uint8_t back[kPageSize] = {};
        ASSERT_EQ(line.link->ReadPage(back, 5, &text), 1) << text;
        EXPECT_EQ(Bytes(back, back + kPageSize), data);
        const int reads = line.seen.Reads - readsBefore;
        if (timing == LinkTiming::Fast)
            EXPECT_LE(reads, 4);
        else
            EXPECT_GE(reads, kPageSize + 3);
    }
}

class FastReplies : public ::testing::Test {
protected:
    FastReplies() { line.link->SetTiming(LinkTiming::Fast); }

    ReactingPeer peer;
    TestLink line{peer};
    std::uint8_t page[kPageSize] = {};
    std::string text;
};

// A reply that stops is still a time-out: the bytes that came are kept, and the
// failure is known at most one reply's wire time after the standard time-out.
TEST_F(FastReplies, AReplyThatStopsTimesOutAsBefore)
{
    std::fill(std::begin(page), std::end(page), 0xEE);
    peer.AfterReceiving(2, Reply(Pattern(100, 1, 1)));
    EXPECT_EQ(line.link->ReadPage(page, 3, &text), 0);
    EXPECT_EQ(text, "Error RS at ReadPage Read Data");
    EXPECT_EQ(Bytes(page, page + 100), Pattern(100, 1, 1));
    EXPECT_EQ(Bytes(page + 100, page + kPageSize), Bytes(kPageSize - 100, 0xEE));

    // From the last byte that came: the three 100 ms read attempts, the purge's own
    // three on the quiet line, and at most the wait for the reply's 259 characters.
    ReactingPeer scripted;
    TestLink other(scripted, LinkTiming::Fast);
    scripted.AfterReceiving(2, Reply(Pattern(100, 1, 1)));
    Bytes stored(kPageSize);
    other.link->DrainInput();
    const std::int64_t sentAt = other.Now();
    EXPECT_EQ(other.link->ReadPage(stored.data(), 3, &text), 0);
    const std::int64_t character = scripted.CharMicros();
    const std::int64_t lastByteAt = sentAt + (2 + 100) * character;
    EXPECT_GE(other.Now() - lastByteAt, 600'000);
    EXPECT_LE(other.Now() - lastByteAt, 600'000 + 259 * character);
}

// Bytes of a reply taken in one read but not used by the command are PurgeInput's,
// exactly as if they had stayed on the line.
TEST_F(FastReplies, UnusedReplyBytesReachThePurgeReport)
{
    peer.AfterReceiving(2, Reply(WithChecksum(Bytes(kPageSize, 0x41))) + ReplyText("X+~"));
    EXPECT_EQ(line.link->ReadPage(page, 0, &text), 0);
    EXPECT_EQ(text, "Error End ReadPage Code=X(88)");
    ASSERT_EQ(line.reports.size(), 1u);
    EXPECT_EQ(line.reports[0], "Прочистка 2 байт.\n2b:+ 7e:~ ");
}

} // namespace
} // namespace tavlik::test
