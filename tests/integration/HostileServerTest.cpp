// A server behind an rfc2217:// name that never stops sending: whatever it sends, each
// wait on the link ends when the time-out it stands for has passed.

#include "HostileServer.h"
#include "RealTimeFixture.h"

#include "line/Clock.h"
#include "rs232/DeviceFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace tavlik::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace telnet;

// The server agrees to the serial controls, as an RFC 2217 server does.
const Bytes kAgreeToComPort = {kIac, kWill, kComPort, kIac, kDo, kComPort};

Bytes Repeated(const Bytes& unit, int times = 512)
{
    Bytes bytes;
    for (int i = 0; i < times; ++i)
        bytes.insert(bytes.end(), unit.begin(), unit.end());
    return bytes;
}

Bytes Joined(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct Behaviour {
    const char* Name;
    Bytes Greeting;
    Bytes Chunk;
};

std::vector<Behaviour> Behaviours()
{
    return {
        {"ModemStateReports", kAgreeToComPort, Repeated({kIac, kSb, kComPort, 107, 0x30, kIac, kSe})},
        {"LineStateReports", kAgreeToComPort, Repeated({kIac, kSb, kComPort, 106, 0x00, kIac, kSe})},
        {"AnswersNobodyAskedFor", kAgreeToComPort,
         Repeated({kIac, kSb, kComPort, 101, 0x00, 0x00, 0x25, 0x80, kIac, kSe})},
        {"OptionNegotiation", kAgreeToComPort, Repeated({kIac, kWont, kComPort, kIac, kWill, kComPort})},
        {"TelnetNoOperations", kAgreeToComPort, Repeated({kIac, kNop})},
        {"ASubnegotiationWithoutEnd", Joined(kAgreeToComPort, {kIac, kSb, kComPort, 107}), Repeated({0x30})},
        {"DataWithoutEnd", kAgreeToComPort, Repeated({0x55})},
    };
}

constexpr double kConnectTimeout = 0.25; // seconds; the answer wait follows it
// A loaded machine, or a sanitizer build, may add this much to a wait.
constexpr double kSlack = 1.0;

double SecondsOf(const std::function<void()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return Seconds(std::chrono::steady_clock::now() - start);
}

class HostileServerWaits : public ::testing::TestWithParam<Behaviour> {};

TEST_P(HostileServerWaits, EveryWaitOfTheDeviceEndsWithinItsTimeOut)
{
    const Behaviour& behaviour = GetParam();
    HostileServer server(behaviour.Greeting, behaviour.Chunk);
    ASSERT_TRUE(server.Listening());
    SystemClock clock;
    StandardDeviceFactory factory(clock, nullptr);

    int error = 0;
    std::unique_ptr<SerialDevice> device;
    const double open = SecondsOf([&] {
        device = factory.Open(server.PortName("?connect-timeout=" + std::to_string(kConnectTimeout)), error);
    });
    ASSERT_TRUE(device) << std::strerror(error);
    EXPECT_LT(open, kConnectTimeout + kSlack);

    SerialConfig config;
    const double asked = SecondsOf([&] { EXPECT_TRUE(device->GetConfig(config)); });
    EXPECT_LT(asked, kConnectTimeout + kSlack);
    // Whatever the server claimed, the port object sets the whole line.
    config.BaudRate = 115200;
    config.ByteSize = 8;
    config.Parity = SerialConfig::NoParity;
    config.StopBits = SerialConfig::OneStopBit;
    const double set = SecondsOf([&] { EXPECT_TRUE(device->SetConfig(config)) << std::strerror(device->LastError()); });
    EXPECT_LT(set, kConnectTimeout + kSlack);
    const double lines = SecondsOf([&] { device->SetModemLines(kModemDtr, true); });
    EXPECT_LT(lines, kConnectTimeout + kSlack);

    SerialTimeouts timeouts;
    timeouts.ReadIntervalTimeout = 50;
    timeouts.ReadTotalTimeoutMultiplier = 50;
    timeouts.ReadTotalTimeoutConstant = 50;
    timeouts.WriteTotalTimeoutMultiplier = 50;
    timeouts.WriteTotalTimeoutConstant = 50;
    ASSERT_TRUE(device->SetTimeouts(timeouts));
    std::uint8_t buffer[4];
    std::size_t count = 0;
    const double read = SecondsOf([&] { EXPECT_TRUE(device->Read(buffer, sizeof buffer, count)); });
    EXPECT_LT(read, 0.05 * sizeof buffer + 0.05 + kSlack);
    const double quiet = SecondsOf([&] { EXPECT_TRUE(device->ReadWithin(buffer, sizeof buffer, 2000, count)); });
    EXPECT_LT(quiet, 0.002 + kSlack);
    std::size_t sent = 0;
    const double written = SecondsOf([&] { EXPECT_TRUE(device->Write(buffer, 1, sent)); });
    EXPECT_LT(written, 0.1 + kSlack);

    // All of it while the server sent (a server that sends data is held back by the
    // connection once the link holds its limit).
    EXPECT_GT(server.ChunksSent(), 0);
}

INSTANTIATE_TEST_SUITE_P(Behaviours, HostileServerWaits, ::testing::ValuesIn(Behaviours()),
                         [](const ::testing::TestParamInfo<Behaviour>& tested) { return tested.param.Name; });

// The run as a user sees it: a server that reports its modem lines without end cannot
// hold tavlik-cli; the version query fails after its time-outs.
TEST_F(RealTime, AServerReportingItsModemLinesWithoutEndCannotHoldTheRun)
{
    HostileServer server(kAgreeToComPort, Behaviours().front().Chunk);
    ASSERT_TRUE(server.Listening());
    const ProcessResult result =
        Cli({"-p", server.PortName("?connect-timeout=" + std::to_string(kConnectTimeout)), "version"});
    EXPECT_EQ(result.ExitCode, 1) << result.Err;
    EXPECT_EQ(result.Out, "ErrorExchange\n");
    // The settings' answer wait, one drain and the reply wait of 'V'.
    EXPECT_LT(Seconds(result.Elapsed), kConnectTimeout + 0.3 + 0.3 + 2 * kSlack);
    EXPECT_GT(server.ChunksSent(), 0);
}

} // namespace
} // namespace tavlik::test
