#include "line/win32/Win32SerialDevice.h"

#include "line/ReadTimeouts.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace tavlik {
namespace {

static_assert(sizeof(DCB) <= 64, "the DCB kept at open must fit");

constexpr std::int64_t kNoDeadline = INT64_MAX;

HANDLE Handle(void* handle) { return static_cast<HANDLE>(handle); }

// The errors that mean the port has gone under the open handle (an adapter pulled).
bool MeansGone(DWORD error)
{
    return error == ERROR_BAD_COMMAND || error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_GEN_FAILURE ||
           error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED;
}

// Milliseconds left until the deadline, rounded up so that a wait never ends early.
std::uint32_t MillisUntil(std::int64_t deadlineMicros, std::int64_t nowMicros)
{
    const std::int64_t left = std::max<std::int64_t>(deadlineMicros - nowMicros, 0);
    return std::uint32_t(std::min<std::int64_t>((left + 999) / 1000, MAXDWORD - 1));
}

void HoldModemLinesInactive(HANDLE handle)
{
    // Refused on some drivers (Wine on a pseudo-terminal): harmless.
    EscapeCommFunction(handle, CLRDTR);
    EscapeCommFunction(handle, CLRRTS);
}

} // namespace

std::unique_ptr<Win32SerialDevice> Win32SerialDevice::Open(const std::wstring& devicePath, Clock& clock,
                                                           int& errorCode)
{
    errorCode = 0;
    // No sharing: a second program opening the port is refused by the system.
    HANDLE handle = CreateFileW(devicePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errorCode = int(GetLastError());
        return nullptr;
    }
    std::unique_ptr<Win32SerialDevice> device(new Win32SerialDevice(handle, clock));
    DCB found{};
    found.DCBlength = sizeof found;
    if (!GetCommState(handle, &found)) {
        // A file or another device that is no serial port.
        errorCode = int(GetLastError());
        return nullptr;
    }
    std::memcpy(device->found_, &found, sizeof found);
    device->foundValid_ = true;
    HoldModemLinesInactive(handle);
    PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
    return device;
}

Win32SerialDevice::Win32SerialDevice(void* handle, Clock& clock) : handle_(handle), clock_(clock) {}

Win32SerialDevice::~Win32SerialDevice()
{
    // The line is left as it was found.
    if (foundValid_) {
        DCB found{};
        std::memcpy(&found, found_, sizeof found);
        SetCommState(Handle(handle_), &found);
    }
    CloseHandle(Handle(handle_));
}

bool Win32SerialDevice::FailWithLastError()
{
    const DWORD error = GetLastError();
    lastError_ = int(error);
    if (MeansGone(error))
        gone_ = true;
    return false;
}

bool Win32SerialDevice::GetConfig(SerialConfig& config)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(Handle(handle_), &dcb))
        return FailWithLastError();
    // The port record's numbering is the DCB's own.
    config.BaudRate = int(dcb.BaudRate);
    config.ByteSize = dcb.ByteSize;
    config.Parity = dcb.Parity;
    config.StopBits = dcb.StopBits;
    config.ParityCheck = dcb.fParity != 0;
    config.AbortOnError = dcb.fAbortOnError != 0;
    return true;
}

bool Win32SerialDevice::SetConfig(const SerialConfig& config)
{
    if (!IsAcceptedLineConfig(config)) {
        lastError_ = ERROR_INVALID_PARAMETER;
        return false;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(Handle(handle_), &dcb))
        return FailWithLastError();
    dcb.BaudRate = DWORD(config.BaudRate);
    dcb.ByteSize = BYTE(config.ByteSize);
    dcb.Parity = BYTE(config.Parity);
    dcb.StopBits = BYTE(config.StopBits);
    dcb.fParity = config.ParityCheck ? 1 : 0;
    dcb.fAbortOnError = config.AbortOnError ? 1 : 0;
    dcb.fBinary = 1;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fDsrSensitivity = 0;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    if (!SetCommState(Handle(handle_), &dcb))
        return FailWithLastError();
    frame_ = {config.BaudRate, config.Parity, config.StopBits};
    return true;
}

bool Win32SerialDevice::SetTimeouts(const SerialTimeouts& timeouts)
{
    timeouts_ = timeouts;
    return true;
}

bool Win32SerialDevice::SetEventMask()
{
    if (!SetCommMask(Handle(handle_), EV_ERR | EV_BREAK))
        return FailWithLastError();
    return true;
}

bool Win32SerialDevice::ReadRaw(std::uint8_t* raw, std::size_t size, std::uint32_t interval,
                                std::uint32_t multiplier, std::uint32_t constant, std::size_t& got)
{
    got = 0;
    COMMTIMEOUTS wait{};
    wait.ReadIntervalTimeout = interval;
    wait.ReadTotalTimeoutMultiplier = multiplier;
    wait.ReadTotalTimeoutConstant = constant;
    wait.WriteTotalTimeoutMultiplier = timeouts_.WriteTotalTimeoutMultiplier;
    wait.WriteTotalTimeoutConstant = timeouts_.WriteTotalTimeoutConstant;
    if (!SetCommTimeouts(Handle(handle_), &wait))
        return FailWithLastError();
    DWORD n = 0;
    if (!ReadFile(Handle(handle_), raw, DWORD(size), &n, nullptr))
        return FailWithLastError();
    got = n;
    return true;
}

