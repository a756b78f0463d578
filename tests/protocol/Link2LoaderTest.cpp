// Our loader's extended protocol from the host's side, on the emulated loader in
// virtual time: the choice between it and the classic commands, pages streamed beside
// the programming, a page that fails in the middle, noise on the way to the loader,
// checksums, the framed EEPROM, fuse, lock and start requests, and the faster line.

#include "TestLink.h"
#include "bootloader/Crc32.h"
#include "emulator/VirtualDevice.h"
#include "parts/PartTable.h"
#include "protocol/BoardLoaders.h"
#include "protocol/Link2Frame.h"
#include "support/VariedBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

namespace tavlik::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Page callbacks of WritePages: go on after every page, and go on noting each.
bool GoOn(std::size_t) { return true; }
PageDone Noting(std::vector<std::size_t>& done)
{
    return [&done](std::size_t index) {
        done.push_back(index);
        return true;
    };
}

class Link2Host : public ::testing::Test {
protected:
    explicit Link2Host(LinkTiming timing = LinkTiming::Fast) : line(device, timing)
    {
        device.OfferLink2(true);
        line.SetLine(115200, 0, 2);
        image.resize(0x10000);
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = std::uint8_t(i * 31 + (i >> 8) * 7);
    }

    // Our own loader's loaders on line, as a host holds them.
    static std::unique_ptr<BoardLoaders> OwnLoaders(TestLink& on, OwnLoaderSettings settings = {})
    {
        return std::make_unique<BoardLoaders>(LoaderKind::Classic, *on.link, [](const std::string&) {},
                                              StkLoaderSettings{}, settings);
    }

    // The loader a job of needs runs on, begun as every job is; fails the test when
    // Begin does not succeed.
    BootLoader& Job(OwnLoaderSettings settings = {}, Abilities needs = {})
    {
        loaders = OwnLoaders(line, settings);
        return Job(*loaders, needs);
    }
    BootLoader& Job(BoardLoaders& on, Abilities needs = {})
    {
        BootLoader& chosen = on.ForJob(needs, Log());
        Begin(chosen);
        return chosen;
    }
    LoaderLog Log()
    {
        return [this](const std::string& text) { log.push_back(text); };
    }

    // Begin, as every job does; fails the test when it does not succeed.
    void Begin(BootLoader& chosen)
    {
        std::string error;
        ASSERT_TRUE(chosen.Begin(Log(), error)) << error;
    }

    static bool UsesLink2(const BootLoader& chosen) { return chosen.Name() == "Link 2"; }
    void End(BootLoader& chosen)
    {
        chosen.End([this](const std::string& text) { log.push_back(text); });
    }

    std::vector<int> AllApplicationPages()
    {
        std::vector<int> pages(248);
        std::iota(pages.begin(), pages.end(), 0);
        return pages;
    }

    bool FlashHoldsImage(int firstPage, int pages)
    {
        const auto& flash = device.Memory().Flash;
        return std::equal(image.begin() + firstPage * 256, image.begin() + (firstPage + pages) * 256,
                          flash.begin() + firstPage * 256);
    }

    // Virtual time the wire needs for count bytes at 115200, 8E2.
    static std::int64_t WireMicros(std::int64_t count) { return count * 12'000'000 / 115200; }

    // The host's port runs 8N1.
    bool PlainFrame() const
    {
        return line.port->Dcb.Parity == SerialConfig::NoParity && line.port->Dcb.StopBits == SerialConfig::OneStopBit;
    }

    // How many whole request frames bytes is, one after the other; -1 when they are not.
    static int RequestFrames(const Bytes& bytes)
    {
        int frames = 0;
        for (std::size_t at = 0; at < bytes.size(); ++frames) {
            if (bytes[at] != link2::kRequestStart || at + 3 > bytes.size())
                return -1;
            at += 3 + link2::ReadU16(bytes, at + 1) + 2;
            if (at > bytes.size())
                return -1;
        }
        return frames;
    }

