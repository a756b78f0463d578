// Tavlik's boot loader's Link 2 in a simulated ATmega644, on a raw line: framed requests beside the classic letters, what a
// broken request does (nothing), pages streamed while the one before is programmed.

#include "AvrRigFixture.h"
#include "bootloader/Crc32.h"
#include "protocol/Link2Frame.h"

#include <algorithm>

namespace tavlik::test {
namespace {

using link2::Command;
using link2::Status;

constexpr std::uint32_t kLink2BootStart = 0xF800;
constexpr std::size_t kPage = 256;

Bytes Args16(std::initializer_list<std::uint32_t> words)
{
    Bytes args;
    for (std::uint32_t word : words)
        link2::AppendU16(args, word);
    return args;
}

Bytes PageArgs(unsigned page, const Bytes& data)
{
    Bytes args = Args16({page});
    args.insert(args.end(), data.begin(), data.end());
    return args;
}

Bytes PageFrame(unsigned page, const Bytes& data)
{
    return link2::RequestFrame(Command::WritePage, PageArgs(page, data));
}

// The replies in bytes, each whole and with a good CRC; fails the test otherwise.
std::vector<link2::Reply> Replies(const Bytes& bytes)
{
    std::vector<link2::Reply> replies;
    link2::ReplyReader reader(2 + 2 + kPage + 1024);
    for (std::uint8_t byte : bytes) {
        const auto step = reader.Feed(byte);
        EXPECT_NE(step, link2::ReplyReader::Step::Broken);
        if (step == link2::ReplyReader::Step::Whole) {
            replies.push_back(reader.Taken());
            reader.Reset();
        }
    }
    EXPECT_EQ(reader.SkippedBytes(), 0u);
    return replies;
}

class Link2RawLineOnRig : public LoaderOnRig {
protected:
    void StartLink2Rig(const std::vector<std::string>& options = {})
    {
        StartRig(options);
        line_ = std::make_unique<RawLine>(Rig().Path());
        ASSERT_TRUE(line_->IsOpen());
    }
    RawLine& Line() { return *line_; }

    // One request, one reply of dataSize bytes of data; its command must match.
    link2::Reply Ask(Command command, const Bytes& args, std::size_t dataSize, std::chrono::milliseconds timeout = 2s)
    {
        const Bytes got = Line().Exchange(link2::RequestFrame(command, args), 7 + dataSize, timeout);
        const auto replies = Replies(got);
        EXPECT_EQ(replies.size(), 1u) << got.size() << " bytes came";
        if (replies.size() != 1)
            return {};
        EXPECT_EQ(replies[0].Command, std::uint8_t(command));
        return replies[0];
    }
    Bytes FlashPage(unsigned page) { return Control().Flash(page * kPage, kPage); }

private:
    std::unique_ptr<RawLine> line_;
};

TEST_F(Link2RawLineOnRig, TheProbeIsAnsweredWithTheIdentityAndTheClassicLettersStillWork)
{
    StartLink2Rig();
    // The probe's six bytes, as the host sends them.
    const Bytes probe{0xA5, 0x01, 0x00, 0x01, 0x66, 0x72};
    EXPECT_EQ(link2::RequestFrame(Command::Identify), probe);
    // The reply's header says how long the identity of this loader's revision is.
    Bytes answer = Line().Exchange(probe, 3);
    ASSERT_EQ(answer.size(), 3u);
    const Bytes rest = Line().Read(std::size_t(link2::ReadU16(answer, 1)) + 2, 2s);
    answer.insert(answer.end(), rest.begin(), rest.end());
    const auto replies = Replies(answer);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].State, Status::Ok);
    const auto identity = link2::ParseIdentity(replies[0].Data);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->Revision, 1);
    EXPECT_EQ(identity->LoaderVersion, (std::array<std::uint8_t, 2>{2, 1}));
    EXPECT_EQ(identity->Signature, (std::array<std::uint8_t, 3>{0x1E, 0x96, 0x09}));
    EXPECT_EQ(identity->FlashSize, 0x10000u);
    EXPECT_EQ(identity->PageSize, kPage);
    EXPECT_EQ(identity->BootStart, kLink2BootStart);
    EXPECT_EQ(identity->EepromSize, 2048);
    EXPECT_EQ(identity->ClockHz, 18'432'000u);
    EXPECT_EQ(identity->OwnUbrr, 9); // 115200 at 18.432 MHz, normal speed
    EXPECT_FALSE(identity->OwnDoubleSpeed);
    EXPECT_EQ(identity->WriteWindow, 2);
    EXPECT_TRUE(identity->Has(link2::kStreamingWrites) && identity->Has(link2::kPageChecksums));
    EXPECT_TRUE(identity->Has(link2::kRateSwitch));

    // The classic commands beside the frames, exactly as before.
    EXPECT_EQ(Line().Exchange({'V'}, 2), (Bytes{2, 1}));
    const Bytes data = VariedBytes(kPage, 4);
    ASSERT_EQ(Line().WriteBuffer(data), (Bytes{'W', '+'}));
    EXPECT_EQ(Line().Exchange({'P', 9}, 2), (Bytes{'P', '+'}));
    EXPECT_EQ(BlockOf(Line().ReadPage(9), kPage, 'M'), data);
    // A command it does not know is answered as such, and does nothing.
    EXPECT_EQ(Ask(Command(0x7E), {}, 0).State, Status::Unknown);
}

