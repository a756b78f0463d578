#pragma once
// A serial line on a Linux terminal device: termios2 for the line, poll() for the
// time-outs, which are measured on the given clock.

#include "line/CharacterTime.h"
#include "line/Clock.h"
#include "line/LineTermios.h"
#include "line/MarkedInput.h"
#include "line/SerialDevice.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace tavlik {

class PosixSerialDevice final : public SerialDevice {
public:
    // Opens an existing terminal device exclusively (TIOCEXCL and flock, so a second
    // open fails with EBUSY even for root). Never creates anything; a path that is not
    // a terminal fails with ENOTTY. Null with errorCode set on failure. sysRoot is where
    // the latency hint looks for the adapter's timer (tests point it at a fake tree).
    static std::unique_ptr<PosixSerialDevice> Open(const std::string& path, Clock& clock, int& errorCode,
                                                   std::string sysRoot = "/sys");
    ~PosixSerialDevice() override;

    PosixSerialDevice(const PosixSerialDevice&) = delete;
    PosixSerialDevice& operator=(const PosixSerialDevice&) = delete;

    std::uintptr_t HandleValue() const override { return std::uintptr_t(fd_); }
    bool GetConfig(SerialConfig& config) override;
    bool SetConfig(const SerialConfig& config) override;
    bool SetTimeouts(const SerialTimeouts& timeouts) override;
    bool SetEventMask() override { return true; }
    bool Read(std::uint8_t* buffer, std::size_t count, std::size_t& received) override;
    bool ReadWithin(std::uint8_t* buffer, std::size_t count, std::int64_t timeoutMicros,
                    std::size_t& received) override;
    bool Write(const std::uint8_t* data, std::size_t count, std::size_t& sent) override;
    bool ClearError() override;
    bool SetModemLines(unsigned lines, bool active) override;
    int LastError() const override { return lastError_; }
    bool Gone() const override { return gone_; }
    bool SetLowLatency(bool on) override;
    std::string LatencyHint() const override;

private:
    PosixSerialDevice(int fd, Clock& clock);

    bool Fail(int code);
    // A failure that means the device is gone: the terminal was hung up (end of input,
    // POLLHUP) or the driver has no device behind it any more.
    bool FailGone(int code);
    // Fails with code, counting it as gone when it is one of the hang-up errors.
    bool FailTransfer(int code);
    // Waits until the deadline for input to arrive and takes all that is there.
    // True also when nothing came; false on a device error.
    bool Fill(std::int64_t deadlineMicros);
    std::size_t Take(std::uint8_t* buffer, std::size_t count);
    // Waits, at most until the deadline, for the written bytes to leave at the line rate
    // and for the output queue to empty.
    void WaitUntilSent(std::int64_t deadlineMicros);

    int fd_;
    Clock& clock_;
    std::string path_;
    std::string sysRoot_;
    SerialTimeouts timeouts_;
    bool exclusive_ = false; // TIOCEXCL set by this object
    TerminalSnapshot found_;  // the settings at open, put back at close
    bool restoreFound_ = false;
    bool abortOnError_ = false;
    // With parity checking and abort-on-error the driver marks bad bytes and a marked
    // byte latches the error state, which fails every transfer until ClearError.
    bool markErrors_ = false;
    bool latched_ = false;
    MarkedInput marked_;
    std::deque<std::uint8_t> input_; // received and decoded, not yet read
    int lastError_ = 0;
    bool gone_ = false;
    LineFrame frame_{9600, SerialConfig::EvenParity, SerialConfig::TwoStopBits}; // until configured
    std::int64_t lineFreeAt_ = 0;         // when the last written byte has left at the line rate
};

} // namespace tavlik