    emulator::VirtualDevice device;
    TestLink line;
    std::unique_ptr<BoardLoaders> loaders;
    std::vector<std::string> log;
    Bytes image;
};

TEST_F(Link2Host, ChoosesLink2WhereTheLoaderAnswersTheProbe)
{
    BootLoader& chosen = Job();
    EXPECT_TRUE(UsesLink2(chosen));
    EXPECT_EQ(log, (std::vector<std::string>{"Protocol: Link 2\r\n"}));
    EXPECT_EQ(chosen.Target(), kATmega644);
    EXPECT_TRUE(chosen.Can().Has(Ability::PageChecksums));
    // The link test's versions come with the part it sits on.
    std::array<std::uint8_t, 4> version{};
    std::string error;
    ASSERT_TRUE(chosen.ReadVersion(version, error)) << error;
    EXPECT_EQ(version, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "Part: ATmega644, signature 1E 96 09: 65536 bytes of flash in 256-byte pages, boot section "
                      "at 0xF800, 2048 bytes of EEPROM\r\n");
}

TEST_F(Link2Host, SendsAClassicOnlyLoaderNothingButTheProbeAndWaitsOnlyForALateAnswer)
{
    const Bytes probe = link2::RequestFrame(link2::Command::Identify);
    for (const LinkTiming timing : {LinkTiming::Standard, LinkTiming::Fast}) {
        SCOPED_TRACE(timing == LinkTiming::Fast ? "fast" : "standard");
        emulator::VirtualDevice classicOnly;
        // It calls itself 2.0, as our loader with Link 2 does: the version decides nothing.
        classicOnly.Memory().Version = {2, 0, 3, 4};
        TestLink classicLine(classicOnly, timing);
        classicLine.SetLine(115200, 0, 2);
        // What a job on the classic loader costs up to its first request.
        const std::int64_t before = classicLine.Now();
        classicLine.link->DrainInput();
        const std::int64_t classicWait = classicLine.Now() - before;

        const std::unique_ptr<BoardLoaders> classicLoaders = OwnLoaders(classicLine);
        const std::int64_t started = classicLine.Now();
        BootLoader& chosen = Job(*classicLoaders);
        std::string error;
        chosen.DrainInput();
        // The same wait, and with fast timing the time a late answer has to begin.
        // (The in-memory line's write returns once the probe has arrived; a real port's
        // returns at once and the probe's way runs inside it.)
        const std::int64_t lateAnswer =
            timing == LinkTiming::Fast ? kLateAnswerMicros + WireMicros(std::int64_t(probe.size()) + 1) : 0;
        EXPECT_LE(classicLine.Now() - started, classicWait + WireMicros(std::int64_t(probe.size())) + lateAnswer + 10);
        EXPECT_FALSE(UsesLink2(chosen));
        EXPECT_EQ(chosen.Target(), kClassicPart);
        EXPECT_TRUE(log.empty());

        // A job's worth of requests: past the probe, nothing but the classic letters.
        ASSERT_TRUE(chosen.WritePages(std::vector<int>{0, 1}, image, GoOn, error)) << error;
        std::array<std::uint8_t, 4> fuses{};
        ASSERT_TRUE(chosen.ReadFuseBytes(fuses, error)) << error;
        Bytes expected = probe;
        for (int page = 0; page < 2; ++page) {
            expected.push_back('W');
            const auto data = image.begin() + page * 256;
            expected.insert(expected.end(), data, data + 256);
            expected.push_back(std::uint8_t(-std::accumulate(data, data + 256, 0u)));
            expected.insert(expected.end(), {'P', std::uint8_t(page)});
        }
        expected.push_back('B');
        EXPECT_EQ(classicOnly.Received(), expected);
    }
}

