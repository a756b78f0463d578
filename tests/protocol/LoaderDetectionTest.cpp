// Finding the loader on a port: each emulated board is found as its own kind within the
// boards' windows, and the probes leave every one of them as it was, still listening.

#include "TestLink.h"
#include "WireBytes.h"
#include "emulator/EmulatedMega.h"
#include "emulator/EmulatedUno.h"
#include "emulator/VirtualDevice.h"
#include "protocol/ArduinoLoader.h"
#include "protocol/LoaderDetection.h"
#include "protocol/Link2Frame.h"
#include "protocol/Stk500v2.h"
#include "protocol/WiringLoader.h"
#include "wire/ClassicWire.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavlik::test {
namespace {

const LoaderLog kNoLog = [](const std::string&) {};

constexpr std::uint8_t kClassicLetters[] = {'V', 'v', 'W', 'R', 'P', 'M', 'C', 'E', 'O', 'B', 'L', 'S', '+', '-'};

bool IsClassicLetter(std::uint8_t byte)
{
    return std::find(std::begin(kClassicLetters), std::end(kClassicLetters), byte) != std::end(kClassicLetters);
}

// optiboot 4.4's requests that take more than CRC_EOP after their command byte.
bool OptibootTakesParameters(std::uint8_t command)
{
    return command == 0x41 || command == 0x42 || command == 0x45 || command == 0x55 || command == 0x56 ||
           command == 0x64 || command == 0x74 || command == 0x75 || command == 0x51;
}

TEST(LoaderProbes, HoldNoByteThatAnotherLoaderActsOn)
{
    Bytes stk(StkV1Probe().begin(), StkV1Probe().end());
    stk.insert(stk.end(), StkV2Probe().begin(), StkV2Probe().end());
    for (std::size_t i = 0; i < stk.size(); ++i) {
        SCOPED_TRACE("byte " + std::to_string(i));
        EXPECT_FALSE(IsClassicLetter(stk[i])) << "a classic loader would take it for a command";
        EXPECT_NE(stk[i], link2::kRequestStart) << "Link 2 would take it for a request";
        EXPECT_NE(stk[i], '!') << "the Mega's loader counts it towards its monitor";
    }
    // optiboot reads them as requests of a command and CRC_EOP, none with parameters.
    ASSERT_EQ(stk.size() % 2, 0u);
    for (std::size_t i = 0; i < stk.size(); i += 2) {
        EXPECT_FALSE(OptibootTakesParameters(stk[i])) << "byte " << i;
        EXPECT_EQ(stk[i + 1], 0x20) << "byte " << i + 1;
    }
    // The Mega's framing: size and checksum as that loader computes them.
    const std::span<const std::uint8_t> v2 = StkV2Probe();
    EXPECT_EQ(v2[0], 0x1B);
    EXPECT_EQ(v2[4], 0x0E);
    EXPECT_EQ(std::size_t(v2[2]) << 8 | v2[3], v2.size() - 6);
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i + 1 < v2.size(); ++i)
        sum ^= v2[i];
    EXPECT_EQ(sum, v2.back());
    // Both frames as the host's own STK500 v2 framing builds them.
    const Bytes body(v2.begin() + 5, v2.end() - 1);
    EXPECT_EQ(StkV2Message(v2[1], body), Bytes(v2.begin(), v2.end()));
    const Bytes failed = {v2[5], stk500v2::kStatusFailed};
    EXPECT_EQ(StkV2Message(v2[1], failed), Bytes(StkV2ProbeAnswer().begin(), StkV2ProbeAnswer().end()));
    // Link 2's probe holds no classic letter either; the classic one is 'V' alone.
    for (const std::uint8_t byte : link2::RequestFrame(link2::Command::Identify))
        EXPECT_FALSE(IsClassicLetter(byte));
    EXPECT_EQ(kClassicProbe, 'V');
}

// A line that never answers.
class SilentBoard final : public LinkPeer {
public:
    void Configure(int, int, int) override {}
    void Receive(std::uint8_t byte, std::int64_t) override { received.push_back(byte); }
    bool Peek(std::uint8_t&, std::int64_t&) override { return false; }
    void Pop() override {}
    Bytes received;
};

