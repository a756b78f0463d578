// The probe sent at rates other than the loader's own, bit by bit on the RX pin of the
// simulated chip, with the rig honouring the host's line: a loader that times the
// probe's first byte answers at the rate it came at and says what it measured; a host
// at another rate than a loader that does not measure gets nothing, as on a real line.

#include "AvrRigFixture.h"
#include "protocol/Link2Frame.h"

#include <sstream>

namespace tavlik::test {
namespace {

struct ProbeCase {
    int Baud;
    const char* Mcu;
};

std::string CaseName(const ::testing::TestParamInfo<ProbeCase>& info)
{
    return std::string(info.param.Mcu) + "_" + std::to_string(info.param.Baud);
}

// The clock and own rate of the part's build.
std::optional<std::pair<std::uint32_t, int>> BuildOf(const std::string& mcu)
{
    std::istringstream builds(TAVLIK_FIRMWARE_BUILDS);
    for (std::string build; std::getline(builds, build, ',');) {
        const std::size_t first = build.find(':');
        const std::size_t second = build.find(':', first + 1);
        if (build.substr(0, first) == mcu && second != std::string::npos)
            return std::pair{std::uint32_t(std::stoul(build.substr(first + 1, second - first - 1))),
                             std::stoi(build.substr(second + 1))};
    }
    return std::nullopt;
}

class ProbeAtAnyRate : public LoaderOnRig, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeAtAnyRate, IsAnsweredAtTheRateItCameAt)
{
    const ProbeCase& c = GetParam();
    const auto build = BuildOf(c.Mcu);
    ASSERT_TRUE(build) << "no firmware build for " << c.Mcu << ": " << TAVLIK_FIRMWARE_BUILDS;
    const auto [clock, ownRate] = *build;
    StartRig({"--mcu", c.Mcu, "--frequency", std::to_string(clock), "--host-line"},
             FirmwareFile(std::string("tavlik-boot-") + c.Mcu + ".elf"));
    if (IsSkipped() || HasFailure())
        return;
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());

    ASSERT_TRUE(line.SetLine(c.Baud, true));
    const Bytes got = line.Exchange(link2::RequestFrame(link2::Command::Identify),
                                    7 + link2::kIdentityFullSize, 2s);
    const std::optional<link2::Identity> identity = link2::FindIdentity(got);
    if (!identity) {
        // Whether this loader times the probe at all: its identity at its own rate says.
        ASSERT_TRUE(line.SetLine(ownRate, true));
        ASSERT_TRUE(Control().Quiet(300, 10s));
        const Bytes own = line.Exchange(link2::RequestFrame(link2::Command::Identify), 7 + link2::kIdentityFullSize, 2s);
        const std::optional<link2::Identity> ownIdentity = link2::FindIdentity(own);
        ASSERT_TRUE(ownIdentity.has_value()) << "the loader answers no probe at its own rate " << ownRate;
        if (!ownIdentity->Has(link2::kMeasuredRate))
            GTEST_SKIP() << "the loader does not offer to time the probe (no measured-rate ability); it answers "
                         << got.size() << " bytes at " << c.Baud << " bit/s (its own rate is " << ownRate << ")";
        FAIL() << "the loader offers to time the probe but did not answer it at " << c.Baud
               << " with an identity (" << got.size() << " bytes came)";
    }
    if (!identity->Has(link2::kMeasuredRate))
        GTEST_SKIP() << "the loader does not offer to time the probe (no measured-rate ability); it answered at "
                     << c.Baud << " bit/s, its own rate";
    const int answeredAt = link2::RateMade(identity->ClockHz, identity->LineUbrr, identity->LineDoubleSpeed);
    EXPECT_LE(std::abs(answeredAt - c.Baud) * 100, 2 * c.Baud) << "answered at " << answeredAt;
    EXPECT_EQ(identity->AtOtherRate(), c.Baud != ownRate);
    ASSERT_GT(identity->BitsTimed, 0) << "the loader measured nothing";
    // Its measurement gives its clock back, to within what the host allows.
    const std::uint64_t measured = std::uint64_t(identity->CyclesTimed) * std::uint64_t(c.Baud) / identity->BitsTimed;
    EXPECT_LE(std::llabs(std::int64_t(measured) - std::int64_t(clock)) * 100, 3 * std::int64_t(clock))
        << "measured " << measured << " Hz";
    EXPECT_EQ(link2::LoaderClock(*identity, c.Baud), clock);

