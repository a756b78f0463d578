/*
 * Wraps the in-memory device factory in the tracing one and compares the text it writes with the
 * traffic. Time is a clock moved by hand, so the millisecond stamps can be compared exactly. One
 * test drives a whole port through the wrapper, the other a bare device whose write is made to
 * fail.
 */
#include "support/MemoryPort.h"

#include "line/TracingSerialDevice.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tavlik::test {
namespace {

TEST(TracingDeviceFactory, WritesEveryByteWithItsTime)
{
    test::MemoryPortRig rig;
    rig.clock.Advance(5000000); // the trace counts from its own start
    std::ostringstream out;
    TracingDeviceFactory tracing(rig.factory, rig.clock, out);
    rig.env.Devices = &tracing;
    CRs232 port(rig.env);

    rig.clock.Advance(10345);
    port.PutByte(0x57);
    rig.peer.Send({0x57, 0x2b}, rig.clock.NowMicros() + 56, 0);
    std::uint8_t reply[2];
    EXPECT_EQ(port.ReadBlock(2, reply), 1);
    // The 300 ms this read waits show only in the next line's stamp, which goes from 12.401 to
    // 312.401.
    EXPECT_NE(port.GetByte() & RX_TIMEOUT, 0); // a silent read leaves no line
    port.OpenPortByName("COM5", 0);

    EXPECT_EQ(out.str(), "    0.000 open COM1\n"
                         "    2.000 line 9600 8 parity 2 stop 2\n"
                         "   12.345 > 57\n"
                         "   12.401 < 57 2b\n"
                         "  312.401 open COM5 failed: No such file or directory (errno 2)\n");
}

TEST(TracingDeviceFactory, ReportsFailedTransfers)
{
    test::MemoryPortRig rig;
    std::ostringstream out;
    TracingDeviceFactory tracing(rig.factory, rig.clock, out);
    // The open below still succeeds with this fault set; it shows at the write.
    rig.factory.Faults.FailWrite = true;
    int error = 0;
    std::unique_ptr<SerialDevice> device = tracing.Open("COM1", error);
    ASSERT_TRUE(device);
    const std::uint8_t b = 1;
    std::size_t sent = 0;
    EXPECT_FALSE(device->Write(&b, 1, sent));
    EXPECT_NE(out.str().find("    0.000 write failed: Input/output error (errno 5)\n"), std::string::npos) << out.str();
}

} // namespace
} // namespace tavlik::test
