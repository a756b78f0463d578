/*
 * Runs the byte and block transfers of CRs232 against a scripted peer, on the rig's own clock, so
 * that waits can be checked to the microsecond. The peer's bytes are queued with an arrival time,
 * and a waiting read moves the clock up to it or to its timeout. GetByte, PutByte, PutBytes and
 * ReadPending need an open port and fail at once without one. ReadBlock and WriteBlock instead
 * reopen the port, without a message, when bReady is 0.
 */
#include "support/MemoryPort.h"

#include <gtest/gtest.h>

namespace tavlik::test {
namespace {

// Opens a fresh port for each test and starts counting time only after that open. The factory's
// count of opens is therefore already 1 when a test body begins.
class CRs232Transfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = std::make_unique<CRs232>(rig.env);
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on an
        // open, ready port.
        ASSERT_EQ(port->bReady, 1);
        start = rig.clock.NowMicros();
    }
    std::int64_t Elapsed() { return rig.clock.NowMicros() - start; }

    // Declared before the port so that it is destroyed after it; the port's device works on the
    // rig's peer and clock.
    MemoryPortRig rig;
    std::unique_ptr<CRs232> port;
    std::int64_t start = 0;
};

TEST_F(CRs232Transfer, GetByteReturnsAByteAsSoonAsItArrives)
{
    // Both ends of the byte range are sent, to show that neither is mistaken for a timeout. The
    // call returns at 30 ms and does not sit out its attempt of 100 ms.
    rig.peer.Send({0x00, 0xff}, start + 30000);
    EXPECT_EQ(port->GetByte(), 0x00);
    EXPECT_EQ(Elapsed(), 30000);
    EXPECT_EQ(port->GetByte(), 0xff);
}

TEST_F(CRs232Transfer, GetByteOnASilentLineTriesThreeTimes)
{
    const int reply = port->GetByte();
    EXPECT_NE(reply & RX_TIMEOUT, 0);
    // Three attempts of 100 ms each.
    EXPECT_EQ(Elapsed(), 300000);
}

TEST_F(CRs232Transfer, GetByteTakesAByteInTheThirdAttempt)
{
    // At 250 ms two attempts have run out, and the third, from 200 to 300 ms, is waiting.
    rig.peer.Send({0x2b}, start + 250000);
    EXPECT_EQ(port->GetByte(), 0x2b);
}

TEST_F(CRs232Transfer, ByteTransfersOnAClosedPortFailAtOnce)
{
    port->Close();
    // The byte is already there, so the failure below comes from the closed port and not from a
    // silent line.
    rig.peer.Send({0x41}, start);
    EXPECT_NE(port->GetByte() & RX_TIMEOUT, 0);
    EXPECT_EQ(port->PutByte(0x41), 0);
    EXPECT_EQ(Elapsed(), 0);
    EXPECT_TRUE(rig.peer.received.empty());
    EXPECT_EQ(rig.factory.opens, 1) << "byte transfers never open the port";
}

TEST_F(CRs232Transfer, PutByteRetriesAFailingWrite)
{
    EXPECT_EQ(port->PutByte(0x56), 1);
    EXPECT_EQ(rig.peer.received, (std::vector<std::uint8_t>{0x56}));
    DeviceOf(*port).Inner().Faults().FailWrite = true;
    EXPECT_EQ(port->PutByte(0x57), 0);
    EXPECT_EQ(rig.peer.received.size(), 1u);
    DeviceOf(*port).Inner().Faults().FailWrite = false;

    // Three attempts in all: two failures are made good by the third, three are not.
    const struct {
        int Failing;
        int Result;
        int Writes;
        // Includes the one byte left over from the successful write at the top, so 2 means that
        // the retried byte arrived and 1 that it did not.
        std::size_t Received;
    } cases[] = {{2, 1, 3, 2}, {3, 0, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Failing);
        // Back to the single byte of the first write, so both cases start from the same count.
        rig.peer.received.resize(1);
        DeviceOf(*port).writes = 0;
        DeviceOf(*port).failingWrites = c.Failing;
        EXPECT_EQ(port->PutByte(0x58), c.Result);
        EXPECT_EQ(DeviceOf(*port).writes, c.Writes);
        EXPECT_EQ(rig.peer.received.size(), c.Received);
    }
}

TEST_F(CRs232Transfer, ALatchedLineErrorFailsTransfersUntilAShortReadBlockClearsIt)
{
    ASSERT_EQ(port->Reconfigure(1, 9600, 1, 0, 2, 0), 1);
    DeviceOf(*port).Inner().InjectLineError();
    rig.peer.Send({0x11, 0x22}, rig.clock.NowMicros() + 1000);
    EXPECT_EQ(port->PutByte(0x55), 0);
    EXPECT_NE(port->GetByte() & RX_TIMEOUT, 0);
    std::uint8_t block[2] = {};
    // This read fails as well, but clears the latched error on its way out. It takes no byte from
    // the queue, which is why GetByte still finds 0x11, the first one sent.
    EXPECT_EQ(port->ReadBlock(2, block), 0);
    EXPECT_EQ(port->bReady, 1);
    EXPECT_EQ(port->GetByte(), 0x11);
}