    // And it goes on at that rate: a ping, and its page checksums.
    const auto replies = [&](const Bytes& request, std::size_t dataSize) {
        const Bytes answer = line.Exchange(request, 7 + dataSize, 2s);
        link2::ReplyReader reader(4096);
        for (const std::uint8_t b : answer)
            if (reader.Feed(b) == link2::ReplyReader::Step::Whole)
                return std::optional<link2::Reply>(reader.Taken());
        return std::optional<link2::Reply>();
    };
    const auto ping = replies(link2::RequestFrame(link2::Command::Ping), 0);
    ASSERT_TRUE(ping) << "no answer to a ping at " << c.Baud;
    EXPECT_EQ(ping->State, link2::Status::Ok);
    Bytes range;
    link2::AppendU16(range, 0);
    link2::AppendU16(range, 4);
    const auto crcs = replies(link2::RequestFrame(link2::Command::PageCrcs, range), 16);
    ASSERT_TRUE(crcs);
    EXPECT_EQ(crcs->Data.size(), 16u);
}

INSTANTIATE_TEST_SUITE_P(Rates, ProbeAtAnyRate,
                         ::testing::Values(ProbeCase{9600, "atmega644"}, ProbeCase{57600, "atmega644"},
                                           ProbeCase{115200, "atmega644"}, ProbeCase{250000, "atmega328p"},
                                           ProbeCase{1'000'000, "atmega328p"}, ProbeCase{115200, "atmega328p"}),
                         CaseName);

// The rig's line itself: a host at another rate than the loader's is heard as noise and
// hears nothing, one at the same rate but in 8N1 too; the loader's own line works.
TEST_F(LoaderOnRig, AHostAtAnotherRateOrFrameGetsNoAnswerFromTheClassicLoader)
{
    StartRig({"--host-line"});
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    const int own = std::stoi(kLoaderBaud);
    struct Line {
        int Baud;
        bool Classic;
        bool Answers;
    };
    for (const Line& l : {Line{own, true, true}, Line{57600, true, false}, Line{own, false, false},
                          Line{own * 2, true, false}, Line{own, true, true}}) {
        ASSERT_TRUE(line.SetLine(l.Baud, l.Classic));
        const Bytes got = line.Exchange({'V'}, 2, 500ms);
        if (l.Answers)
            EXPECT_EQ(got, (Bytes{2, 1})) << l.Baud << (l.Classic ? " 8E2" : " 8N1");
        else
            EXPECT_TRUE(got.empty()) << l.Baud << (l.Classic ? " 8E2" : " 8N1") << ": " << got.size() << " bytes";
        // Whatever the loader made of the noise, it is over once the line was quiet.
        ASSERT_TRUE(Control().Quiet(300, 10s));
    }
}

// The rig's bits on the pin, timed by a program on the core: the probe's first byte at
// each rate has its edges where its bit pattern puts them.
class PinAtRate : public LoaderOnRig, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(PinAtRate, CarriesTheProbesFirstByteBitByBit)
{
    const ProbeCase& c = GetParam();
    const auto build = BuildOf(c.Mcu);
    ASSERT_TRUE(build);
    const auto [clock, ownRate] = *build;
    StartRig({"--mcu", c.Mcu, "--frequency", std::to_string(clock), "--host-line"},
             std::string(TAVLIK_PIN_TIMER_DIR) + "/pin-timer-" + c.Mcu + ".elf");
    if (IsSkipped() || HasFailure())
        return;
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    ASSERT_TRUE(line.SetLine(c.Baud, true));
    ASSERT_TRUE(Control().Quiet(50, 10s));
    EXPECT_TRUE(line.Exchange({LINK2_REQUEST_START}, 1, 20ms).empty());
    // The report comes at the program's own rate a tenth of a second later.
    ASSERT_TRUE(line.SetLine(ownRate, true));
    const Bytes report = line.Read(2 + 2 * 9, 2s);
    ASSERT_GE(report.size(), 2u);
    ASSERT_EQ(report[0], 0x55);
    ASSERT_EQ(report[1], 9) << "edges after the start bit's";
    ASSERT_EQ(report.size(), 2u + 2 * 9);
    // 0xA5 in 8E2: start 0, then 1 0 1 0 0 1 0 1, parity 0, stop 1.
    const int bitTimes[] = {1, 2, 3, 4, 6, 7, 8, 9, 10};
    const double bit = double(clock) / c.Baud;
    for (int i = 0; i < 9; ++i) {
        const int cycles = report[2 + 2 * i] | report[3 + 2 * i] << 8;
        // The program polls the pin in a loop of a few cycles; the rig rounds a bit to a cycle.
        EXPECT_NEAR(cycles, bitTimes[i] * bit, 8 + bitTimes[i]) << "edge " << i << " at " << c.Baud;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, PinAtRate,
                         ::testing::Values(ProbeCase{9600, "atmega644"}, ProbeCase{57600, "atmega644"},
                                           ProbeCase{115200, "atmega644"}, ProbeCase{250000, "atmega328p"},
                                           ProbeCase{1'000'000, "atmega328p"}),
                         CaseName);

} // namespace
} // namespace tavlik::test
