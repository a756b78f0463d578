#include "sim/PtyServer.h"

#include "line/LineTermios.h"
#include "line/SerialDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace tavlik::sim {
namespace {

constexpr std::size_t kChunk = 4096;

// The host's line settings as seen on our own slave. A pseudo-terminal keeps the rate
// and the stop bits but always reports no parity. The tool's line is 8E2 unless a
// framed rate switch made both ends 8N1: one stop bit while the device's own frame is
// 8N1 is that frame.
void ConfigureFromLine(const PseudoTerminal& pty, emulator::VirtualDevice& device, int fixedBaud)
{
    LineSettings line;
    if (!ReadLineSettings(pty.Slave(), line))
        line = LineSettings();
    const int baud = fixedBaud > 0 ? fixedBaud : (line.BaudRate > 0 ? line.BaudRate : 9600);
    const std::optional<emulator::UsartLine> own = device.DeviceLine();
    const bool plain = own && own->Plain && line.StopBits == SerialConfig::OneStopBit;
    device.Configure(baud, plain ? SerialConfig::NoParity : SerialConfig::EvenParity, line.StopBits);
}

} // namespace

bool ServePseudoTerminal(PseudoTerminal& pty, emulator::VirtualDevice& device, Clock& clock,
                         const volatile std::sig_atomic_t& stop, const ServeSettings& settings,
                         std::string& error)
{
    // A UART sends each byte when it is due: without the default timer slack of 50 us,
    // which would make every reply byte late.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    ConfigureFromLine(pty, device, settings.FixedBaud);
    std::vector<std::uint8_t> unsent; // taken from the device, not yet accepted by the master
    std::uint8_t input[kChunk];
    std::int64_t hostByteArrival = 0; // when the last byte from the host is through
    while (!stop) {
        const std::int64_t now = clock.NowMicros();
        device.NoteTime(now);

        std::uint8_t byte = 0;
        std::int64_t due = 0;
        while (unsent.size() < kChunk && device.Peek(byte, due) && due <= now) {
            unsent.push_back(byte);
            device.Pop();
        }
        if (!unsent.empty()) {
            const ssize_t n = write(pty.Master(), unsent.data(), unsent.size());
            if (n > 0)
                unsent.erase(unsent.begin(), unsent.begin() + n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                error = std::string("cannot write to the pseudo-terminal: ") + std::strerror(errno);
                return false;
            }
        }

        // Wait for input, for room on the line, or for the next byte to fall due.
        pollfd fd{pty.Master(), POLLIN, 0};
        timespec wait{};
        timespec* timeout = nullptr;
        if (!unsent.empty()) {
            fd.events |= POLLOUT;
        } else if (device.Peek(byte, due)) {
            const std::int64_t micros = std::max<std::int64_t>(0, due - clock.NowMicros());
            wait.tv_sec = time_t(micros / 1'000'000);
            wait.tv_nsec = long(micros % 1'000'000) * 1000;
            timeout = &wait;
        }
        const int ready = ppoll(&fd, 1, timeout, settings.WaitMask);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            error = std::string("cannot wait for the pseudo-terminal: ") + std::strerror(errno);
            return false;
        }
        if (ready == 0 || !(fd.revents & (POLLIN | POLLHUP | POLLERR)))
            continue;

        const ssize_t n = read(pty.Master(), input, sizeof input);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0) {
            error = n == 0 ? std::string("the pseudo-terminal was closed")
                           : std::string("cannot read from the pseudo-terminal: ") + std::strerror(errno);
            return false;
        }
        // The host's bytes arrive one character time after another, as on a real line:
        // a pseudo-terminal hands over a whole request at once.
        const std::int64_t readAt = clock.NowMicros();
        ConfigureFromLine(pty, device, settings.FixedBaud);
        const std::int64_t start = std::max(readAt, hostByteArrival);
        for (ssize_t i = 0; i < n; ++i) {
            hostByteArrival = start + device.PacedTransferTime(i + 1);
            device.Receive(input[i], hostByteArrival);
        }
        if (settings.AfterInput)
            settings.AfterInput();
    }
    return true;
}

} // namespace tavlik::sim
