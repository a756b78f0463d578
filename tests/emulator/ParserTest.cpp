// The request parser: a request cut short by the host is dropped, and no byte
// sequence upsets the device.

#include "SimLine.h"

#include <gtest/gtest.h>

#include <random>

namespace tavlik::test {
namespace {

using namespace emulator;

using Bytes = std::vector<std::uint8_t>;

TEST(VirtualDevice, GapInsideRequestStartsAfresh)
{
    // 'M' waits for its page number; 'V' (0x56) after the gap is either that page
    // number (259-byte page reply) or a new command (2 version bytes).
    struct Case {
        std::int64_t GapMicros;
        std::size_t ReplySize;
    };
    for (const Case c : {Case{100'000, 259}, Case{500'000, 259}, Case{500'001, 2}, Case{5'000'000, 2}}) {
        SimLine line;
        line.Send({'M'});
        line.clock.Advance(c.GapMicros - line.device.CharacterTime());
        EXPECT_EQ(line.Exchange({'V'}).size(), c.ReplySize) << "gap " << c.GapMicros;
    }
}

TEST(VirtualDevice, CutBufferLoadLeavesBufferAndNextCommandWorks)
{
    SimLine line;
    line.Send(Concat({'W'}, Sequence(0, 100)));
    line.clock.Advance(600'000);
    EXPECT_EQ(line.Exchange({'R'}), Concat(Bytes(256, 0xFF), {0x00, 'R', '+'}));
    EXPECT_EQ(line.Exchange(Concat({'W'}, WithChecksum(Sequence(0, 256)))), (Bytes{'W', '+'}));
    EXPECT_EQ(line.device.Memory().PageBuffer[255], 255);
}

TEST(VirtualDevice, SurvivesAnyByteSequence)
{
    std::mt19937 random(12345);
    VirtualDevice device;
    device.RecordReceived(false);
    std::int64_t now = 0;
    for (int i = 0; i < 200'000; ++i) {
        // Mostly command letters, so that many requests complete, with gaps now and then.
        const std::uint8_t letters[] = {'V', 'v', 'W', 'R', 'P', 'M', 'C', 'E', 'O', 'B', 'L', 'S'};
        const std::uint8_t byte = random() % 4 == 0 ? letters[random() % sizeof letters] : std::uint8_t(random());
        now += random() % 1000 == 0 ? 700'000 : 1250;
        device.Receive(byte, now);
        std::uint8_t out = 0;
        std::int64_t at = 0;
        while (device.Peek(out, at) && at <= now)
            device.Pop();
    }
    EXPECT_TRUE(device.Received().empty());
    // Still a working bootloader afterwards.
    now += 1'000'000;
    device.Receive('v', now);
    std::uint8_t out = 0;
    std::int64_t at = 0;
    Bytes tail;
    while (device.Peek(out, at)) {
        tail.push_back(out);
        device.Pop();
    }
    ASSERT_GE(tail.size(), 2u);
    EXPECT_EQ(Bytes(tail.end() - 2, tail.end()), (Bytes{3, 4}));
}

} // namespace
} // namespace tavlik::test