struct BrokenRequest {
    const char* Name;
    int CrcOffset;         // added to the CRC's low byte
    const char* LineError; // on the page's tenth byte, or nullptr
    bool TooLong;          // a length above a page write's
};

void PrintTo(const BrokenRequest& broken, std::ostream* out)
{
    *out << broken.Name;
}

class Link2BrokenRequestOnRig : public Link2RawLineOnRig, public ::testing::WithParamInterface<BrokenRequest> {};

TEST_P(Link2BrokenRequestOnRig, IsNeverActedOnNorAnsweredAndItsDataIsNotTakenForLetters)
{
    StartLink2Rig({"--lock", "0xFF"});
    // The page data are classic requests: 'P' 5, 'L' 0xCF and 'V'; none of them may act.
    Bytes data;
    while (data.size() < kPage)
        data.insert(data.end(), {'P', 5, 'L', 0xCF, 'V', 'V', 'V', 'V'});
    data.resize(kPage);
    ASSERT_EQ(Line().WriteBuffer(VariedBytes(kPage, 2)), (Bytes{'W', '+'})); // a buffer 'P' could program
    Bytes frame = PageFrame(3, data);
    const BrokenRequest& broken = GetParam();
    frame[frame.size() - 2] = std::uint8_t(frame[frame.size() - 2] + broken.CrcOffset);
    if (broken.TooLong) {
        constexpr std::size_t kLength = 3 + kPage + 1;
        frame[1] = std::uint8_t(kLength & 0xFF);
        frame[2] = std::uint8_t(kLength >> 8);
        frame.push_back(0);
    }
    if (broken.LineError) {
        const auto sent = Control().Received();
        ASSERT_TRUE(sent);
        ASSERT_TRUE(Control().LineError(*sent + 16, broken.LineError)); // a byte of the page
    }
    ASSERT_TRUE(Control().Burst(frame.size()));
    EXPECT_EQ(Line().Exchange(frame, 1, 400ms), Bytes{});
    ASSERT_TRUE(Control().Quiet(100));
    EXPECT_EQ(FlashPage(3), Bytes(kPage, 0xFF));
    EXPECT_EQ(FlashPage(5), Bytes(kPage, 0xFF));
    EXPECT_EQ(Control().Lock(), 0xFFu);
    // The loader reads again once the line was quiet.
    EXPECT_EQ(Ask(Command::Ping, {}, 0).State, Status::Ok);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Link2BrokenRequestOnRig,
                         ::testing::Values(BrokenRequest{"WrongCrc", 1, nullptr, false},
                                           BrokenRequest{"ParityError", 0, "parity", false},
                                           BrokenRequest{"FramingError", 0, "framing", false},
                                           BrokenRequest{"ByteLost", 0, "overrun", false},
                                           BrokenRequest{"LengthTooLarge", 0, nullptr, true}),
                         [](const auto& each) { return std::string(each.param.Name); });

