// What a noisy line, a stray byte or a reset of the board's own can do to the loader:
// never act on a damaged byte, never keep a present application from starting.

#include "AvrRigFixture.h"

#include <algorithm>

namespace tavlik::test {
namespace {

const std::string kAnnouncement = "Tavlik hello application 1.0\r\n";

class LoaderOnNoisyLine : public LoaderOnRig, public ::testing::WithParamInterface<std::string> {};

TEST_P(LoaderOnNoisyLine, ARequestWithADamagedParameterByteIsDroppedUnanswered)
{
    StartRig({"--lock", "0xFF"});
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    ASSERT_EQ(line.WriteBuffer(VariedBytes(256, 6)), (Bytes{'W', '+'}));
    // The page number of 'P' is damaged (or lost, and the byte after it overrun): a
    // wrong page must not be programmed. The byte after the request is no command.
    std::optional<std::uint64_t> sent = Control().Received();
    ASSERT_TRUE(sent);
    ASSERT_TRUE(Control().LineError(*sent + 1, GetParam()));
    EXPECT_EQ(line.Exchange({'P', 7, 7}, 2, 400ms), Bytes{});
    ASSERT_TRUE(Control().Quiet(300));
    EXPECT_EQ(BlockOf(line.ReadPage(7), 256, 'M'), Bytes(256, 0xFF));
    // The dropped 'P' spent the buffer.
    EXPECT_EQ(line.Exchange({'P', 7}, 2), (Bytes{'P', '-'}));

    // The same for the lock byte of 'L'.
    sent = Control().Received();
    ASSERT_TRUE(sent);
    ASSERT_TRUE(Control().LineError(*sent + 1, GetParam()));
    EXPECT_EQ(line.Exchange({'L', 0xCF, 0xCF}, 2, 400ms), Bytes{});
    ASSERT_TRUE(Control().Quiet(300));
    EXPECT_EQ(Control().Lock(), 0xFFu);
    EXPECT_EQ(line.Exchange({'V'}, 2), (Bytes{2, 1}));
}

INSTANTIATE_TEST_SUITE_P(Errors, LoaderOnNoisyLine, ::testing::Values("framing", "parity", "overrun"),
                         [](const auto& each) { return each.param; });

TEST_F(LoaderOnRig, TheRestOfARequestWithADamagedByteIsNotTakenForCommands)
{
    StartRig();
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    const Bytes before = BlockOf(line.Exchange({'R'}, 259), 256, 'R');
    // A page buffer of version queries, its sixth byte damaged: no answer at all, not
    // 'W' '-' and not the versions.
    const Bytes versions(256, 'V');
    const std::optional<std::uint64_t> sent = Control().Received();
    ASSERT_TRUE(sent);
    ASSERT_TRUE(Control().LineError(*sent + 6, "parity"));
    EXPECT_EQ(line.WriteBuffer(versions), Bytes{});
    ASSERT_TRUE(Control().Quiet(300));
    EXPECT_EQ(BlockOf(line.Exchange({'R'}, 259), 256, 'R'), before);
}

TEST_F(LoaderOnRig, StrayBytesInTheFirstSecondDoNotKeepTheApplicationFromStarting)
{
    StartRig({"--application", kHelloHex});
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    // A block with a wrong checksum is answered but claims nothing; a letter whose
    // request never comes whole is dropped.
    EXPECT_EQ(line.WriteBuffer(Bytes(256, 0x11), 1), (Bytes{'W', '-'}));
    EXPECT_EQ(line.Exchange({'E', 3}, 2, 50ms), Bytes{});
    const std::string text = line.ReadUntil(kAnnouncement, 4s);
    EXPECT_NE(text.find(kAnnouncement), std::string::npos) << text;
}

// A request that only reads, alone in the first second, is answered and claims
// nothing; a second one after it claims the loader, as a classic host's version query
// ('V', then 'v') does, so that its next job finds the loader still there.
struct ReadingRequest {
    const char* Name;
    Bytes Request;
    std::size_t ReplySize;
};

void PrintTo(const ReadingRequest& request, std::ostream* out)
{
    *out << request.Name;
}

class LoneReadingRequest : public LoaderOnRig, public ::testing::WithParamInterface<ReadingRequest> {};

TEST_P(LoneReadingRequest, IsAnsweredAndTheApplicationStartsAfterTheSecond)
{
    StartRig({"--application", kHelloHex});
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    EXPECT_EQ(line.Exchange(GetParam().Request, GetParam().ReplySize).size(), GetParam().ReplySize);
    const std::string text = line.ReadUntil(kAnnouncement, 4s);
    EXPECT_NE(text.find(kAnnouncement), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Letters, LoneReadingRequest,
                         ::testing::Values(ReadingRequest{"BootVersion", {'V'}, 2},
                                           ReadingRequest{"ProgramVersion", {'v'}, 2},
                                           ReadingRequest{"PageBuffer", {'R'}, 259},
                                           ReadingRequest{"Fuses", {'B'}, 7}),
                         [](const auto& each) { return std::string(each.param.Name); });

TEST_F(LoaderOnRig, TwoReadingRequestsClaimTheLoaderUntilStart)
{
    StartRig({"--application", kHelloHex});
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    EXPECT_EQ(line.Exchange({'V'}, 2), (Bytes{2, 1}));
    EXPECT_EQ(line.Exchange({'v'}, 2), (Bytes{1, 0}));
    // Long past the second: still the loader, no announcement.
    EXPECT_EQ(line.Read(1, 2500ms), Bytes{});
    EXPECT_EQ(line.Exchange({'V'}, 2), (Bytes{2, 1}));
    EXPECT_EQ(line.Exchange({'S'}, 2), (Bytes{'S', '+'}));
    const std::string text = line.ReadUntil(kAnnouncement, 4s);
    EXPECT_NE(text.find(kAnnouncement), std::string::npos) << text;
}

struct ResetCase {
    const char* Kind;
    const char* Flags; // what the application is told
    bool AtOnce;       // or after the loader's second
};

void PrintTo(const ResetCase& reset, std::ostream* out)
{
    *out << reset.Kind;
}

class ResetOfABoard : public LoaderOnRig, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetOfABoard, StartsAPresentApplicationAtOnceOnlyAfterItsOwnResets)
{
    StartRig({"--application", kHelloHex});
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    ASSERT_NE(line.ReadUntil(kAnnouncement, 4s).find(kAnnouncement), std::string::npos);

