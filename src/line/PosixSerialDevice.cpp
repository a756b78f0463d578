#include "line/PosixSerialDevice.h"

#include "line/LatencyTimer.h"
#include "line/LineTermios.h"
#include "line/CharacterTime.h"
#include "line/ReadTimeouts.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlik {
namespace {

// A pseudo-terminal refuses modem-control ioctls; that is harmless.
void HoldModemLinesInactive(int fd)
{
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &lines);
}

constexpr std::int64_t kNoDeadline = INT64_MAX;

// Waits for events on one descriptor until the deadline (microseconds on the clock).
// ppoll keeps the microseconds: the fast drain's quiet time is about 2 ms at 115200,
// and rounding it up to whole milliseconds would cost a millisecond per command.
int PollUntil(pollfd& p, std::int64_t deadlineMicros, std::int64_t nowMicros)
{
    if (deadlineMicros == kNoDeadline)
        return ppoll(&p, 1, nullptr, nullptr);
    const std::int64_t left = std::max<std::int64_t>(deadlineMicros - nowMicros, 0);
    timespec timeout{};
    timeout.tv_sec = time_t(left / 1000000);
    timeout.tv_nsec = long(left % 1000000) * 1000;
    return ppoll(&p, 1, &timeout, nullptr);
}

} // namespace

std::unique_ptr<PosixSerialDevice> PosixSerialDevice::Open(const std::string& path, Clock& clock, int& errorCode,
                                                           std::string sysRoot)
{
    errorCode = 0;
    struct stat before {};
    if (stat(path.c_str(), &before) != 0) {
        errorCode = errno;
        return nullptr;
    }
    if (!S_ISCHR(before.st_mode)) {
        errorCode = ENOTTY;
        return nullptr;
    }
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        errorCode = errno;
        return nullptr;
    }
    std::unique_ptr<PosixSerialDevice> device(new PosixSerialDevice(fd, clock));
    device->path_ = path;
    device->sysRoot_ = std::move(sysRoot);

    struct stat opened {};
    LineSettings probe;
    if (fstat(fd, &opened) != 0 || !S_ISCHR(opened.st_mode) || opened.st_rdev != before.st_rdev) {
        errorCode = ENOTTY;
        return nullptr;
    }
    if (!ReadLineSettings(fd, probe) || !TakeTerminalSnapshot(fd, device->found_)) {
        errorCode = errno == EINVAL ? ENOTTY : errno;
        return nullptr;
    }
    // TIOCEXCL keeps other users out but not root; the flock keeps out every program
    // that asks for it, this one included.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        errorCode = errno == EWOULDBLOCK ? EBUSY : errno;
        return nullptr;
    }
    device->restoreFound_ = true;
    device->exclusive_ = ioctl(fd, TIOCEXCL) == 0;
    HoldModemLinesInactive(fd);
    return device;
}

PosixSerialDevice::PosixSerialDevice(int fd, Clock& clock) : fd_(fd), clock_(clock) {}

PosixSerialDevice::~PosixSerialDevice()
{
    // The line is left as it was found: speed, framing, modes and control characters.
    if (restoreFound_)
        RestoreTerminalSnapshot(fd_, found_);
    // Only our own exclusive mode is given up: a port that another program holds
    // exclusively (root may open it anyway) stays so.
    if (exclusive_)
        ioctl(fd_, TIOCNXCL);
    close(fd_);
}

bool PosixSerialDevice::Fail(int code)
{
    lastError_ = code;
    return false;
}

bool PosixSerialDevice::FailGone(int code)
{
    gone_ = true;
    return Fail(code);
}

bool PosixSerialDevice::FailTransfer(int code)
{
    // A terminal answers EIO once it is hung up, ENXIO or ENODEV once its driver has
    // lost the device; a latched line error never comes this way.
    return code == EIO || code == ENXIO || code == ENODEV ? FailGone(code) : Fail(code);
}

bool PosixSerialDevice::GetConfig(SerialConfig& config)
{
    LineSettings line;
    if (!ReadLineSettings(fd_, line))
        return Fail(errno);
    config.BaudRate = line.BaudRate;
    config.ByteSize = line.ByteSize;
    config.Parity = line.Parity;
    config.StopBits = line.StopBits;
    config.ParityCheck = line.ParityCheck;
    config.AbortOnError = abortOnError_;
    return true;
}

bool PosixSerialDevice::SetConfig(const SerialConfig& config)
{
    if (!IsAcceptedLineConfig(config))
        return Fail(EINVAL);

    LineSettings line;
    line.BaudRate = config.BaudRate;
    line.ByteSize = config.ByteSize;
    line.Parity = config.Parity;
    line.StopBits = config.StopBits;
    line.ParityCheck = config.ParityCheck;
    line.MarkErrors = config.ParityCheck && config.AbortOnError;
    if (!ApplyLineSettings(fd_, line))
        return Fail(errno);
    if (!line.MarkErrors)
        marked_.Flush(input_);
    markErrors_ = line.MarkErrors;
    abortOnError_ = config.AbortOnError;
    frame_ = {config.BaudRate, config.Parity, config.StopBits};
    HoldModemLinesInactive(fd_);
    return true;
}

bool PosixSerialDevice::SetTimeouts(const SerialTimeouts& timeouts)
{
    timeouts_ = timeouts;
    return true;
}

bool PosixSerialDevice::Fill(std::int64_t deadlineMicros)
{
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = PollUntil(p, deadlineMicros, clock_.NowMicros());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Fail(errno);
        if (ready == 0)
            return true;
        if (p.revents & POLLIN) {
            std::uint8_t raw[512];
            const ssize_t n = read(fd_, raw, sizeof raw);
            if (n > 0) {
                if (!markErrors_)
                    input_.insert(input_.end(), raw, raw + n);
                else if (marked_.Decode(raw, std::size_t(n), input_))
                    latched_ = true;
                return true;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // End of input on a terminal: it was hung up.
            return n == 0 ? FailGone(EIO) : FailTransfer(errno);
        }
        return FailGone(EIO); // hung up, or no device behind the descriptor
    }
}

