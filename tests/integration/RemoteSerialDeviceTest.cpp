// The rfc2217:// device against a real ser2net whose serial device is a pseudo-terminal
// that the test holds: every byte the device writes is seen as the far line sees it.

#include "Ser2net.h"

#include "line/Clock.h"
#include "rs232/DeviceFactory.h"
#include "remote/Rfc2217Link.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <cstring>
#include <thread>

namespace tavlik::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// The far line: a pseudo-terminal whose slave ser2net opens. Its own slave descriptor
// stays open, so that the master does not hang up between connections.
class FarLine {
public:
    FarLine()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            char name[128];
            if (ptsname_r(master_, name, sizeof name) == 0)
                slavePath_ = name;
            slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        }
    }
    ~FarLine()
    {
        if (slave_ >= 0)
            close(slave_);
        if (master_ >= 0)
            close(master_);
    }
    FarLine(const FarLine&) = delete;
    FarLine& operator=(const FarLine&) = delete;

    const std::string& Path() const { return slavePath_; }
    void Send(const Bytes& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // What arrived, until count bytes came or nothing more came for a while.
    Bytes Receive(std::size_t count)
    {
        Bytes got;
        pollfd p{master_, POLLIN, 0};
        while (got.size() < count && poll(&p, 1, 2000) > 0) {
            std::uint8_t buffer[256];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// Real time until Leap(): from then on every reading is a second after the one before,
// as a thread that a loaded machine lets run only now and then sees it.
class LeapingClock final : public Clock {
public:
    std::int64_t NowMicros() override
    {
        if (leaping_)
            ahead_ += 1'000'000;
        return real_.NowMicros() + ahead_;
    }
    void SleepUntil(std::int64_t deadlineMicros) override { real_.SleepUntil(deadlineMicros - ahead_); }
    void Leap() { leaping_ = true; }

private:
    SystemClock real_;
    std::int64_t ahead_ = 0;
    bool leaping_ = false;
};

class RemoteDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::optional<std::string> why = Ser2netUnavailable())
            GTEST_SKIP() << "ser2net cannot run here: " << *why;
        std::string pattern = (std::filesystem::temp_directory_path() / "tavlik-rd-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
        ASSERT_FALSE(line_.Path().empty());
        server_ = std::make_unique<Ser2net>(line_.Path(), directory_);
        ASSERT_TRUE(server_->Running());
    }
    void TearDown() override
    {
        server_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    // Opened and configured as the port object does: 115200 8N1, its time-outs.
    std::unique_ptr<SerialDevice> OpenDevice(int& error) { return OpenDevice(factory_, error); }
    std::unique_ptr<SerialDevice> OpenDevice(StandardDeviceFactory& factory, int& error)
    {
        std::unique_ptr<SerialDevice> device = factory.Open(server_->PortName(), error);
        if (!device)
            return nullptr;
        SerialConfig config;
        EXPECT_TRUE(device->GetConfig(config));
        config.BaudRate = 115200;
        config.Parity = SerialConfig::NoParity;
        config.StopBits = SerialConfig::OneStopBit;
        EXPECT_TRUE(device->SetConfig(config));
        SerialTimeouts timeouts;
        timeouts.ReadIntervalTimeout = 50;
        timeouts.ReadTotalTimeoutMultiplier = 50;
        timeouts.ReadTotalTimeoutConstant = 50;
        timeouts.WriteTotalTimeoutMultiplier = 50;
        timeouts.WriteTotalTimeoutConstant = 50;
        EXPECT_TRUE(device->SetTimeouts(timeouts));
        return device;
    }

    SystemClock clock_;
    StandardDeviceFactory factory_{clock_, nullptr};
    FarLine line_;
    std::filesystem::path directory_;
    std::unique_ptr<Ser2net> server_;
};

// Every byte value, with the ones Telnet treats specially (IAC 0xff, CR followed by
// NUL or LF) where they matter most.
Bytes AwkwardBytes()
{
    Bytes bytes = {0xff, 0xff, 0x0d, 0x00, 0x0d, 0x0a, 0x0d, 0xff, 0xfa, 0xf0, 0x00};
    for (int value = 0; value < 256; ++value)
        bytes.push_back(std::uint8_t(value));
    bytes.push_back(0x0d);
    return bytes;
}

TEST_F(RemoteDevice, EveryByteValueCrossesUnchangedBothWays)
{
    int error = 0;
    std::unique_ptr<SerialDevice> device = OpenDevice(error);
    ASSERT_TRUE(device) << std::strerror(error);
    const Bytes bytes = AwkwardBytes();

    std::size_t sent = 0;
    ASSERT_TRUE(device->Write(bytes.data(), bytes.size(), sent));
    EXPECT_EQ(sent, bytes.size());
    EXPECT_EQ(line_.Receive(bytes.size()), bytes);

    line_.Send(bytes);
    Bytes received(bytes.size());
    std::size_t count = 0;
    ASSERT_TRUE(device->Read(received.data(), received.size(), count));
    received.resize(count);
    EXPECT_EQ(received, bytes);
}

TEST_F(RemoteDevice, ReadTimeOutsCountOnThisMachine)
{
    int error = 0;
    std::unique_ptr<SerialDevice> device = OpenDevice(error);
    ASSERT_TRUE(device) << std::strerror(error);

    // Nothing comes: a one-byte read gives up after 50 + 50 ms.
    std::uint8_t byte = 0;
    std::size_t count = 0;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(device->Read(&byte, 1, count));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(count, 0u);
    EXPECT_GE(waited, 0.099);
    EXPECT_LT(waited, 0.3);

    // A short quiet wait stays short: no whole-millisecond rounding on top of it.
    start = std::chrono::steady_clock::now();
    ASSERT_TRUE(device->ReadWithin(&byte, 1, 2500, count));
    const double quiet = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(count, 0u);
    EXPECT_GE(quiet, 0.0025);
    EXPECT_LT(quiet, 0.0035 + 0.02); // a loaded machine may add a little

    // A byte that comes ends the read at once.
    line_.Send({0x42});
    ASSERT_TRUE(device->ReadWithin(&byte, 1, 1'000'000, count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(byte, 0x42);
    EXPECT_GT(device->RoundTripMicros(), 0);
    EXPECT_LT(device->RoundTripMicros(), 100'000);
}

TEST_F(RemoteDevice, OpensAgainAfterCloseInTheSameProcess)
{
    for (int round = 0; round < 3; ++round) {
        int error = 0;
        std::unique_ptr<SerialDevice> device = OpenDevice(error);
        ASSERT_TRUE(device) << "round " << round << ": " << std::strerror(error);
        const std::uint8_t byte = std::uint8_t('a' + round);
        std::size_t sent = 0;
        ASSERT_TRUE(device->Write(&byte, 1, sent));
        EXPECT_EQ(line_.Receive(1), Bytes{byte}) << "round " << round;
    }
}

// ser2net serves one user at a time: a connection left open after its device has gone
// would turn every later one away as a second user for the life of the process.
TEST_F(RemoteDevice, ADeviceClosedWhileItsThreadIsHeldOffTheProcessorStillEndsItsConnection)
{
    LeapingClock clock;
    StandardDeviceFactory factory{clock, nullptr};
    int error = 0;
    std::unique_ptr<SerialDevice> first = OpenDevice(factory, error);
    ASSERT_TRUE(first) << std::strerror(error);
    const std::uint8_t a = 'a';
    std::size_t sent = 0;
    ASSERT_TRUE(first->Write(&a, 1, sent));
    ASSERT_EQ(line_.Receive(1), Bytes{a});
    clock.Leap(); // every wait of the close is over before it has begun
    first.reset();

    std::unique_ptr<SerialDevice> second = OpenDevice(error);
    ASSERT_TRUE(second) << std::strerror(error);
    const std::uint8_t b = 'b';
    ASSERT_TRUE(second->Write(&b, 1, sent));
    EXPECT_EQ(line_.Receive(1), Bytes{b});
}

TEST_F(RemoteDevice, ALostConnectionFailsTransfersAtOnceAfterWhatHadArrived)
{
    int error = 0;
    std::unique_ptr<SerialDevice> device = OpenDevice(error);
    ASSERT_TRUE(device) << std::strerror(error);
    line_.Send({1, 2, 3});
    std::this_thread::sleep_for(100ms); // through ser2net to this side
    server_->Kill();
    std::this_thread::sleep_for(100ms);

    std::uint8_t buffer[8];
    std::size_t count = 0;
    ASSERT_TRUE(device->Read(buffer, 3, count));
    EXPECT_EQ(Bytes(buffer, buffer + count), (Bytes{1, 2, 3}));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(device->Read(buffer, 1, count));
    EXPECT_EQ(device->LastError(), ECONNRESET);
    std::size_t sent = 0;
    EXPECT_FALSE(device->Write(buffer, 1, sent));
    EXPECT_FALSE(device->ReadWithin(buffer, 1, 50'000, count));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.05);
}

// A server that sends without end, as a wrong service behind the name might: what the
// link holds unread stays bounded, and reading goes on once the reader takes it.
TEST(RemoteLink, AServerThatSendsWithoutEndFillsNoMoreThanTheInputLimit)
{
    int port = 0;
    const int listener = ListenOnLoopback(1, port);
    ASSERT_GE(listener, 0);
    std::atomic<bool> done{false};
    std::thread flood([listener, &done] {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0)
            return;
        const int connection = accept(listener, nullptr, nullptr);
        const std::vector<std::uint8_t> chunk(64 * 1024, 0x55);
        while (!done && send(connection, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
        }
        close(connection);
    });

    SystemClock clock;
    RemotePortName name{"127.0.0.1", std::uint16_t(port), 2'000'000};
    int error = 0;
    std::unique_ptr<Rfc2217Link> link = Rfc2217Link::Connect(name, clock, error);
    ASSERT_TRUE(link) << std::strerror(error);
    for (int i = 0; i < 20; ++i)
        link->AwaitInput(clock.NowMicros() + 20'000);
    EXPECT_GT(link->Input().size(), 0u);
    EXPECT_LE(link->Input().size(), Rfc2217Link::kInputLimit);
    link->Input().clear();
    link->AwaitInput(clock.NowMicros() + 1'000'000);
    EXPECT_GT(link->Input().size(), 0u);
    EXPECT_EQ(link->LostError(), 0);

    done = true;
    link.reset();
    flood.join();
    close(listener);
}

} // namespace
} // namespace tavlik::test