TEST_F(Link2RawLineOnRig, PagesStreamWithTwoUnansweredAndAPageThatDoesNotTakeFailsAlone)
{
    // Bit 0 of flash byte 0x0403 (page 4) no longer erases: a page with a 1 there
    // cannot be programmed.
    StartLink2Rig({"--worn-byte", "0x0403"});
    constexpr unsigned kPages = 8;
    std::vector<Bytes> data;
    for (unsigned page = 0; page < kPages; ++page) {
        data.push_back(VariedBytes(kPage, 20 + page));
        data.back()[3] |= 0x01;
    }
    // As the host does: two requests out, then the next one as each reply comes.
    Bytes first = PageFrame(0, data[0]);
    const Bytes second = PageFrame(1, data[1]);
    first.insert(first.end(), second.begin(), second.end());
    const auto started = std::chrono::steady_clock::now();
    Line().Exchange(first, 0);
    Bytes replies;
    for (unsigned page = 0; page < kPages; ++page) {
        const Bytes got = Line().Read(9, 2s);
        ASSERT_EQ(got.size(), 9u) << "no reply for page " << page;
        replies.insert(replies.end(), got.begin(), got.end());
        if (page + 2 < kPages)
            Line().Exchange(PageFrame(page + 2, data[page + 2]), 0);
    }
    const double seconds = Seconds(std::chrono::steady_clock::now() - started);
    const auto answers = Replies(replies);
    ASSERT_EQ(answers.size(), kPages);
    for (unsigned page = 0; page < kPages; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(answers[page].Data, Args16({page}));
        EXPECT_EQ(answers[page].State, page == 4 ? Status::Failed : Status::Ok);
        if (page != 4) {
            EXPECT_EQ(FlashPage(page), data[page]);
        }
    }
    // 8 frames of 264 bytes take 0.22 s at 115200; the benchmark measures the rest.
    RecordProperty("eight_streamed_pages_seconds", std::to_string(seconds));

    // The boot section, this loader, is refused; so is a page write of the wrong size.
    const auto boot = Ask(Command::WritePage, PageArgs(kLink2BootStart / kPage, data[0]), 2);
    EXPECT_EQ(boot.State, Status::Refused);
    EXPECT_EQ(boot.Data, Args16({kLink2BootStart / kPage}));
    const Bytes loader = HexImage(ReadWholeFile(kBootHex), kFlashBytes);
    EXPECT_EQ(FlashPage(kLink2BootStart / kPage), Bytes(loader.begin() + kLink2BootStart, loader.begin() + kLink2BootStart + kPage));
    EXPECT_EQ(Ask(Command::WritePage, Args16({6}), 0).State, Status::Refused);
}

TEST_F(Link2RawLineOnRig, PageChecksumsAndReadPagesShowTheFlash)
{
    StartLink2Rig();
    const Bytes data = VariedBytes(kPage, 7);
    ASSERT_EQ(Ask(Command::WritePage, PageArgs(10, data), 2).State, Status::Ok);
    // The whole flash, the boot section included: every page's CRC-32 as the rig holds it.
    const auto started = std::chrono::steady_clock::now();
    const auto crcs = Ask(Command::PageCrcs, Args16({0, 256}), 4 * 256, 5s);
    const double seconds = Seconds(std::chrono::steady_clock::now() - started);
    ASSERT_EQ(crcs.State, Status::Ok);
    ASSERT_EQ(crcs.Data.size(), 4u * 256);
    const Bytes flash = Control().Flash(0, 0x10000);
    ASSERT_EQ(flash.size(), 0x10000u);
    for (unsigned page = 0; page < 256; ++page)
        ASSERT_EQ(link2::ReadU32(crcs.Data, 4 * page), Crc32(std::span(flash).subspan(page * kPage, kPage)))
            << "page " << page;
    RecordProperty("page_crcs_of_256_pages_seconds", std::to_string(seconds));

    const auto page = Ask(Command::ReadPages, Args16({10, 1}), 2 + kPage);
    EXPECT_EQ(page.State, Status::Ok);
    Bytes expected = Args16({10});
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(page.Data, expected);

    // Ranges that leave the flash, or hold nothing, are refused.
    for (const Bytes& range : {Args16({250, 7}), Args16({0, 0}), Args16({256, 1})}) {
        EXPECT_EQ(Ask(Command::PageCrcs, range, 0).State, Status::Refused);
        EXPECT_EQ(Ask(Command::ReadPages, range, 0).State, Status::Refused);
    }
}