    ASSERT_TRUE(Control().Reset(GetParam().Kind));
    const auto reset = std::chrono::steady_clock::now();
    const std::string flags = std::string("Reset flags ") + GetParam().Flags + "\r\n";
    const std::string text = line.ReadUntil(flags, 4s);
    const double seconds = Seconds(std::chrono::steady_clock::now() - reset);
    ASSERT_NE(text.find(flags), std::string::npos) << text;
    if (GetParam().AtOnce)
        EXPECT_LT(seconds, 0.5);
    else
        EXPECT_GT(seconds, 0.8);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ResetOfABoard,
                         ::testing::Values(ResetCase{"watchdog", "0x08", true}, ResetCase{"brown-out", "0x04", true},
                                           ResetCase{"external", "0x02", false}, ResetCase{"power-on", "0x01", false}),
                         [](const auto& each) {
                             std::string name = each.param.Kind;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

TEST_F(LoaderOnRig, AnEepromWriteWaitsForTheLockBitWriteBeforeIt)
{
    // The datasheet forbids an EEPROM write while SPM runs; the rig counts any that
    // start, and carries none of them out.
    StartRig();
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    const Bytes data = VariedBytes(16, 9);
    Bytes requests = {'L', 0xEF, 'E', 0};
    requests.insert(requests.end(), data.begin(), data.end());
    requests.push_back(Checksum(data));
    ASSERT_TRUE(Control().Burst(requests.size()));
    EXPECT_EQ(line.Exchange(requests, 4), (Bytes{'L', '+', 'E', '+'}));
    EXPECT_EQ(Control().Violations(), 0u);
    EXPECT_EQ(BlockOf(line.Exchange({'O', 0}, 19), 16, 'O'), data);
}

} // namespace
} // namespace tavlik::test