// The port on the profile's line of our loaders (115200 8E2) to board.
struct Probed {
    explicit Probed(LinkPeer& board, DetectionSettings settings = {}) : line(board, LinkTiming::Fast)
    {
        line.SetLine(115200, 0, 2);
        detector = std::make_unique<LoaderDetector>(
            *line.port, [this](const std::string& report) { reports.push_back(report); }, settings);
    }
    std::optional<DetectedLoader> Detect()
    {
        const std::int64_t start = line.Now();
        std::optional<DetectedLoader> found = detector->Detect(error);
        micros = line.Now() - start;
        return found;
    }
    TestLink line;
    std::unique_ptr<LoaderDetector> detector;
    std::vector<std::string> reports;
    std::string error;
    std::int64_t micros = 0;
};

TEST(LoaderDetection, FindsTheUnoInItsWindowAndLeavesItInSyncWithNothingWritten)
{
    emulator::EmulatedUno uno;
    const std::vector<std::uint8_t> flash = uno.Memory().Flash;
    Probed probed(uno);
    const std::optional<DetectedLoader> found = probed.Detect();
    ASSERT_TRUE(found) << probed.error;
    EXPECT_EQ(found->Kind, LoaderKind::Arduino);
    EXPECT_TRUE(found->InSync);
    EXPECT_TRUE(found->BoardReset);
    EXPECT_EQ(found->Baud, 115200);
    EXPECT_LT(probed.micros, 1'500'000);
    EXPECT_EQ(uno.Memory().Flash, flash);
    EXPECT_TRUE(uno.InLoader(probed.line.Now())) << "its watchdog did not start the application";
    // What it took besides GET_SYNC were requests it answers and does nothing for.
    for (const std::uint8_t byte : uno.Taken())
        EXPECT_FALSE(OptibootTakesParameters(byte)) << int(byte);

    // Its own loader carries on without another reset.
    ResetPolicy noReset({0, 0, 0});
    StkLoaderSettings settings;
    settings.Reset = &noReset;
    ArduinoLoader loader(*probed.line.port, {}, settings);
    std::string error;
    ASSERT_TRUE(loader.Begin(kNoLog, error)) << error;
    EXPECT_STREQ(loader.Target().Name, "ATmega328P");
}

