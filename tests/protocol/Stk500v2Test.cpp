// The STK500 version 2 framing against the emulated Mega 2560 loader, and its failure
// texts against a scripted far end.

#include "ReactingPeer.h"
#include "StkLine.h"
#include "WireBytes.h"
#include "emulator/EmulatedMega.h"
#include "protocol/Stk500v2.h"

#include <gtest/gtest.h>

namespace tavlik::test {
namespace {

using emulator::EmulatedMega;
using stk500v2::Fuse;

// The wait for one sign-on attempt.
constexpr std::int64_t kAttemptMicros = 300'000;
constexpr std::int64_t kProgramMicros = 9'000;

// Board, port and link are declared in the order they depend on one another, which is also the
// order they are built in.
class OnMega : public ::testing::Test {
protected:
    void SetUp() override
    {
        wire.ResetBoard();
        std::string signOn;
        // The tests start with the sign-on done, so its message has already used up a sequence
        // number.
        ASSERT_TRUE(link.Synchronise(4, kAttemptMicros, signOn, error)) << error;
        EXPECT_EQ(signOn, "AVRISP_2");
    }

    EmulatedMega board;
    StkLine wire{board};
    Stk500v2Link link{wire.Port()};
    std::string error;
};

TEST_F(OnMega, NamesItsPartFusesAndVersion)
{
    std::array<std::uint8_t, 3> signature{};
    ASSERT_TRUE(link.ReadSignature(signature, error)) << error;
    EXPECT_EQ(signature, (std::array<std::uint8_t, 3>{0x1E, 0x98, 0x01}));
    std::uint8_t low = 0, high = 0, extended = 0, lock = 0;
    ASSERT_TRUE(link.ReadFuse(Fuse::Low, low, error)) << error;
    ASSERT_TRUE(link.ReadFuse(Fuse::High, high, error)) << error;
    ASSERT_TRUE(link.ReadFuse(Fuse::Extended, extended, error)) << error;
    ASSERT_TRUE(link.ReadLock(lock, error)) << error;
    // Compared as one list, so a failure shows all four bytes together.
    EXPECT_EQ((Bytes{low, high, extended, lock}), (Bytes{0xFF, 0xD8, 0xFD, 0xCF}));
    std::uint8_t major = 0, minor = 0;
    ASSERT_TRUE(link.GetParameter(stk500v2::kParameterSoftwareMajor, major, error)) << error;
    ASSERT_TRUE(link.GetParameter(stk500v2::kParameterSoftwareMinor, minor, error)) << error;
    // The minor number has two digits here, hence the factor 100: 2 * 100 + 10 = 210.
    EXPECT_EQ(major * 100 + minor, 210);
    EXPECT_TRUE(link.EnterProgramming(error)) << error;
}

TEST_F(OnMega, EveryMessageHasTheNextSequenceNumberAndItsChecksum)
{
    // 255 messages on: the number wraps, and the loader echoes it still.
    for (int i = 0; i < 255; ++i) {
        std::uint8_t lock = 0;
        ASSERT_TRUE(link.ReadLock(lock, error)) << error;
    }
    // The number is 8 bits wide. The sign-on took 1, so the loop starts at 2, and 2 + 255 = 257
    // wraps to 1. On the way it passes through 255 and 0.
    EXPECT_EQ(link.NextSequence(), 1);
    // The frame, worked out by hand: start, sequence 7, size 2, token, body, XOR.
    EXPECT_EQ(StkV2Message(7, Bytes{0x03, 0x91}), (Bytes{0x1B, 0x07, 0x00, 0x02, 0x0E, 0x03, 0x91, 0x1B ^ 0x07 ^ 0x02 ^ 0x0E ^ 0x03 ^ 0x91}));
}

TEST_F(OnMega, PagesWrittenInOrderReadBackFromOneAddressAboveTheFirst64K)
{
    const Bytes first = Pattern(256, 0x10, 5);
    const Bytes second = Pattern(256, 0x99, 11);
    // Pages from 0 on, as the loader's own erase count expects, up to one above 64 KB.
    for (std::uint32_t page = 0; page < 258; ++page) {
        // The address is loaded once. From then on the loader moves to the next page by itself, so
        // a skipped or repeated page would shift all later ones.
        if (page == 0) {
            ASSERT_TRUE(link.LoadAddress(0, false, error)) << error;
        }
        // Pages below 256 are filled with their own number. If the upper part of the address got
        // lost, the read at 0x10000 would return page 0, all zeros, instead of first. The
        // conditional yields a temporary, which the reference keeps alive for this pass.
        const Bytes& data = page == 256 ? first : page == 257 ? second : Bytes(256, std::uint8_t(page));
        ASSERT_TRUE(link.ProgramFlash(data, kProgramMicros, error)) << error;
    }
    // Flash addresses count 16-bit words here, so byte 0x10000 is word 0x8000. The flag is true
    // because the target lies above 64 KB.
    ASSERT_TRUE(link.LoadAddress(0x10000 / 2, true, error)) << error;
    Bytes back(256, 0), next(256, 0);
    ASSERT_TRUE(link.ReadFlash(back, error)) << error;
    // No new address: this read has to carry on at byte 0x10100, where page 257 begins.
    ASSERT_TRUE(link.ReadFlash(next, error)) << error;
    EXPECT_EQ(back, first);
    EXPECT_EQ(next, second);
}

TEST_F(OnMega, ChipEraseIsAnsweredFailedAndEepromReadsFromTwiceTheAddress)
{
    std::uint8_t status = 0;
    // True means that an answer came, not that the chip was erased; the loader's verdict is in
    // status.
    ASSERT_TRUE(link.ChipErase(status, error)) << error;
    EXPECT_EQ(status, stk500v2::kStatusFailed);

    const Bytes data = Pattern(16, 0x40, 1);
    ASSERT_TRUE(link.LoadAddress(0x100, false, error)) << error;
    // Allows 4 ms for each of the 16 bytes, 64 ms together.
    ASSERT_TRUE(link.ProgramEeprom(data, 16 * 4'000, error)) << error;
    // Looks into the board's memory, because reading back through the link could not show where
    // the bytes landed.
    EXPECT_EQ(Bytes(board.Memory().Eeprom.begin() + 0x100, board.Memory().Eeprom.begin() + 0x110), data);
    Bytes back(16, 0);
    // A write takes the loaded address as it is, a read doubles it: 0x80 * 2 = 0x100. Loading
    // 0x100 again would read from 0x200.
    ASSERT_TRUE(link.LoadAddress(0x80, false, error)) << error;
    ASSERT_TRUE(link.ReadEeprom(back, error)) << error;
    EXPECT_EQ(back, data);
}

TEST_F(OnMega, TheLockTakesOnlyTheBootBitsAndLeavingStartsTheLoaderAgainWhenErased)
{
    // A programmed bit reads 0. The lock starts as 0xCF (1100 1111), and 0xC3 (1100 0011) clears
    // bits 2 and 3 as well.
    ASSERT_TRUE(link.ProgramLock(0xC3, error)) << error; // BLB0x and BLB1x programmed
    std::uint8_t lock = 0;
    ASSERT_TRUE(link.ReadLock(lock, error)) << error;
    EXPECT_EQ(lock, 0xC3);
    ASSERT_TRUE(link.LeaveProgramming(error)) << error;
    wire.line.clock.Advance(200'000);
    // An erased application runs through to the loader, which listens again.
    std::string signOn;
    // There is no reset before this sign-on, so an answer proves that the loader came back by
    // itself.
    EXPECT_TRUE(link.Synchronise(2, kAttemptMicros, signOn, error)) << error;
}

TEST(Stk500v2Sync, AProgrammedMegaLeavesForItsApplicationWithoutAByte)
{
    emulator::BoardMemory memory = emulator::MegaAsShipped();
    // A first byte other than 0xFF means the application is no longer erased. It is set before the
    // board is built from this memory.
    memory.Flash[0] = 0x0C;
    EmulatedMega board{memory};
    StkLine wire{board};
    wire.ResetBoard();
    // Lets the loader's wait for a first byte run out before the link sends anything; a sign-on
    // sent earlier could still catch the loader.
    wire.line.clock.Advance(emulator::kMegaFirstByteWaitMicros);
    Stk500v2Link link{wire.Port()};
    std::string signOn, error;
    EXPECT_FALSE(link.Synchronise(2, kAttemptMicros, signOn, error));
    EXPECT_EQ(error, "no answer to CMD_SIGN_ON");
}

struct AnswerCase {
    const char* Name;
    Bytes Answer;
    const char* Text;
};

// The sequence number is a parameter so that a case can also answer with one that does not match
// the request.
Bytes LockAnswer(std::uint8_t sequence, const Bytes& body) { return StkV2Message(sequence, body); }

// Works on its own copy. The checksum is the last byte, and flipping one bit of it is sure to make
// it wrong. The message must not be empty.
Bytes WithWrongChecksum(Bytes message)
{
    message.back() ^= 0x01;
    return message;
}

class Stk500v2Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Stk500v2Answers, NameTheCommandAndWhatWasWrong)
{
    ReactingPeer peer;
    // A new link numbers its first message 1. The frame has 5 bytes of header, 6 of body and 1 of
    // checksum, so the peer answers after 12 bytes.
    const Bytes request = StkV2Message(1, Bytes{0x1A, 4, 0x58, 0, 0, 0});
    peer.AfterReceiving(request.size(), Reply(GetParam().Answer));
    StkLine wire{peer};
    Stk500v2Link link{wire.Port()};
    std::uint8_t lock = 0;
    std::string error;
    EXPECT_FALSE(link.ReadLock(lock, error));
    EXPECT_EQ(error, GetParam().Text);
    // Whatever the answer was, the request went out once and nothing followed it.
    EXPECT_EQ(peer.Sent(), request);
}

// Shows the order of the checks. The header comes first: NoToken also ends in a wrong checksum
// (0x00, where the XOR gives 0xC4), yet the token is what gets named. A full lock answer has 5 + 4
// + 1 = 10 bytes, but a failure may be shorter, as its own size field says. SecondStatus begins
// with a good status and fails on the one at its end.
INSTANTIATE_TEST_SUITE_P(
    Stk500v2, Stk500v2Answers,
    ::testing::Values(
        AnswerCase{"Silent", {}, "no answer to CMD_READ_LOCK_ISP"},
        AnswerCase{"Noise", {0x55, 0x55, 0x55, 0x55, 0x55},
                   "the answer to CMD_READ_LOCK_ISP does not begin with MESSAGE_START (0x55)"},
        AnswerCase{"OldSequence", LockAnswer(0, {0x1A, 0x00, 0xCF, 0x00}),
                   "the answer to CMD_READ_LOCK_ISP has sequence number 0 instead of 1"},
        AnswerCase{"NoToken", {0x1B, 0x01, 0x00, 0x04, 0x0F, 0x1A, 0x00, 0xCF, 0x00, 0x00},
                   "the answer to CMD_READ_LOCK_ISP has no TOKEN (0x0F)"},
        AnswerCase{"WrongChecksum", WithWrongChecksum(LockAnswer(1, {0x1A, 0x00, 0xCF, 0x00})),
                   "the answer to CMD_READ_LOCK_ISP has a wrong checksum"},
        AnswerCase{"CutShort", Bytes{0x1B, 0x01, 0x00, 0x04, 0x0E, 0x1A, 0x00},
                   "the answer to CMD_READ_LOCK_ISP stopped after 7 of 10 bytes"},
        AnswerCase{"ChecksumErrorAnswer", LockAnswer(1, {0xB0, 0xC1}),
                   "the loader found a wrong checksum in CMD_READ_LOCK_ISP"},
        AnswerCase{"OtherCommand", LockAnswer(1, {0x18, 0x00, 0xFF, 0x00}),
                   "the answer to CMD_READ_LOCK_ISP is for command 0x18"},
        AnswerCase{"Failed", LockAnswer(1, {0x1A, 0xC0}), "CMD_READ_LOCK_ISP failed (STATUS_CMD_FAILED)"},
        AnswerCase{"SecondStatus", LockAnswer(1, {0x1A, 0x00, 0xCF, 0x80}),
                   "CMD_READ_LOCK_ISP failed (STATUS_CMD_TOUT)"}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

} // namespace
} // namespace tavlik::test
