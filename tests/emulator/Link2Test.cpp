// The emulated loader's framed requests, met by the host's own frames and reader: the
// probe, noise that must never act, pages programmed beside the line, checksums, a
// worn page, and the rate switch with its fall-backs.

#include "SimLine.h"
#include "bootloader/Crc32.h"
#include "protocol/Link2Crc.h"
#include "protocol/Link2Frame.h"

#include <gtest/gtest.h>

namespace tavlik::test {
namespace {

using namespace tavlik::link2;
using tavlik::Crc32;
using Bytes = std::vector<std::uint8_t>;

class Link2Device : public ::testing::Test {
protected:
    Link2Device()
    {
        line.device.OfferLink2(true);
        SetRate(115200);
    }

    void SetRate(int baud)
    {
        SerialConfig config;
        line.serial.GetConfig(config);
        config.BaudRate = baud;
        line.serial.SetConfig(config);
    }

    // The replies that come before the line falls quiet for a read time-out.
    std::vector<Reply> Replies(const Bytes& request)
    {
        if (!request.empty())
            line.Send(request);
        std::vector<Reply> replies;
        ReplyReader reader(4096);
        for (const std::uint8_t byte : line.ReadAll()) {
            const ReplyReader::Step step = reader.Feed(byte);
            if (step == ReplyReader::Step::Whole)
                replies.push_back(reader.Taken());
            if (step != ReplyReader::Step::Incomplete)
                reader.Reset();
        }
        return replies;
    }

    Bytes PageWrite(int page, const Bytes& data)
    {
        Bytes args;
        AppendU16(args, std::uint32_t(page));
        args.insert(args.end(), data.begin(), data.end());
        return RequestFrame(Command::WritePage, args);
    }

    Bytes Range(int first, int count)
    {
        Bytes args;
        AppendU16(args, std::uint32_t(first));
        AppendU16(args, std::uint32_t(count));
        return args;
    }

    std::span<const std::uint8_t> FlashPage(int page)
    {
        return std::span(line.device.Memory().Flash).subspan(std::size_t(page) * 256, 256);
    }

    SimLine line;
};

TEST_F(Link2Device, AnswersTheProbeWithThePartItSitsOn)
{
    const std::vector<Reply> replies = Replies(RequestFrame(Command::Identify));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].Command, 0x01);
    const std::optional<Identity> id = ParseIdentity(replies[0].Data);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->Signature, (std::array<std::uint8_t, 3>{0x1E, 0x96, 0x09}));
    EXPECT_EQ(id->FlashSize, 0x10000u);
    EXPECT_EQ(id->BootStart, 0xF800u);
    EXPECT_EQ(id->EepromSize, 0x800);
    EXPECT_EQ(id->ClockHz, 18'432'000u);
    // The versions that 'V' and 'v' answer.
    EXPECT_EQ(id->LoaderVersion, (std::array<std::uint8_t, 2>{1, 2}));
    EXPECT_EQ(id->ProgramVersion, (std::array<std::uint8_t, 2>{3, 4}));
}

TEST_F(Link2Device, KnowingOnlyTheLettersIgnoresTheProbe)
{
    line.device.OfferLink2(false);
    const emulator::DeviceMemory before = line.device.Memory();
    EXPECT_TRUE(line.Exchange(RequestFrame(Command::Identify)).empty());
    EXPECT_EQ(line.Exchange({'V'}), (Bytes{1, 2}));
    EXPECT_TRUE(line.device.Memory().Flash == before.Flash);
}

TEST_F(Link2Device, NeverActsOnABrokenRequest)
{
    // A page whose data holds classic commands: 'L' 0x00 would program every lock bit
    // and 'W' ... 'P' would program a page, were they read as letters.
    Bytes data(256, 0x00);
    const Bytes letters = {'L', 0x00, 'E', 0x00};
    std::copy(letters.begin(), letters.end(), data.begin());
    const Bytes good = PageWrite(5, data);
    const emulator::DeviceMemory before = line.device.Memory();
    for (std::size_t at = 1; at < good.size(); at += 7) {
        Bytes broken = good;
        broken[at] ^= 0x10;
        // And the letters straight after it, before the line has been quiet: the loader
        // cannot tell where a broken request ended, so they are ignored as well.
        broken.insert(broken.end(), letters.begin(), letters.end());
        EXPECT_TRUE(Replies(broken).empty()) << "byte " << at;
    }
    EXPECT_TRUE(line.device.Memory().Flash == before.Flash);
    EXPECT_TRUE(line.device.Memory().Eeprom == before.Eeprom);
    EXPECT_EQ(line.device.Memory().FuseBytes, before.FuseBytes);

    // Once the line has been quiet, the whole request is carried out.
    ASSERT_EQ(Replies(good).size(), 1u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), FlashPage(5).begin()));
}