TEST(LoaderDetection, FindsTheMegaAtOnceAndLeavesItListeningWithNothingWritten)
{
    emulator::EmulatedMega mega;
    const emulator::BoardMemory before = mega.Memory();
    Probed probed(mega);
    const std::optional<DetectedLoader> found = probed.Detect();
    ASSERT_TRUE(found) << probed.error;
    EXPECT_EQ(found->Kind, LoaderKind::Wiring);
    EXPECT_TRUE(found->InSync);
    EXPECT_LT(probed.micros, 300'000) << "the Mega answers its probe at once, not after optiboot's window";
    EXPECT_EQ(mega.Memory().Flash, before.Flash);
    EXPECT_EQ(mega.Memory().Eeprom, before.Eeprom);
    EXPECT_EQ(mega.Memory().Lock, before.Lock);

    ResetPolicy noReset({0, 0, 0});
    StkLoaderSettings settings;
    settings.Reset = &noReset;
    WiringLoader loader(*probed.line.port, {}, settings);
    std::string error;
    ASSERT_TRUE(loader.Begin(kNoLog, error)) << error;
    EXPECT_STREQ(loader.Target().Name, "ATmega2560");
}

TEST(LoaderDetection, FindsOurLoaderWithLink2AndWithTheClassicCommandsOnlyAndTheyActOnNoProbe)
{
    for (const bool link2 : {true, false}) {
        SCOPED_TRACE(link2 ? "Link 2" : "classic only");
        emulator::DeviceMemory memory;
        for (std::size_t i = 0; i < memory.Flash.size(); ++i)
            memory.Flash[i] = std::uint8_t(i * 7);
        emulator::VirtualDevice device(memory);
        device.OfferLink2(link2);
        Probed probed(device);
        const std::optional<DetectedLoader> found = probed.Detect();
        ASSERT_TRUE(found) << probed.error;
        EXPECT_EQ(found->Kind, LoaderKind::Classic);
        EXPECT_EQ(found->Link2, link2);
        EXPECT_EQ(found->Identity.has_value(), link2);
        EXPECT_EQ(found->Baud, 115200);
        EXPECT_LT(probed.micros, 1'500'000);
        EXPECT_EQ(probed.line.port->Dcb.Parity, SerialConfig::EvenParity) << "the port is back on our line";
        EXPECT_EQ(device.Memory().Flash, memory.Flash);
        EXPECT_EQ(device.Memory().Eeprom, memory.Eeprom);
        EXPECT_EQ(device.Memory().FuseBytes, memory.FuseBytes);
        EXPECT_FALSE(device.Memory().BufferArmed);
        // Of everything it received, the only classic letter is the classic probe.
        Bytes letters;
        for (const std::uint8_t byte : device.Received())
            if (IsClassicLetter(byte))
                letters.push_back(byte);
        EXPECT_EQ(letters, Bytes{'V'});
        // The job after it starts on a quiet line: a classic command is answered as usual.
        std::uint8_t version[4] = {};
        EXPECT_EQ(probed.line.link->ReadVersion(version), 1);
        EXPECT_EQ(version[0], 1);
        EXPECT_EQ(version[3], 4);
    }
}

TEST(LoaderDetection, ABoardThatAnswersNothingGetsOneTextNamingWhatWasTriedThePortAndTheRates)
{
    SilentBoard silent;
    Probed probed(silent);
    EXPECT_FALSE(probed.Detect());
    EXPECT_EQ(probed.error, "No loader answered on " + probed.line.port->PortName +
                                ": tried arduino (STK500v1) and wiring (STK500v2) at 115200 baud, Link 2 and the "
                                "classic commands at 115200 baud: check the board (connected, reset into its "
                                "loader) and the rate");
    EXPECT_LT(probed.micros, 1'500'000);
    EXPECT_EQ(probed.line.port->Dcb.Parity, SerialConfig::EvenParity);
    EXPECT_TRUE(probed.reports.empty()) << "the in-memory line takes the reset pulse";
}

// A board whose loader hears nothing before awakeAt (a board plugged in, or reset by
// hand, late).
class LateBoard final : public LinkPeer {
public:
    LateBoard(LinkPeer& board, std::int64_t awakeAt) : board_(board), awakeAt_(awakeAt) {}
    void Configure(int baud, int parity, int stopBits) override { board_.Configure(baud, parity, stopBits); }
    void Receive(std::uint8_t byte, std::int64_t at) override
    {
        if (at >= awakeAt_)
            board_.Receive(byte, at);
    }
    bool Peek(std::uint8_t& byte, std::int64_t& at) override { return board_.Peek(byte, at); }
    void Pop() override { board_.Pop(); }

private:
    LinkPeer& board_;
    std::int64_t awakeAt_;
};

TEST(LoaderDetection, WithTimeToWaitTheTriesBeginAgainUntilTheBoardAnswers)
{
    for (const std::int64_t retry : {std::int64_t(0), std::int64_t(3'000'000)}) {
        SCOPED_TRACE(retry);
        emulator::VirtualDevice device;
        LateBoard late(device, 2'000'000);
        Probed probed(late, {.RetryMicros = retry});
        const std::optional<DetectedLoader> found = probed.Detect();
        EXPECT_EQ(found.has_value(), retry > 0) << probed.error;
        EXPECT_LT(probed.micros, retry + 1'500'000);
    }
}

TEST(LoaderDetection, TheLoaderTheUsbIdsNameIsTriedFirstAndAWrongGuessCostsAResetNotTheBoard)
{
    {
        emulator::EmulatedMega mega;
        Probed probed(mega, {.First = LoaderKind::Wiring});
        const std::optional<DetectedLoader> found = probed.Detect();
        ASSERT_TRUE(found) << probed.error;
        EXPECT_EQ(found->Kind, LoaderKind::Wiring);
    }
    {
        emulator::EmulatedUno uno;
        Probed probed(uno, {.First = LoaderKind::Arduino});
        const std::optional<DetectedLoader> found = probed.Detect();
        ASSERT_TRUE(found) << probed.error;
        EXPECT_EQ(found->Kind, LoaderKind::Arduino);
        EXPECT_TRUE(found->InSync);
    }
    {
        // An Uno behind ids that name a Mega: the Mega's probe first, then a reset and
        // the general tries find optiboot.
        emulator::EmulatedUno uno;
        const std::vector<std::uint8_t> flash = uno.Memory().Flash;
        Probed probed(uno, {.First = LoaderKind::Wiring});
        const std::optional<DetectedLoader> found = probed.Detect();
        ASSERT_TRUE(found) << probed.error;
        EXPECT_EQ(found->Kind, LoaderKind::Arduino);
        EXPECT_TRUE(found->InSync);
        EXPECT_LT(probed.micros, 1'500'000);
        EXPECT_EQ(uno.Memory().Flash, flash);
    }
}

} // namespace
} // namespace tavlik::test
