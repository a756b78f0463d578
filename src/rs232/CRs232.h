#pragma once
// The serial port object: the one line between the tool and the device bootloader.
// It keeps the six port settings in the profile, opens and configures the port and
// moves bytes and blocks with fixed retries and time-outs.

#include "line/Clock.h"
#include "profile/Profile.h"
#include "line/SerialDevice.h"
#include "rs232/LineRates.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavlik {

class CRs232;
class PortLister;

// Bit 15 of a GetByte result: no byte arrived within the attempts.
constexpr int RX_TIMEOUT = 0x8000;

// What the port object needs from its surroundings. Nothing here is owned.
struct PortEnvironment {
    SerialDeviceFactory* Devices = nullptr;
    Clock* Time = nullptr;
    // Full path of the profile file ("<executable title>.INI").
    std::string ProfilePath;
    // Shows the open report in a message box with an OK button and the warning icon.
    std::function<void(const std::string&)> ShowStatus;
    // Lists the machine's ports; may be null (then EnumSerialPorts finds nothing).
    PortLister* Ports = nullptr;
    // Replace the profile's settings once they are loaded, before the first open: the
    // command line's --port and --baud. The name replaces whatever the profile chose,
    // its "PortName" key included.
    std::optional<std::string> PortNameOverride;
    std::optional<int> BaudRateOverride;
    // False for a host that reads the profile but never writes it (the command line):
    // the destructor then only closes the port.
    bool SaveOnExit = true;
};

class CRs232 {
public:
    // Loads the settings, then opens the port without messages.
    explicit CRs232(PortEnvironment environment);
    // Saves the settings, then closes the port.
    virtual ~CRs232();

    CRs232(const CRs232&) = delete;
    CRs232& operator=(const CRs232&) = delete;

    int Open(int showMessages);
    int OpenPort(int portNumber, int showMessages);
    int OpenPortByName(const std::string& name, int showMessages);
    int Reconfigure(int comPortNumber, int baudRate, int parityCheck, int parityType, int numStopBits,
                    int enbMsg);
    void Close();

    int PutByte(std::uint8_t byte);
    int GetByte();
    int WriteBlock(int count, const std::uint8_t* data);
    int ReadBlock(int count, std::uint8_t* buffer);

    // Fast link timing: one read that waits at most quietMicros for the first byte and
    // takes what else has already arrived; and one write of a whole request.
    // Neither opens the port. ReadPending returns the count read, 0 on a quiet line.
    int ReadPending(std::uint8_t* buffer, int count, std::int64_t quietMicros);
    int PutBytes(const std::uint8_t* data, int count);
    // Fast link timing: the next count bytes from the device are one reply. Once its
    // first byte has come (under GetByte's usual time-outs), GetByte sleeps for the
    // time the rest need at the line rate, takes what has arrived in one read and
    // serves it byte by byte; a reply that stops is still a time-out, at most one
    // reply's wire time later. 0, a write, Open or Close end the expectation; bytes
    // taken and not yet served stay first in line for every read.
    void AwaitReply(int count);
    // The open line at another rate for a while (a job's faster line), the settings
    // left alone: the next Open is at BaudRate again. What was taken at the old rate and
    // not yet served is dropped. 0 when the device refuses the rate.
    int SetLineRate(int baudRate);
    // The open line with other settings for a while (a loader that speaks 8N1 on a port
    // set up for the classic one), the port's settings left alone: the next Open uses
    // them again. What was taken and not yet served stays. 0 when the port is closed or
    // the device refuses them.
    int SetLineSettings(const SerialConfig& line);
    // What the open device adds to a round trip beyond the line (a server between us
    // and it); 0 for a local line and a closed port.
    std::int64_t RoundTripMicros() const { return hCom ? hCom->RoundTripMicros() : 0; }
    // As SetLineRate, in 8 data bits, no parity and one stop bit when plain, else in the
    // settings' frame.
    int SetLineFrame(int baudRate, bool plain);
    // The driver's low-latency flag, applied now and at every open where the driver
    // has one (fast link timing asks for it).
    void SetLowLatency(bool on);
    // The open device's hint about a latency that holds replies back; empty if none.
    std::string LatencyHint() const { return hCom ? hCom->LatencyHint() : std::string(); }

    // A port on another machine: drops what its server still holds for the line.
    // Nothing for a local line.
    void PurgeFarBuffers()
    {
        if (hCom)
            hCom->PurgeFarBuffers();
    }

    int LoadSettings();
    int SaveSettings();

    int EnumSerialPorts(std::vector<std::string>& portList);

    bool IsOpen() const { return hCom != nullptr; }
    // How many times a device was opened: what was learned of the board on the other
    // end holds while this stays the same.
    int Opens() const { return opens_; }
    // The open device has gone away under the port (unplugged, its program ended).
    bool DeviceGone() const { return hCom && hCom->Gone(); }
    // For the host, after a job that failed: when the device went away under it, a
    // log line of its own (with "\r\n") after the job's text, which names only the
    // step that failed. Empty otherwise.
    std::string GoneDeviceLog() const;
    // While the port is closed after a failed open: the end of its report, from the
    // "Error Init Com Port" line on (the system's reason follows it), as log lines
    // ending in "\r\n". Empty while the port is open or was never tried.
    std::string OpenFailureLog() const;
    const PortEnvironment& Environment() const { return env_; }
    // The profile as LoadSettings last read it, for the keys a host keeps beside the
    // port settings: a run reads the file once.
    const Profile& LoadedProfile() const { return loadedProfile_; }
    // Why the profile's settings give no port to open (a refused profile, a missing or
    // wrong ComPortNumber, a BaudRate that is no line rate), naming the key; empty when
    // they do, or when the host's own choice replaced them. While it is set, Open opens
    // nothing; choosing a port (OpenPort, OpenPortByName, Reconfigure) clears it.
    const std::string& SettingsProblem() const { return settingsProblem_; }

    // Fields, in the order of the original record.
    SerialTimeouts Timeouts;
    SerialConfig Dcb;
    std::unique_ptr<SerialDevice> hCom;
    std::string PortName;
    std::string StatusText;
    int BaudRate = 9600;
    int ComPortNumber = 1;
    int bParityCheck = 0;
    int ParityType = 0;
    int NumStopBits = 2;
    int bReady = 0;
    int NumRetries = 3;
    int EnbMsg = 1;

private:
    int opens_ = 0;
    // The report's failure tail; systemReason, when given, follows it as one more line.
    int FailOpen(int showMessages, const std::string& systemReason = std::string());
    // Another line, or none: nothing taken from the old one is served.
    void ForgetInput();
    // One byte from the device, with the retries; RX_TIMEOUT when none came.
    int ReadOneByte();
    // After a byte of an awaited reply: the rest of it, once it can have arrived.
    void CollectAwaitedReply();
    // Takes what of the awaited reply has already arrived, without waiting.
    void TakeArrived();
    // Below this many bytes the rest of a reply is read as it comes.
    static constexpr int kSleptReplyBytes = 8;
    // Moves up to count taken bytes into buffer; returns how many.
    int ServeTaken(std::uint8_t* buffer, int count);

    PortEnvironment env_;
    Profile loadedProfile_{std::string()};
    std::string settingsProblem_;
    bool lowLatency_ = false;
    int awaitedBytes_ = 0;            // of the awaited reply, not yet read from the device
    std::vector<std::uint8_t> taken_; // read from the device, not yet served
    std::size_t nextTaken_ = 0;
};

} // namespace tavlik