TEST_F(Link2Host, NeverSendsTheProbeWhenToldToOrForASelfTest)
{
    struct Case {
        const char* Name;
        ProtocolChoice Protocol;
        Abilities Needs;
    };
    for (const Case& c : {Case{"classic", ProtocolChoice::Classic, {Ability::ReadVersion}},
                          Case{"self test", ProtocolChoice::Auto, {Ability::PageBuffer}}}) {
        SCOPED_TRACE(c.Name);
        const std::size_t before = device.Received().size();
        BootLoader& chosen = Job({c.Protocol, 0}, c.Needs);
        chosen.DrainInput();
        std::array<std::uint8_t, 4> version{};
        std::string error;
        ASSERT_TRUE(chosen.ReadVersion(version, error)) << error;
        EXPECT_FALSE(UsesLink2(chosen));
        EXPECT_EQ(Bytes(device.Received().begin() + std::ptrdiff_t(before), device.Received().end()),
                  (Bytes{'V', 'v'}));
    }
    // The choice holds for one job: the next one probes again.
    loaders = OwnLoaders(line);
    EXPECT_FALSE(UsesLink2(Job(*loaders, {Ability::PageBuffer})));
    EXPECT_TRUE(UsesLink2(Job(*loaders)));
}

TEST_F(Link2Host, RefusesAPageBeyondTheImageBeforeAByteGoesOut)
{
    struct Case {
        ProtocolChoice Protocol;
        const char* Error;
    };
    for (const Case& c : {Case{ProtocolChoice::Auto, "Link 2 loader: page 2 lies beyond an image of 512 bytes"},
                          Case{ProtocolChoice::Classic, "classic loader: page 2 lies beyond an image of 512 bytes"}}) {
        SCOPED_TRACE(c.Error);
        BootLoader& chosen = Job({c.Protocol, 0});
        const std::size_t before = device.Received().size();
        std::vector<std::size_t> done;
        std::string error;
        EXPECT_FALSE(chosen.WritePages(std::vector<int>{0, 2}, std::span(image).first(512),
                                       Noting(done), error));
        EXPECT_EQ(error, c.Error);
        EXPECT_TRUE(done.empty());
        EXPECT_EQ(device.Received().size(), before);
    }
}

TEST_F(Link2Host, ReadVersionSaysWhyWhenTheClassicLoaderIsSilent)
{
    BootLoader& chosen = Job({ProtocolChoice::Classic, 0});
    device.Faults().Silent = true;
    std::array<std::uint8_t, 4> version{};
    std::string error;
    EXPECT_FALSE(chosen.ReadVersion(version, error));
    EXPECT_EQ(error, "Error RS at ReadVersion");
}

TEST_F(Link2Host, StreamsPagesAtTheWiresPace)
{
    BootLoader& chosen = Job();
    const std::vector<int> pages = AllApplicationPages();
    std::vector<std::size_t> done;
    std::string error;
    const std::int64_t started = line.Now();
    ASSERT_TRUE(chosen.WritePages(pages, image, Noting(done), error)) << error;
    const std::int64_t took = line.Now() - started;
    EXPECT_TRUE(FlashHoldsImage(0, 248));
    ASSERT_EQ(done.size(), 248u);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    // Bound by the line, with the frames' few bytes beside the page's 256: the
    // programming of one page hides behind the next one's way down the line.
    EXPECT_LT(took, WireMicros(248 * 256) * 106 / 100);
}