TEST_F(CRs232Transfer, ReadBlockReadsWithinItsTotalTimeout)
{
    // The bytes are 40 ms apart, under the 50 ms gap that ends a read, and the last comes at 40 +
    // 6 * 40 = 280 ms, inside the 400 ms allowed for seven bytes.
    rig.peer.Send({1, 2, 3, 4, 5, 6, 7}, start + 40000, 40000);
    std::uint8_t block[7] = {};
    EXPECT_EQ(port->ReadBlock(7, block), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(block, block + 7), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(CRs232Transfer, AShortReadBlockClearsTheErrorAndStaysReady)
{
    rig.peer.Send({1, 2, 3}, start + 10000);
    std::uint8_t block[7] = {};
    EXPECT_EQ(port->ReadBlock(7, block), 0);
    // The bytes arrive at 10, 11 and 12 ms; another 50 ms of silence ends the read long before its
    // total timeout.
    EXPECT_EQ(Elapsed(), 12000 + 50000) << "the gap after the last byte ends the read";
    EXPECT_EQ(port->bReady, 1);
    EXPECT_EQ(DeviceOf(*port).clearErrors, 1);
    EXPECT_EQ(rig.factory.opens, 1);
}

TEST_F(CRs232Transfer, ASilentReadBlockWaitsItsTotalTimeout)
{
    std::uint8_t block[7] = {};
    EXPECT_EQ(port->ReadBlock(7, block), 0);
    // Before the first byte the gap limit does not apply, so a silent line costs the whole 400 ms.
    EXPECT_EQ(Elapsed(), 400000);
}

TEST_F(CRs232Transfer, AShortWriteBlockMarksThePortNotReady)
{
    const std::uint8_t data[3] = {'W', 1, 2};
    EXPECT_EQ(port->WriteBlock(3, data), 1);
    EXPECT_EQ(port->bReady, 1);
    DeviceOf(*port).Inner().Faults().FailWrite = true;
    EXPECT_EQ(port->WriteBlock(3, data), 0);
    EXPECT_EQ(port->bReady, 0);
    EXPECT_TRUE(port->IsOpen()) << "open, not ready";
    // Unlike a short read, a short write does not clear the error and carry on; it leaves the
    // repair to the next open.
    EXPECT_EQ(DeviceOf(*port).clearErrors, 0);

    // The next block operation opens the port again, closing the old handle first.
    EXPECT_EQ(port->WriteBlock(3, data), 1);
    EXPECT_EQ(port->bReady, 1);
    EXPECT_EQ(rig.factory.opens, 2);
    // No earlier device was alive when the second was opened. A port opened for exclusive use
    // would refuse a second handle.
    EXPECT_EQ(rig.factory.aliveAtOpen.back(), 0);
    EXPECT_EQ(rig.peer.received.size(), 6u);
}

TEST_F(CRs232Transfer, BlockOperationsOpenSilentlyWhenNotReady)
{
    port->Close();
    rig.peer.Send({9}, start + 5000);
    std::uint8_t b = 0;
    EXPECT_EQ(port->ReadBlock(1, &b), 1);
    EXPECT_EQ(b, 9);
    EXPECT_EQ(port->bReady, 1);
    EXPECT_EQ(rig.factory.opens, 2);
    EXPECT_TRUE(rig.boxes.empty());
}

TEST_F(CRs232Transfer, AFailedReopenReturnsWithoutMovingAByte)
{
    // Messages are switched on, so the empty list of boxes below shows that the reopen itself
    // keeps quiet.
    port->EnbMsg = 1;
    port->PortName = "COM9";
    port->Close();
    rig.peer.Send({9}, start);
    std::uint8_t b = 0;
    EXPECT_EQ(port->ReadBlock(1, &b), 0);
    EXPECT_EQ(rig.peer.outgoing.size(), 1u) << "nothing read";
    const std::uint8_t data = 1;
    EXPECT_EQ(port->WriteBlock(1, &data), 0);
    EXPECT_TRUE(rig.peer.received.empty());
    // The count includes failed attempts: one open in SetUp, then one each for ReadBlock and
    // WriteBlock.
    EXPECT_EQ(rig.factory.opens, 3);
    EXPECT_TRUE(rig.boxes.empty()) << "the reopen is silent";
    EXPECT_EQ(Elapsed(), 0);
}

TEST_F(CRs232Transfer, NegativeCountsAreRefused)
{
    std::uint8_t b = 0;
    EXPECT_EQ(port->ReadBlock(-1, &b), 0);
    EXPECT_EQ(port->WriteBlock(-1, &b), 0);
    EXPECT_EQ(port->PutBytes(&b, -1), 0);
    EXPECT_EQ(port->ReadPending(&b, -1, 1000), 0);
}

TEST_F(CRs232Transfer, ReadPendingTakesWhatHasArrivedAndPutBytesSendsInOneCall)
{
    rig.peer.Send({1, 2, 3}, start + 1000, 0);
    rig.peer.Send({4}, start + 9000);
    std::uint8_t buffer[8] = {};
    // The three bytes arrive together at 1 ms and are returned at once, without waiting for the
    // buffer to fill.
    EXPECT_EQ(port->ReadPending(buffer, 8, 2000), 3);
    EXPECT_EQ(Elapsed(), 1000);
    EXPECT_EQ(port->ReadPending(buffer, 8, 2000), 0) << "quiet within 2 ms";
    // The second call waits its full 2 ms, from 1 to 3 ms; the byte due at 9 ms is still on its
    // way.
    EXPECT_EQ(Elapsed(), 3000);

    const std::uint8_t request[3] = {'P', 7, '+'};
    EXPECT_EQ(port->PutBytes(request, 3), 1);
    EXPECT_EQ(rig.peer.received, (std::vector<std::uint8_t>(request, request + 3)));

    port->Close();
    EXPECT_EQ(port->ReadPending(buffer, 8, 2000), 0);
    EXPECT_EQ(port->PutBytes(request, 3), 0);
    EXPECT_EQ(Elapsed(), 3000) << "no port: at once";
    EXPECT_EQ(rig.factory.opens, 1) << "neither opens the port";
}

} // namespace
} // namespace tavlik::test
