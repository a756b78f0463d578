// Link 2's frames and checksums on their own: the published check values, the probe's
// fixed bytes, replies taken apart byte by byte with noise and damage, the identity
// and the USART settings of a rate.

#include "protocol/Link2Crc.h"
#include "protocol/Link2Frame.h"
#include "protocol/Link2Identity.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tavlik::test {
namespace {

using namespace tavlik::link2;
using Bytes = std::vector<std::uint8_t>;

Bytes Of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A reply frame built by hand, so that the reader is checked against the layout on the
// protocol page rather than against the host's own encoder.
Bytes ReplyFrame(std::uint8_t command, std::uint8_t status, const Bytes& data)
{
    Bytes frame{kReplyStart, std::uint8_t(data.size() + 2), std::uint8_t((data.size() + 2) >> 8), command, status};
    frame.insert(frame.end(), data.begin(), data.end());
    const std::uint16_t crc = Crc16(std::span(frame).subspan(1));
    frame.push_back(std::uint8_t(crc));
    frame.push_back(std::uint8_t(crc >> 8));
    return frame;
}

ReplyReader::Step FeedAll(ReplyReader& reader, const Bytes& bytes)
{
    ReplyReader::Step step = ReplyReader::Step::Incomplete;
    for (const std::uint8_t byte : bytes) {
        step = reader.Feed(byte);
        if (step != ReplyReader::Step::Incomplete)
            break;
    }
    return step;
}

TEST(Link2Checksum, GivesItsPublishedCheckValue)
{
    EXPECT_EQ(Crc16(Of("123456789")), 0x6F91);
    // Going on from a previous result is the same as one pass.
    const Bytes all = Of("123456789");
    EXPECT_EQ(Crc16(std::span(all).subspan(4), Crc16(std::span(all).first(4))), 0x6F91);
}

TEST(Link2Probe, IsSixFixedBytesThatNoClassicLoaderActsOn)
{
    const Bytes probe = RequestFrame(Command::Identify);
    EXPECT_EQ(probe, (Bytes{0xA5, 0x01, 0x00, 0x01, 0x66, 0x72}));
    for (const std::uint8_t byte : probe)
        EXPECT_EQ(std::string_view("VvWRPMCEOBLS+-").find(char(byte)), std::string_view::npos) << int(byte);
}

TEST(Link2Requests, CarryLengthCommandArgumentsAndCrc)
{
    const Bytes frame = RequestFrame(Command::PageCrcs, Bytes{0x00, 0x01, 0xF8, 0x00});
    ASSERT_EQ(frame.size(), 10u);
    EXPECT_EQ(frame[0], kRequestStart);
    EXPECT_EQ(ReadU16(frame, 1), 5);
    EXPECT_EQ(frame[3], 0x12);
    EXPECT_EQ(ReadU16(frame, 8), Crc16(std::span(frame).subspan(1, 7)));
}

TEST(Link2Replies, AreTakenApartByteByByte)
{
    ReplyReader reader(64);
    const Bytes frame = ReplyFrame(0x30, 0, {0xFF, 0xEF, 0xFD, 0xD8});
    // Noise before the start byte is skipped and counted.
    Bytes line{0x00, 0x7E, 0x13};
    line.insert(line.end(), frame.begin(), frame.end());
    ASSERT_EQ(FeedAll(reader, line), ReplyReader::Step::Whole);
    EXPECT_EQ(reader.SkippedBytes(), 3u);
    EXPECT_EQ(reader.Taken().Command, 0x30);
    EXPECT_EQ(reader.Taken().State, Status::Ok);
    EXPECT_EQ(reader.Taken().Data, (Bytes{0xFF, 0xEF, 0xFD, 0xD8}));

    // What the header tells about the rest, for a reader that sleeps rather than polls.
    reader.Reset();
    EXPECT_EQ(reader.Missing(), 7u);
    for (std::size_t i = 0; i < 3; ++i)
        reader.Feed(frame[i]);
    EXPECT_EQ(reader.Missing(), frame.size() - 3);
}

TEST(Link2Replies, WithAnyDamageAreBroken)
{
    const Bytes good = ReplyFrame(0x10, 0, {0x05, 0x00});
    for (std::size_t at = 1; at < good.size(); ++at) {
        Bytes damaged = good;
        damaged[at] ^= 0x04;
        ReplyReader reader(16);
        EXPECT_NE(FeedAll(reader, damaged), ReplyReader::Step::Whole) << "byte " << at;
    }
    // A length above what the reader takes ends the reply at its length.
    ReplyReader small(3);
    EXPECT_EQ(FeedAll(small, ReplyFrame(0x11, 0, Bytes(8, 0x50))), ReplyReader::Step::Broken);
    // As does a length too short for a command and a status.
    ReplyReader reader(16);
    EXPECT_EQ(FeedAll(reader, {kReplyStart, 0x01, 0x00}), ReplyReader::Step::Broken);
}

Bytes IdentityOf644()
{
    return {1,    2,    0,    1,    0,    0x1E, 0x96, 0x09, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00,
            0xF8, 0x00, 0x00, 0x00, 0x08, 0x00, 0x40, 0x19, 0x01, 0x09, 0x00, 0x02, 0xFF, 0x00};
}

TEST(Link2Identity, NamesThePartAndWhatTheLoaderCanDo)
{
    const std::optional<Identity> id = ParseIdentity(IdentityOf644());
    ASSERT_TRUE(id);
    EXPECT_EQ(id->LoaderVersion, (std::array<std::uint8_t, 2>{2, 0}));
    EXPECT_EQ(id->ProgramVersion, (std::array<std::uint8_t, 2>{1, 0}));
    EXPECT_EQ(id->Signature, (std::array<std::uint8_t, 3>{0x1E, 0x96, 0x09}));
    EXPECT_EQ(id->FlashSize, 0x10000u);
    EXPECT_EQ(id->PageSize, 256);
    EXPECT_EQ(id->BootStart, 0xF800u);
    EXPECT_EQ(id->EepromSize, 0x800);
    EXPECT_EQ(id->ClockHz, 18'432'000u);
    EXPECT_EQ(id->OwnUbrr, 9);
    EXPECT_FALSE(id->OwnDoubleSpeed);
    EXPECT_EQ(id->WriteWindow, 2);
    EXPECT_TRUE(id->Has(kRateSwitch));

    EXPECT_EQ(IdentityProblem(*id), "");

    // Sizes that do not fit together are read as they are, and refused by the check.
    Bytes odd = IdentityOf644();
    odd[12] = 200; // a page of 456 bytes (0x1C8)
    ASSERT_TRUE(ParseIdentity(odd));
    EXPECT_EQ(IdentityProblem(*ParseIdentity(odd)), "page size 456, not a power of two from 32 to 512");
    Bytes beyond = IdentityOf644();
    beyond[16] = 0x02; // boot section past the flash
    ASSERT_TRUE(ParseIdentity(beyond));
    EXPECT_EQ(IdentityProblem(*ParseIdentity(beyond)), "boot section at 0x2F800, not on a page inside the 65536 bytes of flash");
    const Bytes whole = IdentityOf644();
    EXPECT_FALSE(ParseIdentity(std::span(whole).first(kIdentitySize - 1)));
    // A later revision's identity is longer; its first fields are read the same.
    Bytes longer = IdentityOf644();
    longer[0] = 2;
    longer.insert(longer.end(), {1, 2, 3, 4, 5});
    ASSERT_TRUE(ParseIdentity(longer));
    EXPECT_EQ(IdentityProblem(*ParseIdentity(longer)), "");
}

// Revision 2: answered at 57600 (UBRR 19), nine bit times measured in 2880 cycles.
Bytes Revision2IdentityOf644()
{
    Bytes id = IdentityOf644();
    id[0] = 2;
    id.insert(id.end(), {19, 0x00, 9, 0x40, 0x0B});
    return id;
}

TEST(Link2Identity, FromRevisionTwoTellsTheRateItIsAnsweredAtAndWhatTheLoaderMeasured)
{
    const std::optional<Identity> id = ParseIdentity(Revision2IdentityOf644());
    ASSERT_TRUE(id);
    EXPECT_EQ(id->LineUbrr, 19);
    EXPECT_FALSE(id->LineDoubleSpeed);
    EXPECT_TRUE(id->AtOtherRate());
    EXPECT_EQ(id->BitsTimed, 9);
    EXPECT_EQ(id->CyclesTimed, 2880);

    // Revision 1 answers at its own rate and measured nothing.
    const std::optional<Identity> first = ParseIdentity(IdentityOf644());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->LineUbrr, first->OwnUbrr);
    EXPECT_FALSE(first->AtOtherRate());
    EXPECT_EQ(first->BitsTimed, 0);
    // A revision-1 identity followed by bytes of no field it knows: they are not read as one.
    Bytes padded = IdentityOf644();
    padded.insert(padded.end(), {19, 0x00, 9, 0x40, 0x0B});
    EXPECT_FALSE(ParseIdentity(padded)->AtOtherRate());
    // A revision 2 cut before its fields is taken as far as it goes.
    const Bytes cut = Revision2IdentityOf644();
    const std::optional<Identity> short2 = ParseIdentity(std::span(cut).first(kIdentitySize));
    ASSERT_TRUE(short2);
    EXPECT_EQ(short2->BitsTimed, 0);