std::size_t PosixSerialDevice::Take(std::uint8_t* buffer, std::size_t count)
{
    const std::size_t n = std::min(count, input_.size());
    std::copy_n(input_.begin(), n, buffer);
    input_.erase(input_.begin(), input_.begin() + std::ptrdiff_t(n));
    return n;
}

bool PosixSerialDevice::Read(std::uint8_t* buffer, std::size_t count, std::size_t& received)
{
    received = 0;
    if (latched_)
        return Fail(EIO);
    return ReadUnderTimeouts(
        timeouts_, clock_, buffer, count, received,
        [this](std::uint8_t* into, std::size_t most) { return Take(into, most); },
        [this](std::int64_t deadline, std::size_t& arrived) {
            const std::size_t before = input_.size();
            if (!Fill(deadline))
                return false;
            if (latched_)
                return Fail(EIO);
            arrived = input_.size() - before;
            return true;
        });
}

bool PosixSerialDevice::ReadWithin(std::uint8_t* buffer, std::size_t count, std::int64_t timeoutMicros,
                                   std::size_t& received)
{
    received = 0;
    if (latched_)
        return Fail(EIO);
    if (count == 0)
        return true;
    const std::int64_t deadline = clock_.NowMicros() + std::max<std::int64_t>(timeoutMicros, 0);
    while (input_.empty()) {
        if (!Fill(deadline))
            return false;
        if (latched_)
            return Fail(EIO);
        if (input_.empty() && clock_.NowMicros() >= deadline)
            return true;
    }
    // What else has already arrived.
    while (input_.size() < count) {
        const std::size_t before = input_.size();
        if (!Fill(clock_.NowMicros()))
            return false;
        if (input_.size() == before)
            break;
    }
    received = Take(buffer, count);
    return latched_ ? Fail(EIO) : true;
}

bool PosixSerialDevice::Write(const std::uint8_t* data, std::size_t count, std::size_t& sent)
{
    sent = 0;
    // A line error that has already arrived fails the write, as the driver would.
    if (markErrors_ && !Fill(clock_.NowMicros()))
        return false;
    if (latched_)
        return Fail(EIO);
    const std::int64_t start = clock_.NowMicros();
    const std::int64_t totalMs = std::int64_t(timeouts_.WriteTotalTimeoutMultiplier) * std::int64_t(count) +
                                 timeouts_.WriteTotalTimeoutConstant;
    const std::int64_t deadline = totalMs > 0 ? start + totalMs * 1000 : kNoDeadline;
    while (sent < count) {
        const ssize_t n = write(fd_, data + sent, count - sent);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return FailTransfer(errno);
        // The output buffer is full: wait for room until the time-out.
        pollfd p{fd_, POLLOUT, 0};
        const int ready = PollUntil(p, deadline, clock_.NowMicros());
        if (ready < 0 && errno != EINTR)
            return Fail(errno);
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return FailGone(EIO);
        if (ready == 0 && clock_.NowMicros() >= deadline)
            break; // timed out: success with fewer bytes, as a Win32 ReadFile reports it
    }
    // The bytes go out one after the other: from this write's start, or from the end of
    // the previous write when that is still on the line.
    lineFreeAt_ = std::max(start, lineFreeAt_) + TransferMicros(std::int64_t(sent), frame_);
    WaitUntilSent(deadline);
    return true;
}

void PosixSerialDevice::WaitUntilSent(std::int64_t deadlineMicros)
{
    // A write returns once its bytes are on the line: a reply's time-out must not start
    // while the request is still going out.
    // The output queue count alone cannot tell: a pseudo-terminal always reports 0, and
    // an adapter that buffers on its own chip reports too little. So first the time the
    // bytes need at the line rate, then whatever the queue still holds.
    clock_.SleepUntil(std::min(deadlineMicros, lineFreeAt_));
    for (;;) {
        int queued = 0;
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0)
            return;
        const std::int64_t now = clock_.NowMicros();
        if (now >= deadlineMicros)
            return;
        const std::int64_t need = std::max<std::int64_t>(TransferMicros(queued, frame_), 200);
        clock_.SleepUntil(std::min(deadlineMicros, now + need));
    }
}

bool PosixSerialDevice::SetLowLatency(bool on)
{
    // The fast link's waits are a character time or two; the thread's default timer
    // slack of 50 us would add to every one of them.
    if (on)
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // Drivers without the serial-info record (pseudo-terminals, many USB ones) refuse
    // it; the line works without it then.
    serial_struct info {};
    if (ioctl(fd_, TIOCGSERIAL, &info) != 0)
        return false;
    if (on)
        info.flags |= ASYNC_LOW_LATENCY;
    else
        info.flags &= ~ASYNC_LOW_LATENCY;
    return ioctl(fd_, TIOCSSERIAL, &info) == 0;
}

std::string PosixSerialDevice::LatencyHint() const
{
    return LatencyTimerHint(path_, sysRoot_);
}

bool PosixSerialDevice::ClearError()
{
    latched_ = false;
    return true;
}

bool PosixSerialDevice::SetModemLines(unsigned lines, bool active)
{
    int bits = ((lines & kModemDtr) != 0 ? TIOCM_DTR : 0) | ((lines & kModemRts) != 0 ? TIOCM_RTS : 0);
    if (ioctl(fd_, active ? TIOCMBIS : TIOCMBIC, &bits) != 0)
        return Fail(errno);
    return true;
}

} // namespace tavlik
