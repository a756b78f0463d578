// Real-time tests over a pseudo-terminal: the test holds the master, the device under
// test opens the slave like any serial port.
#include "support/MemoryPort.h"

#include "rs232/DeviceFactory.h"
#include "line/PosixSerialDevice.h"
#include "support/Pty.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace tavlik::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The order is read interval, read time per byte, read constant, write time per byte, write
// constant, in milliseconds. A one-byte read on a quiet line thus ends after 50 * 1 + 50 = 100 ms.
SerialTimeouts StandardTimeouts()
{
    return SerialTimeouts{50, 50, 50, 50, 50};
}

// Gives each test its own pseudo-terminal with the device already open on the slave side and the
// time-outs set. The line itself is not configured here, so a test that moves bytes calls
// SetConfig first. A fatal failure in SetUp keeps gtest from running the body, so the tests use
// the device pointer without checking it.
class PtyDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(pty.SlavePath().empty());
        int error = 0;
        device = PosixSerialDevice::Open(pty.SlavePath(), clock, error);
        ASSERT_TRUE(device) << "errno " << error;
        ASSERT_TRUE(device->SetTimeouts(StandardTimeouts()));
    }
    // AbortOnError is set throughout, but check is off unless asked for. ByteSize keeps its
    // default.
    SerialConfig Line(int baud, int parity, int stopBits, bool check = false)
    {
        SerialConfig c;
        c.BaudRate = baud;
        c.Parity = parity;
        c.StopBits = stopBits;
        c.ParityCheck = check;
        c.AbortOnError = true;
        return c;
    }

    // The device is declared last and so destroyed first, while the clock and the pty it was
    // opened with still exist.
    SystemClock clock;
    Pty pty;
    std::unique_ptr<PosixSerialDevice> device;
};

