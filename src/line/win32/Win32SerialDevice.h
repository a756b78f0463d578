#pragma once
// A serial line on a Windows COM port: a DCB for the line, COMMTIMEOUTS set for each
// wait, and the read time-out rules counted on the given clock as on every other device.

#include "line/CharacterTime.h"
#include "line/Clock.h"
#include "line/SerialDevice.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace tavlik {

class Win32SerialDevice final : public SerialDevice {
public:
    // Opens an existing port exclusively by its device path ("\\.\COM3"). Null with
    // errorCode set to GetLastError's number on failure.
    static std::unique_ptr<Win32SerialDevice> Open(const std::wstring& devicePath, Clock& clock, int& errorCode);
    ~Win32SerialDevice() override;

    Win32SerialDevice(const Win32SerialDevice&) = delete;
    Win32SerialDevice& operator=(const Win32SerialDevice&) = delete;

    std::uintptr_t HandleValue() const override { return std::uintptr_t(handle_); }
    bool GetConfig(SerialConfig& config) override;
    bool SetConfig(const SerialConfig& config) override;
    bool SetTimeouts(const SerialTimeouts& timeouts) override;
    bool SetEventMask() override;
    bool Read(std::uint8_t* buffer, std::size_t count, std::size_t& received) override;
    bool ReadWithin(std::uint8_t* buffer, std::size_t count, std::int64_t timeoutMicros,
                    std::size_t& received) override;
    bool Write(const std::uint8_t* data, std::size_t count, std::size_t& sent) override;
    bool ClearError() override;
    bool SetModemLines(unsigned lines, bool active) override;
    int LastError() const override { return lastError_; }
    bool Gone() const override { return gone_; }

private:
    Win32SerialDevice(void* handle, Clock& clock);

    bool FailWithLastError();
    // Waits until the deadline for one byte, then takes whatever else is waiting.
    // True also when nothing came; false on a device error.
    bool Fill(std::int64_t deadlineMicros);
    // Takes what the driver already holds, without waiting.
    bool TakeWaiting();
    std::size_t Take(std::uint8_t* buffer, std::size_t count);
    // Reads into raw under the given COMMTIMEOUTS read fields.
    bool ReadRaw(std::uint8_t* raw, std::size_t size, std::uint32_t interval, std::uint32_t multiplier,
                 std::uint32_t constant, std::size_t& got);
    void WaitUntilSent(std::int64_t deadlineMicros);

    void* handle_;
    Clock& clock_;
    SerialTimeouts timeouts_;
    bool foundValid_ = false;
    unsigned char found_[64]; // the DCB at open, put back at close
    std::deque<std::uint8_t> input_;
    int lastError_ = 0;
    bool gone_ = false;
    LineFrame frame_{9600, SerialConfig::NoParity, SerialConfig::OneStopBit};
    std::int64_t lineFreeAt_ = 0;
};

} // namespace tavlik