    // A later revision's longer identity is found, its known fields read.
    Bytes later = Revision2IdentityOf644();
    later[0] = 3;
    later.resize(later.size() + 40, 0x77);
    const std::optional<Identity> found = FindIdentity(ReplyFrame(0x01, 0, later));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->LineUbrr, 19);
}

TEST(Link2Identity, TheLoadersClockComesFromTheMeasurementUnlessTheNamedOneLiesWithinItsError)
{
    struct Case {
        const char* What;
        std::uint32_t Named;
        int ProbeBaud;
        std::uint8_t Bits;
        std::uint16_t Cycles;
        std::uint32_t Clock;
    };
    const Case cases[] = {
        {"nothing measured", 18'432'000, 115200, 0, 0, 18'432'000},
        {"exactly the named clock", 18'432'000, 115200, 9, 1440, 18'432'000},
        {"a few cycles off", 18'432'000, 115200, 9, 1446, 18'432'000},
        {"a 16 MHz crystal under an 18.432 MHz build", 18'432'000, 115200, 9, 1250, 16'000'000},
        {"an 18.432 MHz crystal under a 16 MHz build", 16'000'000, 57600, 9, 2880, 18'432'000},
        {"1 Mbit/s, where a cycle is much", 16'000'000, 1'000'000, 9, 146, 16'000'000},
        {"no AVR runs this fast", 16'000'000, 1'000'000, 9, 65535, 16'000'000},
        {"nor this slowly", 16'000'000, 9600, 9, 1, 16'000'000},
        {"no rate of its own", 16'000'000, 0, 9, 1250, 16'000'000},
    };
    for (const Case& c : cases) {
        Identity id;
        id.ClockHz = c.Named;
        id.BitsTimed = c.Bits;
        id.CyclesTimed = c.Cycles;
        EXPECT_EQ(LoaderClock(id, c.ProbeBaud), c.Clock) << c.What;
    }
}