TEST_F(PtyDevice, ConfiguresAndTransfersEveryByteValueBothWays)
{
    ASSERT_TRUE(device->SetConfig(Line(9600, SerialConfig::EvenParity, SerialConfig::TwoStopBits, true)));
    SerialConfig read;
    ASSERT_TRUE(device->GetConfig(read));
    EXPECT_EQ(read.BaudRate, 9600);
    EXPECT_EQ(read.ByteSize, 8);
    EXPECT_EQ(read.StopBits, SerialConfig::TwoStopBits);
    EXPECT_TRUE(read.ParityCheck);
    // Pseudo-terminals drop the parity bit on some kernels: report what the driver holds.
    termios driver {};
    ASSERT_EQ(tcgetattr(int(device->HandleValue()), &driver), 0);
    EXPECT_EQ(read.Parity, (driver.c_cflag & PARENB) ? SerialConfig::EvenParity : SerialConfig::NoParity);
    EXPECT_NE(driver.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(driver.c_cflag & (CRTSCTS | CSIZE), tcflag_t(CS8)) << "8 data bits, no hardware flow control";
    EXPECT_EQ(driver.c_cflag & (CLOCAL | CREAD | HUPCL), tcflag_t(CLOCAL | CREAD))
        << "receiver on, modem status lines ignored, no hang-up on close";
    EXPECT_EQ(driver.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u) << "no XON/XOFF, no translation";
    EXPECT_EQ(driver.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw";

    // The 256 values include those a cooked terminal would act on or change, such as 0x03, 0x0d,
    // 0x11, 0x13 and 0xff, so any translation left on shows as a difference.
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[std::size_t(i)] = std::uint8_t(i);
    std::size_t sent = 0;
    ASSERT_TRUE(device->Write(all.data(), all.size(), sent));
    EXPECT_EQ(sent, all.size());
    EXPECT_EQ(pty.Receive(), all) << "raw output: no translation";

    pty.Send(all);
    Bytes got(300);
    std::size_t received = 0;
    // Asking for exactly the 256 bytes sent lets the read end on its count; the resize below then
    // makes a short read show up in the comparison.
    ASSERT_TRUE(device->Read(got.data(), 256, received));
    got.resize(received);
    EXPECT_EQ(got, all) << "raw input; 0xff is passed on once, zero bytes are kept";
}

// The read time-out rules are one table for every device (ReadTimeoutRulesTest.cpp);
// ReadWithin is the fast timing's own read.
TEST_F(PtyDevice, ReadWithinTakesWhatHasArrivedWithoutWaitingAnInterval)
{
    ASSERT_TRUE(device->SetConfig(Line(9600, SerialConfig::NoParity, SerialConfig::OneStopBit)));
    std::uint8_t buffer[7];
    // Starts at a wrong value, so that a call which leaves the count unset cannot pass for the
    // expected 2.
    std::size_t received = 9;
    pty.Send({4, 5});
    const std::int64_t t0 = clock.NowMicros();
    ASSERT_TRUE(device->ReadWithin(buffer, 7, 200000, received));
    EXPECT_EQ(received, 2u);
    // The limit passed in was 200 ms and the read interval is 50 ms. Returning sooner than both
    // shows that neither was waited out for the five missing bytes.
    EXPECT_LT(clock.NowMicros() - t0, 50000);
}

TEST_F(PtyDevice, ASecondOpenIsRefusedAsBusy)
{
    int error = 0;
    EXPECT_FALSE(PosixSerialDevice::Open(pty.SlavePath(), clock, error));
    EXPECT_EQ(error, EBUSY);
    // Closing the first device must release the line. The one opened next is a temporary and
    // closes again at the end of its statement.
    device.reset();
    EXPECT_TRUE(PosixSerialDevice::Open(pty.SlavePath(), clock, error)) << "free again after close";
}

TEST_F(PtyDevice, ABaudRateWithoutAConstantIsAccepted)
{
    // 5000 and 250000 have no speed constant in termios, the others do on Linux. The mixed order
    // also makes the device change from one way of setting the rate to the other and back.
    for (int baud : {5000, 2400, 115200, 250000, 460800, 1000000}) {
        ASSERT_TRUE(device->SetConfig(Line(baud, SerialConfig::NoParity, SerialConfig::OneStopBit))) << baud;
        SerialConfig read;
        ASSERT_TRUE(device->GetConfig(read));
        // The rate read back must be the exact one, not the nearest standard rate.
        EXPECT_EQ(read.BaudRate, baud);
    }
}

// A pseudo-terminal has no low-latency flag: asking is refused and changes nothing.
// The hint reads the adapter's timer from sysfs, here a fake tree for the pty's name.
TEST_F(PtyDevice, TheLowLatencyFlagAndTheLatencyHint)
{
    ASSERT_TRUE(device->SetConfig(Line(115200, SerialConfig::NoParity, SerialConfig::OneStopBit)));
    EXPECT_FALSE(device->SetLowLatency(true));
    std::size_t sent = 0;
    // Traffic both ways after the refusal shows that the line still works as configured. The
    // temporary vector lives until the end of the full statement, so its pointer stays valid
    // during Write.
    ASSERT_TRUE(device->Write(Bytes{'M', 3}.data(), 2, sent));
    EXPECT_EQ(pty.Receive(), (Bytes{'M', 3}));
    pty.Send({'+'});
    std::uint8_t byte = 0;
    std::size_t received = 0;
    ASSERT_TRUE(device->Read(&byte, 1, received));
    EXPECT_EQ(received, 1u);
    EXPECT_EQ(device->LatencyHint(), "") << "no such timer under the real /sys for a pty";

    test::TempDir sys;
    // The timer is looked up under the last part of the port's path: for a slave /dev/pts/3 the
    // folder is class/tty/3/device.
    const std::string name = std::filesystem::path(pty.SlavePath()).filename().string();
    const std::filesystem::path timer = std::filesystem::path(sys.Path()) / "class/tty" / name / "device";
    std::filesystem::create_directories(timer);
    test::WriteWholeFile((timer / "latency_timer").string(), "16\n");
    // The old device must be closed first. In a plain assignment the new Open would run while the
    // old one still held the line, and fail with EBUSY.
    device.reset();
    int error = 0;
    device = PosixSerialDevice::Open(pty.SlavePath(), clock, error, sys.Path());
    ASSERT_TRUE(device) << "errno " << error;
    EXPECT_NE(device->LatencyHint().find("latency timer of 16 ms"), std::string::npos) << device->LatencyHint();
    test::WriteWholeFile((timer / "latency_timer").string(), "1\n");
    // The same open device gives no hint once the file says 1, so the timer is read at each call
    // and not kept from Open.
    EXPECT_EQ(device->LatencyHint(), "");
}

TEST_F(PtyDevice, InvalidLinesAreRefused)
{
    SerialConfig c = Line(9600, SerialConfig::NoParity, SerialConfig::OnePointFiveStopBits);
    EXPECT_FALSE(device->SetConfig(c));
    EXPECT_EQ(device->LastError(), EINVAL);
    // The stop bits are put right before the rate is spoilt, and the rate before the parity, so
    // that each refusal has a single cause.
    c.StopBits = SerialConfig::OneStopBit;
    c.BaudRate = 0;
    EXPECT_FALSE(device->SetConfig(c));
    c.BaudRate = 9600;
    c.Parity = 7;
    EXPECT_FALSE(device->SetConfig(c));
}

TEST_F(PtyDevice, AHungUpLineFailsInsteadOfWaitingAndTellsTheDeviceIsGone)
{
    ASSERT_TRUE(device->SetConfig(Line(9600, SerialConfig::NoParity, SerialConfig::OneStopBit)));
    std::uint8_t b = 0;
    std::size_t n = 0;
    // With nothing to read, the call succeeds after its 100 ms time-out. This sets the silent line
    // apart from the lost one below.
    EXPECT_TRUE(device->Read(&b, 1, n)); // a quiet line is no loss
    EXPECT_FALSE(device->Gone());
    // The program behind the pseudo-terminal ends, as an unplugged adapter goes.
    pty.CloseMaster();
    const std::int64_t t0 = clock.NowMicros();
    EXPECT_FALSE(device->Read(&b, 1, n));
    EXPECT_NE(device->LastError(), 0);
    // Half of the 100 ms that a quiet one-byte read takes, so the failure came from the hang-up
    // and not from a time-out.
    EXPECT_LT(clock.NowMicros() - t0, 50000);
    EXPECT_TRUE(device->Gone());
}

TEST_F(PtyDevice, AWriteThatCannotGoOutEndsAtTheWriteTimeout)
{
    ASSERT_TRUE(device->SetConfig(Line(9600, SerialConfig::NoParity, SerialConfig::OneStopBit)));
    // With 0 per byte the limit is 100 ms whatever the length. The standard 50 ms per byte would
    // allow this write of 1048576 bytes more than 14 hours.
    ASSERT_TRUE(device->SetTimeouts(SerialTimeouts{50, 50, 50, 0, 100}));
    const Bytes lots(1 << 20, 0x55); // far more than the pty buffers; nobody reads
    std::size_t sent = 0;
    const std::int64_t t0 = clock.NowMicros();
    // Running out of time is no error: Write returns true, and the short count in sent is the
    // caller's sign that bytes were left over.
    EXPECT_TRUE(device->Write(lots.data(), lots.size(), sent));
    const std::int64_t took = clock.NowMicros() - t0;
    EXPECT_LT(sent, lots.size());
    EXPECT_GE(took, 100000);
    // The lower bound is the time-out itself; the upper one leaves 200 ms for the scheduler, as
    // this test runs in real time.
    EXPECT_LT(took, 300000);
}

// A pseudo-terminal takes any amount at once and reports an empty output queue, so only
// the line rate can keep a write from returning before its bytes could have gone out.
TEST(PosixSerialDevice, AWriteReturnsOnceItsBytesCanHaveLeftAtTheLineRate)
{
    Pty pty;
    ASSERT_FALSE(pty.SlavePath().empty());
    // The bytes go through a real pty, but the device waits by this clock, so the times below can
    // be compared exactly instead of within a range.
    ManualClock clock(1'000'000);
    int error = 0;
    const auto device = PosixSerialDevice::Open(pty.SlavePath(), clock, error);
    ASSERT_TRUE(device) << "errno " << error;
    ASSERT_TRUE(device->SetTimeouts(StandardTimeouts()));
    SerialConfig line;
    line.BaudRate = 9600;
    line.Parity = SerialConfig::EvenParity;
    line.StopBits = SerialConfig::TwoStopBits;
    ASSERT_TRUE(device->SetConfig(line)); // 12 bits: 1250 us a character

    const Bytes request(258, 0x5A);
    std::size_t sent = 0;
    const std::int64_t start = clock.NowMicros();
    ASSERT_TRUE(device->Write(request.data(), request.size(), sent));
    EXPECT_EQ(sent, request.size());
    // 258 characters of 1250 us are 322500 us. The pty took them at once, so this time comes from
    // the device's own reckoning.
    EXPECT_EQ(clock.NowMicros(), start + 258 * 1250);

    // A write while the line is busy queues behind the bytes before it.
    clock.SleepUntil(start + 100 * 1250);
    const std::uint8_t one = 'P';
    ASSERT_TRUE(device->Write(&one, 1, sent));
    EXPECT_EQ(clock.NowMicros(), start + 259 * 1250);

    // After a quiet spell the time counts from the write's start.
    clock.Advance(1'000'000);
    const std::int64_t later = clock.NowMicros();
    ASSERT_TRUE(device->Write(request.data(), 10, sent));
    // Ten characters take 12500 us from the start of this write. The quiet second earns no credit:
    // counted on from the end of the last byte, the ten would seem to have left already and the
    // write would return at once.
    EXPECT_EQ(clock.NowMicros(), later + 10 * 1250);

    // The three writes together are 258 + 1 + 10 = 269 bytes. The master reads them here for the
    // first time, so none was lost while they waited.
    EXPECT_EQ(pty.Receive().size(), 269u);
}

TEST(PosixSerialDevice, ClosingPutsTheLineBackAsItWasFound)
{
    Pty pty;
    ASSERT_FALSE(pty.SlavePath().empty());
    // Another program's settings: a cooked line at 4800 with modem control.
    const int other = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // This second descriptor stays open to the end, so the test can read the line's settings while
    // the device holds it and after the device has closed.
    ASSERT_GE(other, 0);
    termios found {};
    ASSERT_EQ(tcgetattr(other, &found), 0);
    found.c_lflag |= ICANON | ECHO | ISIG;
    found.c_iflag |= ICRNL | IXON;
    found.c_cflag &= ~tcflag_t(CLOCAL | CSTOPB);
    found.c_cc[VMIN] = 1;
    found.c_cc[VTIME] = 3;
    cfsetspeed(&found, B4800);
    ASSERT_EQ(tcsetattr(other, TCSANOW, &found), 0);
    // tcsetattr reports success even if it could apply just some of the settings, so what the
    // driver really kept is read back and serves as the reference.
    ASSERT_EQ(tcgetattr(other, &found), 0);

    SystemClock clock;
    int error = 0;
    auto device = PosixSerialDevice::Open(pty.SlavePath(), clock, error);
    ASSERT_TRUE(device) << "errno " << error;
    SerialConfig line;
    line.BaudRate = 9600;
    line.Parity = SerialConfig::EvenParity;
    line.StopBits = SerialConfig::TwoStopBits;
    ASSERT_TRUE(device->SetConfig(line));
    termios meanwhile {};
    ASSERT_EQ(tcgetattr(other, &meanwhile), 0);
    // Shows that the device did change the line. Without this, a device that never touched the
    // settings would pass the comparisons below.
    ASSERT_EQ(meanwhile.c_lflag & ICANON, 0u) << "the tool's settings while it has the line";

    // The settings go back when the device is destroyed, so they must be read after this line.
    device.reset();
    termios after {};
    ASSERT_EQ(tcgetattr(other, &after), 0);
    close(other);
    EXPECT_EQ(after.c_iflag, found.c_iflag);
    EXPECT_EQ(after.c_oflag, found.c_oflag);
    EXPECT_EQ(after.c_cflag, found.c_cflag);
    EXPECT_EQ(after.c_lflag, found.c_lflag);
    EXPECT_EQ(cfgetospeed(&after), speed_t(B4800));
    // The control characters include the VMIN and VTIME values set above, which a raw reader
    // normally replaces with its own.
    EXPECT_TRUE(std::equal(std::begin(after.c_cc), std::end(after.c_cc), std::begin(found.c_cc)));
}

TEST(PosixSerialDevice, OnlyExistingTerminalsOpenAndNothingIsCreatedOrChanged)
{
    test::TempDir dir;
    SystemClock clock;
    const std::string file = dir / "regular";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // its size and times are taken.
    std::ofstream(file) << "keep";
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    int error = 0;
    EXPECT_FALSE(PosixSerialDevice::Open(file, clock, error));
    EXPECT_EQ(error, ENOTTY);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    // An unchanged size rules out truncation, and an unchanged modification time rules out a write
    // of the same length.
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);

    EXPECT_FALSE(PosixSerialDevice::Open(dir / "missing", clock, error));
    EXPECT_EQ(error, ENOENT);
    // A path that does not exist must not become a plain file through the attempt to open it.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    EXPECT_FALSE(PosixSerialDevice::Open("/dev/null", clock, error));
    EXPECT_EQ(error, ENOTTY) << "a character device that is not a terminal";
}

// The port object on a real device: the whole report, and the line refused for 1.5
// stop bits.
TEST(CRs232OnPty, OpensAReportsAndMovesBytes)
{
    // The pty, clock, factory, folder and list of boxes are declared before the port because its
    // environment points or refers to them; they are then destroyed after it.
    Pty pty;
    ASSERT_FALSE(pty.SlavePath().empty());
    SystemClock clock;
    StandardDeviceFactory factory(clock, nullptr);
    test::TempDir dir;
    std::vector<std::string> boxes;
    PortEnvironment env;
    env.Devices = &factory;
    env.Time = &clock;
    // The profile lies in the temporary folder, so the test neither depends on nor alters a user's
    // own settings.
    env.ProfilePath = dir / "Tavlik.INI";
    env.ShowStatus = [&](const std::string& text) { boxes.push_back(text); };
    env.SaveOnExit = false;
    CRs232 port(env);

    ASSERT_EQ(port.OpenPortByName(pty.SlavePath(), 1), 1) << port.StatusText;
    ASSERT_EQ(boxes.size(), 1u);
    // The handle number after hCom= differs from run to run, so the start of the text and its end
    // part are checked separately.
    EXPECT_EQ(boxes[0].rfind("Success opening port hCom=", 0), 0u);
    EXPECT_NE(boxes[0].find("\nSecond DCB: BaudRate=9600 ByteSize=8 Parity=2 StopBits=2\nSuccess Init RS232"),
              std::string::npos)
        << boxes[0];

    EXPECT_EQ(port.PutByte('V'), 1);
    EXPECT_EQ(pty.Receive(), Bytes{'V'});
    pty.Send({'1', 0xff});
    EXPECT_EQ(port.GetByte(), '1');
    // The byte must come back once and as 255. A doubled mark, or a conversion through a signed
    // character to -1, would fail here.
    EXPECT_EQ(port.GetByte(), 0xff);

    // In this field 1 means 1.5 stop bits, as in a Windows DCB, where 2 means two. With 8 data
    // bits the device refuses that.
    port.NumStopBits = 1;
    EXPECT_EQ(port.Open(0), 0);
    EXPECT_NE(port.StatusText.find("\nSetComState-bad. LastError=16\nError Init Com Port " + pty.SlavePath()),
              std::string::npos)
        << port.StatusText;
    // The port was open before this attempt, so a refused line must leave it closed and not on its
    // earlier device.
    EXPECT_FALSE(port.IsOpen());
}

TEST(StandardDeviceFactory, OpensTheVirtualDeviceThroughItsMaker)
{
    ManualClock clock;
    int made = 0;
    StandardDeviceFactory factory(clock, [&]() -> std::unique_ptr<LinkPeer> {
        // Counts the calls, so the test can tell that one opening of the virtual device makes one
        // peer.
        ++made;
        return std::make_unique<test::ScriptedPeer>();
    });
    int error = 0;
    EXPECT_TRUE(factory.Open("virtual", error));
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(factory.Open("COM0", error));
    EXPECT_EQ(error, ENOENT);

    StandardDeviceFactory without(clock, nullptr);
    EXPECT_FALSE(without.Open("virtual", error));
    // The name "virtual" is still known without a maker, but there is nothing to open: the error
    // is ENODEV, not the ENOENT of an unknown port.
    EXPECT_EQ(error, ENODEV);
}

} // namespace
} // namespace tavlik::test
