#pragma once
// The platform serial layer: what the port object needs of an open line.
// Implementations: POSIX (PosixSerialDevice), in memory (MemorySerialDevice) and a port
// on another machine (RemoteSerialDevice).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavlik {

// Line configuration in the numbering of a Win32 DCB record.
struct SerialConfig {
    enum Parity : int { NoParity = 0, OddParity = 1, EvenParity = 2 };
    enum StopBits : int { OneStopBit = 0, OnePointFiveStopBits = 1, TwoStopBits = 2 };

    int BaudRate = 9600;
    int ByteSize = 8;
    int Parity = NoParity;
    int StopBits = OneStopBit;
    bool ParityCheck = false;  // report received parity errors as line errors
    bool AbortOnError = false; // after a line error fail every transfer until ClearError
    // Always applied: binary mode, no flow control of any kind, DTR and RTS inactive,
    // zero bytes passed on.
};

// The modem-control output lines, as bits for SerialDevice::SetModemLines.
enum ModemLine : unsigned { kModemDtr = 1u, kModemRts = 2u };

// The combinations a Win32 port takes: 5 to 8 data bits, 1.5 stop bits only
// with 5 data bits, 2 stop bits not with 5, a known parity, a positive rate.
inline bool IsAcceptedLineConfig(const SerialConfig& config)
{
    const bool sizeOk = config.ByteSize >= 5 && config.ByteSize <= 8;
    const bool stopOk = (config.StopBits == SerialConfig::OneStopBit) ||
                        (config.StopBits == SerialConfig::OnePointFiveStopBits && config.ByteSize == 5) ||
                        (config.StopBits == SerialConfig::TwoStopBits && config.ByteSize != 5);
    const bool parityOk = config.Parity >= SerialConfig::NoParity && config.Parity <= SerialConfig::EvenParity;
    return sizeOk && stopOk && parityOk && config.BaudRate > 0;
}

// Milliseconds, as a Win32 COMMTIMEOUTS record.
struct SerialTimeouts {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;
};

class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // The value shown as the handle in the open report.
    virtual std::uintptr_t HandleValue() const = 0;

    virtual bool GetConfig(SerialConfig& config) = 0;
    virtual bool SetConfig(const SerialConfig& config) = 0;
    virtual bool SetTimeouts(const SerialTimeouts& timeouts) = 0;
    // Selects line-error and break events; only success matters.
    virtual bool SetEventMask() = 0;

    // Reads up to count bytes under the time-out rules: the total limit is
    // multiplier * count + constant; once a byte has arrived, a gap longer than the
    // interval ends the read. A read that times out succeeds with fewer bytes.
    // Returns false only on a device error (or a latched line error).
    virtual bool Read(std::uint8_t* buffer, std::size_t count, std::size_t& received) = 0;
    // Reads at most count bytes, waiting no longer than timeoutMicros for the first
    // and returning as soon as nothing more is waiting. Ignores the configured time-outs.
    virtual bool ReadWithin(std::uint8_t* buffer, std::size_t count, std::int64_t timeoutMicros,
                            std::size_t& received) = 0;
    // Writes count bytes within the write total time-out.
    virtual bool Write(const std::uint8_t* data, std::size_t count, std::size_t& sent) = 0;
    // Clears a latched line error.
    virtual bool ClearError() = 0;
    // Makes the given lines (ModemLine bits) active or inactive; the others keep their
    // state. Only a board reset asks for this: the lines are inactive from the open on.
    // A device without modem control refuses with false.
    virtual bool SetModemLines(unsigned lines, bool active) { return false; }

    // The system's error number of the last failed call (errno on POSIX).
    virtual int LastError() const = 0;
    // The device has gone away under the open line (an adapter unplugged, the program
    // behind a pseudo-terminal ended): no transfer can succeed any more.
    virtual bool Gone() const { return false; }

    // What the path to the line adds to a reply's way back (a network port's round
    // trip); the fast drain's quiet time grows by it. 0 for a local line.
    virtual std::int64_t RoundTripMicros() const { return 0; }

    // Asks the driver to pass received bytes on at once (Linux: ASYNC_LOW_LATENCY).
    // True when the driver has such a flag and took it.
    virtual bool SetLowLatency(bool /*on*/) { return false; }
    // A one-line hint when the path to the line holds replies back and the user can
    // change that (an FTDI adapter's latency timer); empty when there is none.
    virtual std::string LatencyHint() const { return {}; }
    // Asks the server of a port on another machine to drop what it still holds for the
    // line in either direction; a local line holds nothing beyond this machine.
    virtual void PurgeFarBuffers() {}
    // What the far end refused or reported since the last call, for the trace.
    virtual std::vector<std::string> TakeNotes() { return {}; }
};

// Opens devices by port name ("COM3", "/dev/ttyUSB0", "ttyUSB0", "virtual",
// "rfc2217://host:4000").
class SerialDeviceFactory {
public:
    virtual ~SerialDeviceFactory() = default;
    // Opens the named port exclusively, only if it exists. On failure returns null and
    // sets errorCode to the system's error number.
    virtual std::unique_ptr<SerialDevice> Open(const std::string& portName, int& errorCode) = 0;
};

} // namespace tavlik