TEST(Link2Identity, IsFoundAmongWhatTheDrainCollected)
{
    const Bytes reply = ReplyFrame(0x01, 0, IdentityOf644());
    Bytes drained{0x5A, 0x33, 0xA5}; // noise, with a start byte of its own
    drained.insert(drained.end(), reply.begin(), reply.end());
    EXPECT_TRUE(FindIdentity(drained));

    // Not from a reply to another command, nor from a refusal, nor from a cut one.
    EXPECT_FALSE(FindIdentity(ReplyFrame(0x02, 0, IdentityOf644())));
    EXPECT_FALSE(FindIdentity(ReplyFrame(0x01, 1, IdentityOf644())));
    EXPECT_FALSE(FindIdentity(std::span(reply).first(reply.size() - 1)));
    // Nor from what a classic loader answers.
    EXPECT_FALSE(FindIdentity(Of("W+M+V\x01\x02")));
}

TEST(Link2Identity, ABeginningIsWaitedForOnlyWhileItMayStillBecomeOne)
{
    const Bytes reply = ReplyFrame(0x01, 0, IdentityOf644());
    // A server between may pass the reply on in pieces: each cut is worth waiting for.
    for (const std::size_t cut : {std::size_t(1), std::size_t(3), std::size_t(18), reply.size() - 1})
        EXPECT_TRUE(MayContinueToIdentity(std::span(reply).first(cut))) << cut;
    // Noise before the beginning does not hide it.
    Bytes noisy{0x33, 0x5A, 0xFF, 0xFF};
    noisy.insert(noisy.end(), reply.begin(), reply.begin() + 10);
    EXPECT_TRUE(MayContinueToIdentity(noisy));
    // Nothing to wait for: a whole reply, a quiet line, a classic loader's bytes, a
    // start byte whose length cannot be an identity's.
    EXPECT_FALSE(MayContinueToIdentity(reply));
    EXPECT_FALSE(MayContinueToIdentity({}));
    EXPECT_FALSE(MayContinueToIdentity(Of("W+M+V\x01\x02")));
    EXPECT_FALSE(MayContinueToIdentity(Bytes{0x5A, 0xFF, 0xFF}));
}

TEST(Link2Rates, AreMadeAsTheLoaderBuildMakesThem)
{
    const struct {
        std::uint32_t Clock;
        int Baud;
        std::uint16_t Ubrr;
        bool DoubleSpeed;
        int ErrorBasisPoints;
    } cases[] = {
        {18'432'000, 115'200, 9, false, 0},
        {18'432'000, 1'152'000, 0, false, 0}, // the fast line, exact at 16 samples a bit
        {18'432'000, 2'304'000, 0, true, 0},
        {16'000'000, 115'200, 16, true, 212},
        {16'000'000, 1'000'000, 0, false, 0},
        {16'000'000, 57'600, 34, true, 79},
    };
    for (const auto& c : cases) {
        const std::optional<RateSetting> setting = RateFor(c.Clock, c.Baud);
        ASSERT_TRUE(setting) << c.Baud;
        EXPECT_EQ(setting->Ubrr, c.Ubrr) << c.Baud;
        EXPECT_EQ(setting->DoubleSpeed, c.DoubleSpeed) << c.Baud;
        EXPECT_EQ(setting->ErrorBasisPoints, c.ErrorBasisPoints) << c.Baud;
    }
    EXPECT_EQ(RateMade(18'432'000, 1, true), 1'152'000);
    // Beyond what double speed with UBRR 0 makes: the closest is far off.
    EXPECT_GT(RateFor(18'432'000, 3'000'000)->ErrorBasisPoints, 2000);
    EXPECT_FALSE(RateFor(18'432'000, 0));
}

} // namespace
} // namespace tavlik::test