// A page number travels in 16 bits: one outside the flash, and so one beyond them, is
// refused before a byte goes out, never cut to another page (0x10000 would be page 0).
TEST_F(Link2Host, APageOrAddressOutsideThePartIsRefusedNotCut)
{
    BootLoader& chosen = Job();
    const std::size_t before = device.Received().size();
    std::string error;
    const Bytes page(256, 0x00);
    for (const int outside : {0x10000, 256, -1}) {
        SCOPED_TRACE(outside);
        const int pages[] = {outside};
        EXPECT_FALSE(chosen.WritePage(outside, page, error));
        EXPECT_EQ(error, "Link 2 loader: page " + std::to_string(outside) + " is not one of the 256 pages of the flash");
        EXPECT_FALSE(chosen.WritePages(pages, image, [](std::size_t) { return true; }, error));
        Bytes back(256);
        EXPECT_FALSE(chosen.ReadPage(outside, back, error));
        std::uint32_t checksum = 0;
        EXPECT_FALSE(chosen.ReadPageChecksums(pages, {&checksum, 1}, error));
    }
    Bytes block(std::size_t(chosen.EepromBlockSize()));
    EXPECT_FALSE(chosen.WriteEeprom(0x800, block, error));
    EXPECT_EQ(error, "Link 2 loader: EEPROM address 2048 is not inside the 2048 bytes of EEPROM");
    EXPECT_FALSE(chosen.ReadEeprom(-16, block, error));
    EXPECT_EQ(device.Received().size(), before);
    EXPECT_EQ(device.Memory().Flash[0], 0xFF);
}

TEST_F(Link2Host, StopsAtAPageThatFailsInTheMiddle)
{
    device.Faults().FailingPage = 100;
    BootLoader& chosen = Job();
    std::vector<std::size_t> done;
    std::string error;
    EXPECT_FALSE(chosen.WritePages(AllApplicationPages(), image, Noting(done), error));
    EXPECT_EQ(error, "Error End PageWrite Status=-(45)");
    EXPECT_EQ(done.size(), 100u);
    EXPECT_TRUE(FlashHoldsImage(0, 100));
    // The page sent behind it was programmed or not; nothing past that.
    EXPECT_EQ(device.Memory().Flash[102 * 256], 0xFF);
}