TEST_F(Link2Device, ProgramsOnePageWhileTheNextArrives)
{
    SetRate(1'152'000);
    Bytes a(256), b(256);
    for (int i = 0; i < 256; ++i) {
        a[std::size_t(i)] = std::uint8_t(i);
        b[std::size_t(i)] = std::uint8_t(255 - i);
    }
    line.device.Memory().Flash[2 * 256] = 0x00; // page 2 holds data: erased before it is written
    line.Send(PageWrite(2, a));
    line.Send(PageWrite(3, b));
    const std::vector<TimedByte> bytes = line.ReadTimed();
    ASSERT_EQ(bytes.size(), 18u); // two replies of nine bytes
    // Page 3, erased, is only written; it waits for page 2, not for the line.
    const std::int64_t between = bytes[17].At - bytes[8].At;
    EXPECT_GE(between, 4500);
    EXPECT_LT(between, 5000);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), FlashPage(2).begin()));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), FlashPage(3).begin()));
}

TEST_F(Link2Device, AnswersEachPageWithItsStatus)
{
    line.device.Faults().FailingPage = 7;
    const Bytes data(256, 0x3C);
    line.Send(PageWrite(6, data));
    line.Send(PageWrite(7, data));
    line.Send(PageWrite(248, data)); // the boot section
    const std::vector<Reply> replies = Replies({});
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].State, Status::Ok);
    EXPECT_EQ(replies[1].State, Status::Failed);
    EXPECT_EQ(ReadU16(replies[1].Data, 0), 7);
    EXPECT_EQ(replies[2].State, Status::Refused);
    EXPECT_EQ(line.device.Memory().Flash[248 * 256], 0xFF);
}

TEST_F(Link2Device, GivesTheChecksumOfEachPage)
{
    for (int i = 0; i < 0x10000; ++i)
        line.device.Memory().Flash[std::size_t(i)] = std::uint8_t(i * 13 + (i >> 8));
    const std::vector<Reply> replies = Replies(RequestFrame(Command::PageCrcs, Range(240, 16)));
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_EQ(replies[0].Data.size(), 64u);
    for (int page = 240; page < 256; ++page)
        EXPECT_EQ(ReadU32(replies[0].Data, std::size_t(page - 240) * 4), Crc32(FlashPage(page))) << page;
    // Past the flash: refused.
    EXPECT_EQ(Replies(RequestFrame(Command::PageCrcs, Range(250, 7)))[0].State, Status::Refused);
}

Bytes SetRateArgs(std::uint16_t ubrr, std::uint8_t flags)
{
    Bytes args;
    AppendU16(args, ubrr);
    args.push_back(flags);
    return args;
}

TEST_F(Link2Device, SwitchesRateAndGoesBackWhenTheNewOneIsNotConfirmed)
{
    // Answered at the old rate; after it the loader hears only the new one.
    ASSERT_EQ(Replies(RequestFrame(Command::SetRate, SetRateArgs(0, 0))).size(), 1u);
    EXPECT_EQ(line.device.DeviceRate(), 1'152'000);
    EXPECT_TRUE(Replies(RequestFrame(Command::Ping)).empty());
    SetRate(1'152'000);
    // Not yet confirmed: a classic letter is noise.
    EXPECT_TRUE(line.Exchange({'V'}).empty());
    ASSERT_EQ(Replies(RequestFrame(Command::Ping)).size(), 1u);
    EXPECT_EQ(line.Exchange({'V'}), (Bytes{1, 2}));

    // Back to its own rate, this time with no confirmation: it returns to the fast one.
    ASSERT_EQ(Replies(RequestFrame(Command::SetRate, SetRateArgs(0, kRateOwn))).size(), 1u);
    EXPECT_EQ(line.device.DeviceRate(), 115200);
    line.clock.Advance(600'000);
    ASSERT_EQ(Replies(RequestFrame(Command::Ping)).size(), 1u);
    EXPECT_EQ(line.device.DeviceRate(), 1'152'000);

    // A host that has gone: after two quiet seconds the loader is at its own rate.
    line.clock.Advance(2'100'000);
    SetRate(115200);
    EXPECT_EQ(line.Exchange({'V'}), (Bytes{1, 2}));
    EXPECT_EQ(line.device.DeviceRate(), 115200);
}

TEST_F(Link2Device, ARateThatCannotBeMetNeverAnswers)
{
    line.device.Faults().RateSwitchUnanswered = true;
    ASSERT_EQ(Replies(RequestFrame(Command::SetRate, SetRateArgs(0, 0))).size(), 1u);
    SetRate(1'152'000);
    EXPECT_TRUE(Replies(RequestFrame(Command::Ping)).empty());
    SetRate(115200);
    line.clock.Advance(600'000);
    EXPECT_EQ(Replies(RequestFrame(Command::Ping)).size(), 1u);
}

} // namespace
} // namespace tavlik::test
