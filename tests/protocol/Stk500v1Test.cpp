// The STK500 version 1 framing against the emulated optiboot Uno, and its failure texts
// against a scripted far end.

#include "ReactingPeer.h"
#include "StkLine.h"
#include "WireBytes.h"
#include "emulator/EmulatedUno.h"
#include "protocol/Stk500v1.h"

#include <gtest/gtest.h>

namespace tavlik::test {
namespace {

using emulator::EmulatedUno;

// How long one sync attempt may wait for its answer. Three attempts on a silent line must
// therefore take at least 1.5 s.
constexpr std::int64_t kAttemptMicros = 500'000;
constexpr std::int64_t kProgramMicros = 9'000;

// The members are built in the order they are declared: the port needs the board and the link
// needs the port. Destruction runs the other way, so neither outlives what it refers to.
class OnUno : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before the reset, which itself moves the clock on by 101 ms. Read afterwards, it
        // would put the expected start-up time that much too late.
        resetAt = wire.Now();
        wire.ResetBoard();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // loader that is in sync.
        ASSERT_TRUE(link.Synchronise(4, kAttemptMicros, error)) << error;
    }

    EmulatedUno board;
    StkLine wire{board};
    Stk500v1Link link{wire.Port()};
    std::string error;
    std::int64_t resetAt = 0;
};