bool Win32SerialDevice::TakeWaiting()
{
    for (;;) {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(Handle(handle_), &errors, &status))
            return FailWithLastError();
        if (status.cbInQue == 0)
            return true;
        std::uint8_t raw[4096];
        std::size_t got = 0;
        // MAXDWORD, 0, 0: only what is there.
        if (!ReadRaw(raw, std::min<std::size_t>(sizeof raw, status.cbInQue), MAXDWORD, 0, 0, got))
            return false;
        input_.insert(input_.end(), raw, raw + got);
        if (got == 0)
            return true;
    }
}

bool Win32SerialDevice::Fill(std::int64_t deadlineMicros)
{
    const std::size_t before = input_.size();
    if (!TakeWaiting())
        return false;
    if (input_.size() > before)
        return true;
    // One byte within the time left (all zero waits for ever); Windows and Wine both
    // end such a read at its first byte.
    const std::uint32_t constant =
        deadlineMicros == kNoDeadline ? 0 : std::max<std::uint32_t>(MillisUntil(deadlineMicros, clock_.NowMicros()), 1);
    std::uint8_t first = 0;
    std::size_t got = 0;
    if (deadlineMicros != kNoDeadline && deadlineMicros <= clock_.NowMicros())
        return true;
    if (!ReadRaw(&first, 1, 0, 0, constant, got))
        return false;
    if (got == 0)
        return true;
    input_.push_back(first);
    return TakeWaiting();
}

std::size_t Win32SerialDevice::Take(std::uint8_t* buffer, std::size_t count)
{
    const std::size_t n = std::min(count, input_.size());
    std::copy_n(input_.begin(), n, buffer);
    input_.erase(input_.begin(), input_.begin() + std::ptrdiff_t(n));
    return n;
}

bool Win32SerialDevice::Read(std::uint8_t* buffer, std::size_t count, std::size_t& received)
{
    received = 0;
    return ReadUnderTimeouts(
        timeouts_, clock_, buffer, count, received,
        [this](std::uint8_t* into, std::size_t most) { return Take(into, most); },
        [this](std::int64_t deadline, std::size_t& arrived) {
            const std::size_t before = input_.size();
            if (!Fill(deadline))
                return false;
            arrived = input_.size() - before;
            return true;
        });
}

bool Win32SerialDevice::ReadWithin(std::uint8_t* buffer, std::size_t count, std::int64_t timeoutMicros,
                                   std::size_t& received)
{
    received = 0;
    if (count == 0)
        return true;
    const std::int64_t deadline = clock_.NowMicros() + std::max<std::int64_t>(timeoutMicros, 0);
    while (input_.empty()) {
        if (!Fill(deadline))
            return false;
        if (input_.empty() && clock_.NowMicros() >= deadline)
            return true;
    }
    if (input_.size() < count && !TakeWaiting())
        return false;
    received = Take(buffer, count);
    return true;
}

bool Win32SerialDevice::Write(const std::uint8_t* data, std::size_t count, std::size_t& sent)
{
    sent = 0;
    COMMTIMEOUTS wait{};
    wait.ReadIntervalTimeout = MAXDWORD;
    wait.WriteTotalTimeoutMultiplier = timeouts_.WriteTotalTimeoutMultiplier;
    wait.WriteTotalTimeoutConstant = timeouts_.WriteTotalTimeoutConstant;
    if (!SetCommTimeouts(Handle(handle_), &wait))
        return FailWithLastError();
    const std::int64_t start = clock_.NowMicros();
    const std::int64_t totalMs = std::int64_t(timeouts_.WriteTotalTimeoutMultiplier) * std::int64_t(count) +
                                 timeouts_.WriteTotalTimeoutConstant;
    const std::int64_t deadline = totalMs > 0 ? start + totalMs * 1000 : kNoDeadline;
    DWORD n = 0;
    if (!WriteFile(Handle(handle_), data, DWORD(count), &n, nullptr))
        return FailWithLastError();
    sent = n; // fewer on a time-out, which is still a success
    lineFreeAt_ = std::max(start, lineFreeAt_) + TransferMicros(std::int64_t(sent), frame_);
    WaitUntilSent(deadline);
    return true;
}

void Win32SerialDevice::WaitUntilSent(std::int64_t deadlineMicros)
{
    // A write returns once its bytes are on the line: a reply's time-out must not start
    // while the request is still going out. First the bytes' time at the line rate,
    // then whatever the driver's queue still holds.
    clock_.SleepUntil(std::min(deadlineMicros, lineFreeAt_));
    for (;;) {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(Handle(handle_), &errors, &status) || status.cbOutQue == 0)
            return;
        const std::int64_t now = clock_.NowMicros();
        if (now >= deadlineMicros)
            return;
        const std::int64_t need = std::max<std::int64_t>(TransferMicros(status.cbOutQue, frame_), 1000);
        clock_.SleepUntil(std::min(deadlineMicros, now + need));
    }
}

bool Win32SerialDevice::ClearError()
{
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(Handle(handle_), &errors, &status))
        return FailWithLastError();
    return true;
}

bool Win32SerialDevice::SetModemLines(unsigned lines, bool active)
{
    if ((lines & kModemDtr) != 0 && !EscapeCommFunction(Handle(handle_), active ? SETDTR : CLRDTR))
        return FailWithLastError();
    if ((lines & kModemRts) != 0 && !EscapeCommFunction(Handle(handle_), active ? SETRTS : CLRRTS))
        return FailWithLastError();
    return true;
}

} // namespace tavlik