TEST_F(Link2Host, StopsStreamingWhenAskedOnceThePagesOnTheirWayAreAnswered)
{
    BootLoader& chosen = Job();
    const std::size_t before = device.Received().size();
    std::vector<std::size_t> done;
    std::string error;
    EXPECT_FALSE(chosen.WritePages(AllApplicationPages(), image,
                                   [&done](std::size_t index) {
                                       done.push_back(index);
                                       return done.size() < 5;
                                   },
                                   error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(done, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    // Five pages and the one on its way behind the fifth, no more.
    const std::size_t frame = 3 + 1 + 2 + 256 + 2;
    EXPECT_EQ(device.Received().size() - before, 6 * frame);
    EXPECT_TRUE(FlashHoldsImage(0, 6));
    // Its answer taken, the line is ready for the next request.
    std::array<std::uint8_t, 4> fuses{};
    ASSERT_TRUE(chosen.ReadFuseBytes(fuses, error)) << error;
}

TEST_F(Link2Host, SendsAgainWhatNoiseBroke)
{
    BootLoader& chosen = Job();
    // A bit flipped in page 3's data on the way, after the six bytes of the probe.
    device.Faults().FlipReceivedByte = device.Received().size() + 3 * 263 + 100;
    std::string error;
    const std::vector<int> pages = {0, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(chosen.WritePages(pages, image, GoOn, error)) << error;
    EXPECT_TRUE(FlashHoldsImage(0, 8));
    // The broken page and the one behind it went out once more.
    const std::size_t frame = 3 + 1 + 2 + 256 + 2;
    EXPECT_EQ(device.Received().size(), 6 + 10 * frame);
}

TEST_F(Link2Host, ReadsChecksumsAndPages)
{
    std::copy(image.begin(), image.end(), device.Memory().Flash.begin());
    BootLoader& chosen = Job();
    std::vector<int> pages = AllApplicationPages();
    pages.erase(pages.begin() + 70, pages.begin() + 80); // two runs
    std::vector<std::uint32_t> checksums(pages.size());
    std::string error;
    ASSERT_TRUE(chosen.ReadPageChecksums(pages, checksums, error)) << error;
    for (std::size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(checksums[i], Crc32(std::span(image).subspan(std::size_t(pages[i]) * 256, 256))) << pages[i];
    Bytes page(256);
    ASSERT_TRUE(chosen.ReadPage(255, page, error)) << error;
    EXPECT_TRUE(std::equal(page.begin(), page.end(), image.begin() + 255 * 256));
}

TEST_F(Link2Host, DoesEepromFusesLockAndStartInFrames)
{
    BootLoader& chosen = Job();
    std::string error;
    const Bytes block = VariedBytes(16, 5);
    ASSERT_TRUE(chosen.WriteEeprom(0x7F0, block, error)) << error;
    Bytes back(16);
    ASSERT_TRUE(chosen.ReadEeprom(0x7F0, back, error)) << error;
    EXPECT_EQ(back, block);
    std::array<std::uint8_t, 4> fuses{};
    ASSERT_TRUE(chosen.ReadFuseBytes(fuses, error)) << error;
    EXPECT_EQ(fuses, device.Memory().FuseBytes);
    ASSERT_TRUE(chosen.WriteLockBits(0xEF, error)) << error;
    EXPECT_EQ(device.Memory().FuseBytes[1], 0xEF);
    // No classic letter went out for any of it: the probe and four frames.
    EXPECT_EQ(RequestFrames(device.Received()), 5);

    // An erased application is not started: the classic text of a '-'.
    EXPECT_FALSE(chosen.StartProgram(error));
    EXPECT_EQ(error, "Error End StartProgram Status=-(45)");
    device.Memory().Flash[0] = 0x0C;
    ASSERT_TRUE(chosen.StartProgram(error)) << error;
    EXPECT_TRUE(device.Started());
}

TEST_F(Link2Host, ReportsASilentLoaderWithTheClassicTexts)
{
    BootLoader& chosen = Job();
    device.Faults().Silent = true;
    std::string error;
    EXPECT_FALSE(chosen.WriteEeprom(0, Bytes(16, 1), error));
    EXPECT_EQ(error, "Error RS at WriteEep End");
    Bytes page(256);
    EXPECT_FALSE(chosen.ReadPage(3, page, error));
    EXPECT_EQ(error, "Error RS at ReadPage Read Data");
    EXPECT_FALSE(chosen.WritePage(3, page, error));
    EXPECT_EQ(error, "Error RS at PageWrite End");
}

// The pages the loader vouched for: a verify right after the job that wrote them asks
// nothing but the probe. So a device that acknowledges a page and stores something else
// is not seen by that verify; one after any other job, a reset or a new opening of the
// port asks it again (the next test).
class ConfirmedPagesHost : public Link2Host {
protected:
    // The write job: the checksums, then the pages that differ, as WriteProgram asks.
    void WriteJob(BoardLoaders& on, const std::function<void(BootLoader&)>& beforeEnd = {})
    {
        BootLoader& writer = Job(on);
        ASSERT_TRUE(UsesLink2(writer));
        const std::vector<int> pages = AllApplicationPages();
        std::vector<std::uint32_t> checksums(pages.size());
        std::string error;
        ASSERT_TRUE(writer.ReadPageChecksums(pages, checksums, error)) << error;
        std::vector<int> differing;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (checksums[i] != ImageCrc(pages[i]))
                differing.push_back(pages[i]);
        }
        ASSERT_TRUE(writer.WritePages(differing, image, GoOn, error)) << error;
        if (beforeEnd)
            beforeEnd(writer);
        End(writer);
    }
    // The verify's checksums of every application page, and what it sent past the probe.
    std::vector<std::uint32_t> VerifyJob(BoardLoaders& on, Bytes& sentPastProbe)
    {
        BootLoader& verifier = Job(on);
        EXPECT_TRUE(UsesLink2(verifier));
        const std::size_t before = device.Received().size();
        const std::vector<int> pages = AllApplicationPages();
        std::vector<std::uint32_t> checksums(pages.size());
        std::string error;
        EXPECT_TRUE(verifier.ReadPageChecksums(pages, checksums, error)) << error;
        End(verifier);
        sentPastProbe.assign(device.Received().begin() + std::ptrdiff_t(before), device.Received().end());
        return checksums;
    }
    std::uint32_t ImageCrc(int page) { return Crc32(std::span(image).subspan(std::size_t(page) * 256, 256)); }
    std::uint32_t FlashCrc(int page)
    {
        return Crc32(std::span(device.Memory().Flash).subspan(std::size_t(page) * 256, 256));
    }
    // The device holds what the image has in pages [first, end).
    void FlashHolds(int first, int end)
    {
        std::copy(image.begin() + first * 256, image.begin() + end * 256, device.Memory().Flash.begin() + first * 256);
    }
};

TEST_F(ConfirmedPagesHost, AVerifyRightAfterTheWriteAsksNothingForThePagesWrittenOrFoundEqual)
{
    FlashHolds(0, 100); // found equal by their checksums; the others written
    loaders = OwnLoaders(line, {ProtocolChoice::Auto, 1'152'000});
    WriteJob(*loaders);
    ASSERT_TRUE(FlashHoldsImage(0, 248));
    Bytes sent;
    const std::vector<std::uint32_t> checksums = VerifyJob(*loaders, sent);
    for (int page = 0; page < 248; ++page)
        EXPECT_EQ(checksums[std::size_t(page)], ImageCrc(page)) << page;
    // Not even the faster line: the job needs none.
    EXPECT_EQ(sent, Bytes{});
    EXPECT_EQ(log.back(), "Protocol: Link 2\r\n");
}

TEST_F(ConfirmedPagesHost, AsksAgainOnceAnythingMayHaveChangedTheFlashSince)
{
    struct Case {
        const char* Name;
        bool InTheWriteJob; // else between the write's job and the verify's
        std::function<void(BootLoader& writer)> Between;
    };
    const Case cases[] = {
        {"nothing", false, [](BootLoader&) {}},
        {"a job on Link 2", false,
         [this](BootLoader&) {
             BootLoader& other = Job(*loaders);
             std::array<std::uint8_t, 4> fuses{};
             std::string error;
             EXPECT_TRUE(other.ReadFuseBytes(fuses, error)) << error;
             End(other);
         }},
        {"a self test on the classic commands", false,
         [this](BootLoader&) {
             BootLoader& classic = Job(*loaders, {Ability::PageBuffer});
             EXPECT_FALSE(UsesLink2(classic));
             End(classic);
         }},
        {"the port opened anew", false,
         [this](BootLoader&) {
             line.port->Close();
             EXPECT_TRUE(line.port->Open(0));
         }},
        {"a reset of the board", false, [this](BootLoader&) { loaders->Forget(); }},
        {"the lock bits", true,
         [](BootLoader& writer) {
             std::string error;
             EXPECT_TRUE(writer.WriteLockBits(0xFF, error)) << error;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        device.Memory().Flash.fill(0xFF);
        loaders = OwnLoaders(line);
        BootLoader* writer = nullptr;
        WriteJob(*loaders, [&](BootLoader& chosen) {
            writer = &chosen;
            if (c.InTheWriteJob)
                c.Between(chosen);
        });
        ASSERT_NE(writer, nullptr);
        // A device that acknowledged page 5 and holds something else in it.
        device.Memory().Flash[5 * 256 + 9] ^= 0x10;
        if (!c.InTheWriteJob)
            c.Between(*writer);
        Bytes sent;
        const std::vector<std::uint32_t> checksums = VerifyJob(*loaders, sent);
        if (c.Name == std::string("nothing")) {
            EXPECT_EQ(sent, Bytes{});
            EXPECT_EQ(checksums[5], ImageCrc(5));
            continue;
        }
        EXPECT_EQ(checksums[5], FlashCrc(5));
        EXPECT_NE(checksums[5], ImageCrc(5));
        EXPECT_EQ(checksums[6], ImageCrc(6));
    }
}

TEST_F(ConfirmedPagesHost, AsksForEveryPageTheLoaderDidNotVouchForAndOnlyThose)
{
    struct Case {
        const char* Name;
        std::function<void()> Write; // the job before the verify
        std::vector<std::pair<int, int>> Asked;          // the first page and count of each request
    };
    const Case cases[] = {
        {"pages the write did not cover",
         [this] {
             BootLoader& writer = Job(*loaders);
             std::string error;
             EXPECT_TRUE(writer.WritePages(std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, image, GoOn, error));
             End(writer);
             FlashHolds(10, 248);
         },
         {{10, 64}, {74, 64}, {138, 64}, {202, 46}}},
        // Found equal first, then a write of it that failed: it may hold anything.
        {"a page whose write failed",
         [this] {
             FlashHolds(0, 248);
             device.Faults().FailingPage = 4;
             WriteJob(*loaders, [this](BootLoader& writer) {
                 std::string error;
                 EXPECT_FALSE(writer.WritePages(std::vector<int>{4}, image, GoOn, error));
                 EXPECT_EQ(error, "Error End PageWrite Status=-(45)");
             });
         },
         {{4, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        device.Memory().Flash.fill(0xFF);
        device.Faults() = {};
        loaders = OwnLoaders(line);
        c.Write();
        Bytes sent;
        const std::vector<std::uint32_t> checksums = VerifyJob(*loaders, sent);
        Bytes asked;
        for (const auto& [first, count] : c.Asked) {
            const Bytes frame = link2::RequestFrame(link2::Command::PageCrcs, Bytes{std::uint8_t(first), 0, std::uint8_t(count), 0});
            asked.insert(asked.end(), frame.begin(), frame.end());
        }
        EXPECT_EQ(sent, asked);
        for (int page = 0; page < 248; ++page)
            EXPECT_EQ(checksums[std::size_t(page)], FlashCrc(page)) << page;
    }
}

TEST_F(Link2Host, RunsTheJobOnTheFasterLineAndComesBack)
{
    BootLoader& chosen = Job({ProtocolChoice::Auto, 1'152'000});
    std::string error;
    const std::int64_t started = line.Now();
    ASSERT_TRUE(chosen.WritePages(AllApplicationPages(), image, GoOn, error)) << error;
    const std::int64_t took = line.Now() - started;
    EXPECT_TRUE(FlashHoldsImage(0, 248));
    EXPECT_EQ(log.back(), "Line rate for the job: 1152000\r\n");
    // Bound by the programming now: an erased page is only written, 4.5 ms.
    EXPECT_LT(took, 248 * 5'000 + 200'000);
    EXPECT_EQ(line.port->Dcb.BaudRate, 1'152'000);
    // In 8N1 after the switch, both ends.
    EXPECT_TRUE(PlainFrame());
    ASSERT_TRUE(device.DeviceLine());
    EXPECT_TRUE(device.DeviceLine()->Plain);

    End(chosen);
    EXPECT_EQ(line.port->Dcb.BaudRate, 115200);
    EXPECT_EQ(device.DeviceRate(), 115200);
    EXPECT_FALSE(PlainFrame());
    EXPECT_FALSE(device.DeviceLine()->Plain);
    // The board answers the classic commands at the rate it was found at.
    std::uint8_t version[4];
    EXPECT_EQ(line.link->ReadVersion(version), 1);
}

TEST_F(Link2Host, GoesOnAtTheOldRateWhenTheNewOneDoesNotAnswer)
{
    device.Faults().RateSwitchUnanswered = true;
    BootLoader& chosen = Job({ProtocolChoice::Auto, 1'152'000});
    std::string error;
    const std::vector<int> pages = {0, 1, 2, 3};
    const std::int64_t started = line.Now();
    ASSERT_TRUE(chosen.WritePages(pages, image, GoOn, error)) << error;
    EXPECT_TRUE(FlashHoldsImage(0, 4));
    EXPECT_EQ(log.back(), "Line rate 1152000 did not answer; the job goes on at 115200\r\n");
    EXPECT_EQ(line.port->Dcb.BaudRate, 115200);
    EXPECT_FALSE(PlainFrame());
    // The fall-back costs the loader's half second and a little.
    EXPECT_LT(line.Now() - started, 1'000'000);
    End(chosen);
    std::uint8_t version[4];
    EXPECT_EQ(line.link->ReadVersion(version), 1);
}

TEST_F(Link2Host, Takes8N1AtTheRateItWasFoundAtWhenAskedForThatRate)
{
    BootLoader& chosen = Job({ProtocolChoice::Auto, 115200});
    std::string error;
    const std::int64_t started = line.Now();
    ASSERT_TRUE(chosen.WritePages(AllApplicationPages(), image, [](std::size_t) { return true; }, error)) << error;
    const std::int64_t took = line.Now() - started;
    EXPECT_TRUE(FlashHoldsImage(0, 248));
    EXPECT_EQ(log.back(), "Line rate for the job: 115200\r\n");
    EXPECT_TRUE(PlainFrame());
    // Bound by the wire: ten bits a character instead of twelve. A page request is 263
    // bytes; the switch, its ping and the checksums before the write take a little.
    const std::int64_t plainWire = 248LL * 263 * 10 * 1'000'000 / 115200;
    EXPECT_GT(took, plainWire);
    EXPECT_LT(took, plainWire + 300'000);
    EXPECT_LT(took, WireMicros(248 * 263));

    End(chosen);
    EXPECT_FALSE(PlainFrame());
    std::uint8_t version[4];
    EXPECT_EQ(line.link->ReadVersion(version), 1);
}

TEST_F(Link2Host, ComesBackToTheRateTheProbeWasMeasuredAtNotToTheLoadersOwn)
{
    line.SetLine(57600, 0, 2);
    BootLoader& chosen = Job({ProtocolChoice::Auto, 1'152'000});
    std::string error;
    const std::vector<int> pages = {0, 1, 2, 3};
    ASSERT_TRUE(chosen.WritePages(pages, image, [](std::size_t) { return true; }, error)) << error;
    EXPECT_EQ(log.back(), "Line rate for the job: 1152000\r\n");
    End(chosen);
    EXPECT_EQ(line.port->Dcb.BaudRate, 57600);
    EXPECT_FALSE(PlainFrame());
    ASSERT_TRUE(device.DeviceLine());
    EXPECT_EQ(device.DeviceLine()->Baud, 57600);
    // The last rate request names 57600's UBRR at 18.432 MHz, without the own-rate bit.
    const Bytes back = link2::RequestFrame(link2::Command::SetRate, Bytes{19, 0, 0});
    const Bytes& sent = device.Received();
    EXPECT_NE(std::search(sent.begin(), sent.end(), back.begin(), back.end()), sent.end());
    std::uint8_t version[4];
    EXPECT_EQ(line.link->ReadVersion(version), 1);
}

TEST_F(Link2Host, ReachesTheFasterLineOfALoaderWhoseCrystalIsNotTheClockItNames)
{
    // Built for 18.432 MHz, running on 16 MHz: 1000000 is UBRR 0 at 16 MHz, and 15 %
    // off at the named clock, where no UBRR makes it.
    device.Faults().CrystalHz = 16'000'000;
    BootLoader& chosen = Job({ProtocolChoice::Auto, 1'000'000});
    std::string error;
    const std::vector<int> pages = {0, 1, 2, 3};
    ASSERT_TRUE(chosen.WritePages(pages, image, [](std::size_t) { return true; }, error)) << error;
    EXPECT_EQ(log.back(), "Line rate for the job: 1000000\r\n");
    ASSERT_TRUE(device.DeviceLine());
    EXPECT_EQ(device.DeviceLine()->Baud, 1'000'000);
    EXPECT_TRUE(FlashHoldsImage(0, 4));
    End(chosen);
    EXPECT_EQ(line.port->Dcb.BaudRate, 115200);
}

} // namespace
} // namespace tavlik::test