TEST_F(OnUno, AnswersOnceItsLedHasFlashedAndNamesItself)
{
    // The loader listens after its start-up and six flashes.
    EXPECT_GE(wire.Now(), resetAt + emulator::kUnoStartupMicros + emulator::kUnoLedFlashMicros);
    // The 20 ms leave room for the exchange itself. With the lower bound alone, a loader answering
    // far too late would pass as well.
    EXPECT_LT(wire.Now(), resetAt + emulator::kUnoStartupMicros + emulator::kUnoLedFlashMicros + 20'000);
    std::array<std::uint8_t, 3> signature{};
    ASSERT_TRUE(link.ReadSignature(signature, error)) << error;
    EXPECT_EQ(signature, (std::array<std::uint8_t, 3>{0x1E, 0x95, 0x0F}));
    std::uint8_t major = 0, minor = 0;
    ASSERT_TRUE(link.GetParameter(stk500v1::kSoftwareMajor, major, error)) << error;
    ASSERT_TRUE(link.GetParameter(stk500v1::kSoftwareMinor, minor, error)) << error;
    // A major of 4 and a minor of 4 give 4 * 10 + 4 = 44.
    EXPECT_EQ(major * 10 + minor, 44);
    EXPECT_TRUE(link.EnterProgramming(error)) << error;
    // Starts at a value other than the expected 0, so a call that succeeds without storing the
    // answer is noticed.
    std::uint8_t fuse = 0xAA;
    ASSERT_TRUE(link.Universal({0x50, 0x00, 0x00, 0x00}, fuse, error)) << error;
    EXPECT_EQ(fuse, 0) << "optiboot answers every universal command with 0";
}

TEST_F(OnUno, PagesWrittenReadBackInRunsOf256FromOneAddress)
{
    // The two pages differ, so swapped pages, or a second page written over the first, fail the
    // comparison with first + second.
    const Bytes first = Pattern(128, 0x11, 3);
    const Bytes second = Pattern(128, 0x80, 7);
    // The sync in SetUp has already written to the line, so only the growth from here on counts.
    const std::size_t writesBefore = wire.line.seen.WriteSizes.size();
    ASSERT_TRUE(link.ProgramFlashPage(0x1000, first, kProgramMicros, error)) << error;
    // 0x1080 is 0x1000 + 128: the pages touch, and one read of 256 bytes covers both exactly.
    ASSERT_TRUE(link.ProgramFlashPage(0x1080, second, kProgramMicros, error)) << error;
    // The address and the page share one write.
    EXPECT_EQ(wire.line.seen.WriteSizes.size(), writesBefore + 2);
    // The address request takes 4 bytes; the page request has 4 before the data, 128 of data and 1
    // to close it: 137 in all.
    EXPECT_EQ(wire.line.seen.WriteSizes.back(), 4u + 4 + 128 + 1);

    ASSERT_TRUE(link.LoadAddress(0x1000, error)) << error;
    Bytes both(256, 0);
    ASSERT_TRUE(link.ReadFlash(both, error)) << error;
    EXPECT_EQ(both, first + second);
    // The loader moved on by itself: the next read is the next 256 bytes.
    Bytes next(256, 0);
    ASSERT_TRUE(link.ReadFlash(next, error)) << error;
    // The test wrote nothing here, so the expected bytes come from the board's memory. These
    // addresses count bytes: 0x1000 + 256 = 0x1100.
    EXPECT_EQ(next, Bytes(board.Memory().Flash.begin() + 0x1100, board.Memory().Flash.begin() + 0x1200));
}

TEST_F(OnUno, APageTakesItsBytesOnTheWireAndTheChipsTimes)
{
    const std::int64_t start = wire.Now();
    ASSERT_TRUE(link.ProgramFlashPage(0x0000, Bytes(128, 0x42), kProgramMicros, error)) << error;
    // Ten bits a character: 10 / 115200 s is 86.8 µs.
    const std::int64_t character = 87; // 115200 8N1, rounded up
    // Sent are the address request (4) and the page request (4 + 128 + 1 = 133), each answered
    // with 2 bytes: 141 characters, or 12,267 µs.
    const std::int64_t wireTime = (4 + 133 + 2 + 2) * character;
    // The erase runs while the data come; the write follows the last byte.
    EXPECT_LE(wire.Now() - start, wireTime + emulator::kUnoPageWriteMicros + 1000);
    // Fails if the link reports the page as done before the chip has finished writing it.
    EXPECT_GE(wire.Now() - start, wireTime + emulator::kUnoPageWriteMicros - 1000);
}

TEST_F(OnUno, LeavingStartsTheApplicationWhichAnswersNothing)
{
    ASSERT_TRUE(link.LeaveProgramming(error)) << error;
    // Virtual time moves only when something advances it, so the hand-over to the application has
    // to be given its time here.
    wire.line.clock.Advance(50'000);
    EXPECT_FALSE(board.InLoader(wire.Now()));
    std::array<std::uint8_t, 3> signature{};
    EXPECT_FALSE(link.ReadSignature(signature, error));
    EXPECT_EQ(error, "no answer to STK_READ_SIGN");
}

TEST(Stk500v1Sync, FailsWithoutAResetAndAtAWrongRate)
{
    {
        EmulatedUno board; // powered on: the application runs
        StkLine wire{board};
        Stk500v1Link link{wire.Port()};
        std::string error;
        const std::int64_t start = wire.Now();
        EXPECT_FALSE(link.Synchronise(3, kAttemptMicros, error));
        EXPECT_EQ(error, "no answer to STK_GET_SYNC");
        // Giving up before all three attempts have run their full time would fail here.
        EXPECT_GE(wire.Now() - start, 3 * kAttemptMicros);
    }
    {
        EmulatedUno board;
        StkLine wire{board, 57600};
        // This board is reset, unlike the one above, so its loader does run and the rate is what
        // stands in the way.
        wire.ResetBoard();
        Stk500v1Link link{wire.Port()};
        std::string error;
        EXPECT_FALSE(link.Synchronise(3, kAttemptMicros, error));
    }
}

TEST(Stk500v1Sync, ASecondAttemptReachesALoaderThatMissedTheFirst)
{
    // Sent right at the reset, the first request is lost before the receiver is on.
    EmulatedUno board;
    StkLine wire{board};
    const std::int64_t resetAt = wire.Now();
    // With 1 ms to settle instead of 100, the first request goes out 2 ms after resetAt.
    wire.ResetBoard(1);
    Stk500v1Link link{wire.Port()};
    std::string error;
    ASSERT_TRUE(link.Synchronise(3, kAttemptMicros, error)) << error;
    // The first attempt waits until about 502 ms after resetAt, so an answer later than 500 ms
    // belongs to a further attempt.
    EXPECT_GT(wire.Now(), resetAt + kAttemptMicros);
    std::array<std::uint8_t, 3> signature{};
    // Shows that the lost request left nothing behind that the next answer could be confused with.
    EXPECT_TRUE(link.ReadSignature(signature, error)) << error;
}

// Answers from a far end that does not keep to the protocol, each with its text.
struct AnswerCase {
    // Becomes part of the test's name, so it must be unique and hold only characters that
    // GoogleTest accepts there.
    const char* Name;
    // When empty, the peer schedules nothing and the link runs into its deadline.
    Bytes Answer;
    const char* Text;
};

class Stk500v1Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Stk500v1Answers, NameTheRequestAndWhatWasWrong)
{
    ReactingPeer peer;
    // The request is two bytes long, so the answer starts once it is complete.
    peer.AfterReceiving(2, Reply(GetParam().Answer));
    StkLine wire{peer};
    Stk500v1Link link{wire.Port()};
    std::array<std::uint8_t, 3> signature{};
    std::string error;
    EXPECT_FALSE(link.ReadSignature(signature, error));
    EXPECT_EQ(error, GetParam().Text);
    // The peer saw one request and nothing more: a bad answer leads neither to a retry nor to a
    // new sync.
    EXPECT_EQ(peer.Sent(), (Bytes{0x75, 0x20}));
}

// A full answer has 5 bytes: 0x14, three of signature, 0x10. The first byte is judged before the
// length: 0x41 0x10 is reported as not in sync, not as stopped after 2 of 5. The last byte is
// judged once all five are there.
INSTANTIATE_TEST_SUITE_P(
    Stk500v1, Stk500v1Answers,
    ::testing::Values(AnswerCase{"Silent", {}, "no answer to STK_READ_SIGN"},
                      AnswerCase{"NoSync", {0x15}, "the loader is out of sync at STK_READ_SIGN (STK_NOSYNC)"},
                      AnswerCase{"NotInSync", {0x41, 0x10}, "the answer to STK_READ_SIGN is not in sync (0x41)"},
                      AnswerCase{"CutShort", {0x14, 0x1E, 0x95},
                                 "the answer to STK_READ_SIGN stopped after 3 of 5 bytes"},
                      AnswerCase{"Failed", {0x14, 0x1E, 0x95, 0x0F, 0x11},
                                 "STK_READ_SIGN failed (STK_FAILED instead of STK_OK)"},
                      AnswerCase{"OtherEnd", {0x14, 0x1E, 0x95, 0x0F, 0x7F},
                                 "STK_READ_SIGN failed (0x7F instead of STK_OK)"}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

TEST(Stk500v1Answers, ALateAnswerIsWaitedOutBeforeTheNextRequest)
{
    // The rest of the first answer comes after its deadline; the next request must not
    // take it for its own.
    ReactingPeer peer;
    // The first byte comes in time, then 250 ms pass before the second, which is too long for the
    // first call.
    peer.AfterReceiving(2, ReplyScript{{0x14}, {0x1E, 250'000}} + Reply({0x95, 0x0F, 0x10}));
    // The peer counts bytes over the whole run, so 4 means the end of the second request. Anything
    // extra sent between the two would set this answer off too early.
    peer.AfterReceiving(4, Reply({0x14, 0x1E, 0x98, 0x01, 0x10}));
    StkLine wire{peer};
    Stk500v1Link link{wire.Port()};
    std::array<std::uint8_t, 3> signature{};
    std::string error;
    EXPECT_FALSE(link.ReadSignature(signature, error));
    ASSERT_TRUE(link.ReadSignature(signature, error)) << error;
    // The two scripted signatures differ in their last two bytes, which shows whose answer was
    // read: 0x95 0x0F would be the late one.
    EXPECT_EQ(signature, (std::array<std::uint8_t, 3>{0x1E, 0x98, 0x01}));
}

} // namespace
} // namespace tavlik::test