TEST_F(Link2RawLineOnRig, EepromFusesLockAndStartGoThroughFrames)
{
    StartLink2Rig({"--fuses", "0xF7,0xDC,0xFC", "--lock", "0xFF"});
    Bytes write = Args16({2030});
    const Bytes data = VariedBytes(18, 3);
    write.insert(write.end(), data.begin(), data.end());
    EXPECT_EQ(Ask(Command::WriteEeprom, write, 0, 3s).State, Status::Ok);
    const auto read = Ask(Command::ReadEeprom, Args16({2030, 18}), 18);
    EXPECT_EQ(read.State, Status::Ok);
    EXPECT_EQ(read.Data, data);
    // Past the EEPROM's end: refused, and nothing written.
    Bytes past = Args16({2040});
    past.insert(past.end(), data.begin(), data.end());
    EXPECT_EQ(Ask(Command::WriteEeprom, past, 0).State, Status::Refused);
    EXPECT_EQ(Ask(Command::ReadEeprom, Args16({2040, 9}), 0).State, Status::Refused);
    EXPECT_EQ(BlockOf(Line().Exchange({'O', 127}, 19), 16, 'O'), Bytes(data.begin() + 2, data.end()));

    const auto fuses = Ask(Command::ReadFuses, {}, 4);
    EXPECT_EQ(fuses.Data, (Bytes{0xF7, 0xFF, 0xFC, 0xDC}));
    EXPECT_EQ(Ask(Command::WriteLock, {0xEF}, 0).State, Status::Ok);
    EXPECT_EQ(Control().Lock(), 0xEFu);
    EXPECT_EQ(Ask(Command::Start, {}, 0).State, Status::Refused); // an erased application
    EXPECT_EQ(Ask(Command::Ping, {}, 0).State, Status::Ok);        // still the loader
}

TEST_F(Link2RawLineOnRig, ASwitchedRateFallsBackUnlessConfirmedAndAfterTwoIdleSeconds)
{
    StartLink2Rig();
    // Once the loader answers, its USART is set up.
    ASSERT_EQ(Ask(Command::Ping, {}, 0).State, Status::Ok);
    const auto own = Control().OutputCharacterCycles();
    ASSERT_TRUE(own);
    // 1,152,000 bit/s at 18.432 MHz: UBRR 1 at double speed. The rig carries any rate,
    // so the USART's own character time shows which rate the loader runs at.
    const Bytes fast = {1, 0, 0x01};
    EXPECT_EQ(Ask(Command::SetRate, fast, 0).State, Status::Ok);
    ASSERT_TRUE(Control().Quiet(5));
    EXPECT_EQ(Control().OutputCharacterCycles(), *own / 10);
    // No good request within 500 ms: back to the rate before, where letters count again.
    ASSERT_TRUE(Control().Quiet(600));
    EXPECT_EQ(Control().OutputCharacterCycles(), *own);
    EXPECT_EQ(Line().Exchange({'V'}, 2), (Bytes{2, 1}));

    // Confirmed by a ping, the rate holds while requests come...
    EXPECT_EQ(Ask(Command::SetRate, fast, 0).State, Status::Ok);
    EXPECT_EQ(Line().Exchange({'V'}, 2, 200ms), Bytes{}); // a letter before the confirmation is noise
    EXPECT_EQ(Ask(Command::Ping, {}, 0).State, Status::Ok);
    ASSERT_TRUE(Control().Quiet(1000));
    EXPECT_EQ(Ask(Command::Ping, {}, 0).State, Status::Ok);
    EXPECT_EQ(Control().OutputCharacterCycles(), *own / 10);
    // ...until none has come for 2 seconds: a host that went away.
    ASSERT_TRUE(Control().Quiet(2100, 10s));
    EXPECT_EQ(Control().OutputCharacterCycles(), *own);
    EXPECT_EQ(Ask(Command::Ping, {}, 0).State, Status::Ok);

    // A divider the USART does not have is refused.
    EXPECT_EQ(Ask(Command::SetRate, {0x00, 0x10, 0x00}, 0).State, Status::Refused);
    EXPECT_EQ(Control().OutputCharacterCycles(), *own);
}

TEST_F(Link2RawLineOnRig, ALockWriteThatDoesNotTakeFails)
{
    StartLink2Rig({"--ignore-lock-writes"});
    EXPECT_EQ(Ask(Command::WriteLock, {0xEF}, 0).State, Status::Failed);
}

} // namespace
} // namespace tavlik::test
