// The commands against the emulated bootloader: what one command stores the next
// reads back, and each switchable fault ends in the message that names it.

#include "TestLink.h"
#include "WireBytes.h"
#include "emulator/VirtualDevice.h"
#include "support/IdleApplication.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tavlik {
// The timing by its name in failure messages, as in the test names.
static void PrintTo(LinkTiming timing, std::ostream* out) { *out << (timing == LinkTiming::Fast ? "Fast" : "Standard"); }
} // namespace tavlik

namespace tavlik::test {
namespace {

using emulator::VirtualDevice;

class OnVirtualDevice : public ::testing::TestWithParam<LinkTiming> {
protected:
    VirtualDevice device{WithIdleApplication()};
    TestLink line{device, GetParam()};
    std::string text;
};

TEST_P(OnVirtualDevice, WhatIsWrittenReadsBack)
{
    const Bytes data = Pattern(kPageSize, 0x21, 3);
    ASSERT_EQ(line.link->PageWrite(data.data(), 17, &text), 1) << text;
    Bytes page(kPageSize, 0);
    ASSERT_EQ(line.link->ReadPage(page.data(), 17, &text), 1) << text;
    EXPECT_EQ(page, data);
    Bytes buffer(kPageSize, 0);
    ASSERT_EQ(line.link->ReadBuffer(buffer.data(), &text), 1) << text;
    EXPECT_EQ(buffer, data);
    EXPECT_EQ(line.link->Compare(17, &text), 1) << text;
    EXPECT_EQ(line.link->Compare(18, &text), 0);
    EXPECT_EQ(text, "Compare:Data not matched");

    const Bytes eeprom = Pattern(kEepromBlockSize, 0x80, 1);
    ASSERT_EQ(line.link->WriteEep(127, eeprom.data(), &text), 1) << text;
    Bytes block(kEepromBlockSize, 0);
    ASSERT_EQ(line.link->ReadEep(127, block.data(), &text), 1) << text;
    EXPECT_EQ(block, eeprom);
    EXPECT_TRUE(line.reports.empty());
}

TEST_P(OnVirtualDevice, DeviceCommandsReachTheDevice)
{
    std::uint8_t version[4] = {};
    ASSERT_EQ(line.link->ReadVersion(version), 1);
    EXPECT_EQ(Bytes(version, version + 4), Bytes(device.Memory().Version.begin(), device.Memory().Version.end()));

    ASSERT_EQ(line.link->WriteBlbBits(0xE3, &text), 1) << text;
    std::uint8_t fuses[4] = {};
    ASSERT_EQ(line.link->ReadFuseBytes(fuses, &text), 1) << text;
    EXPECT_EQ(Bytes(fuses, fuses + 4), Bytes(device.Memory().FuseBytes.begin(), device.Memory().FuseBytes.end()));
    EXPECT_EQ(fuses[1], 0xE3 & 0xEF);

    EXPECT_FALSE(device.Started());
    ASSERT_EQ(line.link->StartProgram(&text), 1) << text;
    EXPECT_TRUE(device.Started());
}

TEST_P(OnVirtualDevice, TheBootSectionRefusesAPageWrite)
{
    const Bytes data(kPageSize, 0x00);
    EXPECT_EQ(line.link->PageWrite(data.data(), emulator::kFirstBootPage, &text), 0);
    EXPECT_EQ(text, "Error End PageWrite Status=-(45)");
}

TEST_P(OnVirtualDevice, EachFaultGivesTheMessageThatNamesIt)
{
    const Bytes data(kPageSize, 0x5A);
    const struct {
        const char* Fault;
        void (*Switch)(emulator::DeviceFaults&);
        std::function<int(ClassicLink&, std::string*)> Run;
        const char* Message;
    } cases[] = {
        {"silent", [](emulator::DeviceFaults& f) { f.Silent = true; },
         [&](ClassicLink& l, std::string* t) { return l.WriteBuffer(data.data(), t); }, "Error RS at Command End"},
        {"wrong code", [](emulator::DeviceFaults& f) { f.WrongCodeByte = 'X'; },
         [](ClassicLink& l, std::string* t) { return l.StartProgram(t); }, "Error End StartProgram Code=X(88)"},
        {"wrong status", [](emulator::DeviceFaults& f) { f.WrongStatusByte = '?'; },
         [](ClassicLink& l, std::string* t) { return l.WriteBlbBits(0xFF, t); }, "Error WriteBlbBits End Status=?(63)"},
        {"bad checksum", [](emulator::DeviceFaults& f) { f.BadChecksum = true; },
         [](ClassicLink& l, std::string* t) {
             std::uint8_t page[kPageSize];
             return l.ReadPage(page, 0, t);
         },
         "Error CRS at ReadPage Readed Data"},
        {"bad fuse checksum", [](emulator::DeviceFaults& f) { f.BadChecksum = true; },
         [](ClassicLink& l, std::string* t) {
             std::uint8_t fuses[4];
             return l.ReadFuseBytes(fuses, t);
         },
         "Error ReadFuseBytes CRS Data"},
        {"cut reply", [](emulator::DeviceFaults& f) { f.TruncateReplyAfter = 5; },
         [](ClassicLink& l, std::string* t) {
             std::uint8_t block[kEepromBlockSize];
             return l.ReadEep(0, block, t);
         },
         "Error RS at ReadEep Read Data"},
        {"compare mismatch", [](emulator::DeviceFaults& f) { f.CompareMismatch = true; },
         [](ClassicLink& l, std::string* t) { return l.Compare(0, t); }, "Compare:Data not matched"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fault);
        VirtualDevice faulty;
        TestLink fresh(faulty, GetParam());
        c.Switch(faulty.Faults());
        std::string failure;
        EXPECT_EQ(c.Run(*fresh.link, &failure), 0);
        EXPECT_EQ(failure, c.Message);
    }
}

// Stray bytes that have reached the host by the next command are drained silently in
// either timing: standard waits for them, fast takes what has arrived.
TEST_P(OnVirtualDevice, StrayBytesAfterAReplyAreDrainedByTheNextCommand)
{
    device.Faults().StrayBytesAfterReply = 3;
    ASSERT_EQ(line.link->StartProgram(&text), 1) << text;
    if (GetParam() == LinkTiming::Fast)
        line.clock.Advance(10'000); // the host's own time between two commands
    std::uint8_t fuses[4] = {};
    EXPECT_EQ(line.link->ReadFuseBytes(fuses, &text), 1) << text;
    EXPECT_TRUE(line.reports.empty());
}

// Fast timing trusts a '+': the device has nothing more to send. One that sends on
// anyway spoils the next command, which fails and purges; the command after that
// failure waits for quiet again and succeeds.
TEST(FastTimingOnVirtualDevice, BytesStillInFlightAfterAPlusFailOneCommandOnly)
{
    VirtualDevice device{WithIdleApplication()};
    TestLink line{device, LinkTiming::Fast};
    std::string text;
    device.Faults().StrayBytesAfterReply = 3;
    ASSERT_EQ(line.link->StartProgram(&text), 1) << text;
    device.Faults().StrayBytesAfterReply = 0;
    std::uint8_t fuses[4] = {};
    EXPECT_EQ(line.link->ReadFuseBytes(fuses, &text), 0);
    EXPECT_EQ(line.link->ReadFuseBytes(fuses, &text), 1) << text;
}

TEST_P(OnVirtualDevice, ASlowEepromWriteIsWaitedFor)
{
    device.Faults().ExtraEepromDelayMicros = emulator::kFourthAttemptEepromDelayMicros;
    const Bytes eeprom = Pattern(kEepromBlockSize, 1, 1);
    EXPECT_EQ(line.link->WriteEep(0, eeprom.data(), &text), 1) << text;
}

// The device's reply may get through between two babbled bytes or not; either way
// the command ends.
TEST_P(OnVirtualDevice, ABabblingDeviceCannotHoldACommandForEver)
{
    device.Faults().Babble = true;
    const std::int64_t start = line.Now();
    std::uint8_t block[kEepromBlockSize];
    const int result = line.link->ReadEep(0, block, &text);
    // At most the drain, the reply's reads, and the purge after a failure.
    EXPECT_LT(line.Now() - start, 2 * kDrainBoundMicros + 500'000);
    EXPECT_EQ(line.reports.size(), result ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(BothTimings, OnVirtualDevice, ::testing::Values(LinkTiming::Standard, LinkTiming::Fast),
                         [](const ::testing::TestParamInfo<LinkTiming>& timing) {
                             return timing.param == LinkTiming::Fast ? "Fast" : "Standard";
                         });

} // namespace
} // namespace tavlik::test
