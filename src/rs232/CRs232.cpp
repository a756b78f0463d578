/*
 * Turns the stored settings into an open, configured line and moves bytes over it. Open is where a
 * device gets created: the constructor, the calls that choose a port and, while bReady is 0, the
 * block calls all lead to it. Input has two sources, the device and taken_, which GetByte fills
 * ahead while a reply is awaited; reads empty taken_ first, or bytes would change order. On an
 * open port Dcb holds what the device last accepted, while BaudRate, ParityType and NumStopBits
 * keep the settings that the next Open returns to.
 */
#include "rs232/CRs232.h"

#include "rs232/SettingsCheck.h"

#include "portnames/OpenFailureReason.h"
#include "portnames/PortListing.h"
#include "portnames/PortNames.h"
#include "portnames/RemotePortName.h"
#include "profile/Profile.h"
#include "line/CharacterTime.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

namespace tavlik {
namespace {

constexpr const char* kPortNameKey = "PortName";

// Ties a profile key to the int field it fills, so that loading and saving walk the same table.
struct SettingKey {
    const char* Name;
    int CRs232::*Field;
    int Default;
};

// The profile keys in the order they are read and written.
constexpr SettingKey kSettingKeys[] = {
    {"ComPortNumber", &CRs232::ComPortNumber, 1},
    {"BaudRate", &CRs232::BaudRate, 9600},
    {"bParityCheck", &CRs232::bParityCheck, 0},
    {"ParityType", &CRs232::ParityType, 0},
    {"NumStopBits", &CRs232::NumStopBits, 2},
    {"EnbMsg", &CRs232::EnbMsg, 1},
};

// The buffer holds 511 characters and snprintf cuts off the rest, so PortName, which can be of any
// length, is appended outside it. The arguments go through C varargs: pass a const char*, not a
// std::string.
template <typename... Args>
std::string Format(const char* format, Args... args)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

std::string ComName(int number) { return Format("COM%d", number); }

// The program's parity code: 0 even, 1 odd, 2 and anything else none.
int LineParity(int parityType)
{
    switch (parityType) {
    case 0: return SerialConfig::EvenParity;
    case 1: return SerialConfig::OddParity;
    default: return SerialConfig::NoParity;
    }
}

// The program's stop-bit code: 0 one, 1 one and a half, 2 and anything else two.
int LineStopBits(int numStopBits)
{
    switch (numStopBits) {
    case 0: return SerialConfig::OneStopBit;
    case 1: return SerialConfig::OnePointFiveStopBits;
    default: return SerialConfig::TwoStopBits;
    }
}

std::string DcbLine(const char* title, const SerialConfig& dcb)
{
    return Format("\n%s DCB: BaudRate=%d ByteSize=%d Parity=%d StopBits=%d", title, dcb.BaudRate,
                  dcb.ByteSize, dcb.Parity, dcb.StopBits);
}

} // namespace

CRs232::CRs232(PortEnvironment environment) : env_(std::move(environment))
{
    LoadSettings();
    // The overrides follow LoadSettings, which would otherwise write over them. The check is told
    // which ones exist, since a key the host has replaced no longer matters.
    settingsProblem_ = ProfileSettingsProblem(loadedProfile_, env_.PortNameOverride.has_value(),
                                              env_.BaudRateOverride.has_value());
    if (env_.PortNameOverride)
        PortName = *env_.PortNameOverride;
    if (env_.BaudRateOverride)
        BaudRate = *env_.BaudRateOverride;
    hCom.reset();
    bReady = 0;
    // Retries and time-outs must be set before Open, which hands Timeouts to the device. Read as
    // Win32 COMMTIMEOUTS, a one-byte read waits at most 50 * 1 + 50 = 100 ms, so three attempts
    // give up after about 300 ms.
    NumRetries = 3;
    Timeouts.ReadIntervalTimeout = 50;
    Timeouts.ReadTotalTimeoutMultiplier = 50;
    Timeouts.ReadTotalTimeoutConstant = 50;
    Timeouts.WriteTotalTimeoutMultiplier = 50;
    Timeouts.WriteTotalTimeoutConstant = 50;
    // The result is dropped: after a failure the object still stands, with IsOpen() false and the
    // report in StatusText.
    Open(0);
}

CRs232::~CRs232()
{
    if (env_.SaveOnExit)
        SaveSettings();
    Close();
}

// Returns 1 with bReady set, or 0 with no device held. StatusText grows step by step, so a failed
// open still shows how far it came.
int CRs232::Open(int showMessages)
{
    StatusText.clear();
    // The old device is released first, so that reopening the same name does not meet our own
    // handle on it.
    hCom.reset();
    ForgetInput();
    if (!settingsProblem_.empty()) {
        // Not the machine's own COM1 in place of a port the profile meant and failed to name.
        StatusText = settingsProblem_;
        if (showMessages && env_.ShowStatus)
            env_.ShowStatus(StatusText);
        bReady = 0;
        return 0;
    }

    int openError = 0;
    // Counted before the attempt, so a failed open changes Opens() too; one stopped by a settings
    // problem does not.
    ++opens_;
    if (env_.Devices)
        hCom = env_.Devices->Open(PortName, openError);
    else
        openError = ENODEV;
    if (!hCom) {
        StatusText = "RS232:Error:Error opening Com Port File hCom=ffffffff\n";
        return FailOpen(showMessages, OpenFailureReason(PortName, openError));
    }

    StatusText = Format("Success opening port hCom=%lx", static_cast<unsigned long>(hCom->HandleValue()));
    if (env_.Time)
        env_.Time->SleepForMillis(2);

    // The device's present configuration is the starting point, so the Dcb fields not assigned
    // below keep its values.
    if (!hCom->GetConfig(Dcb)) {
        StatusText += Format("\nGetComState-bad. LastError=%x", unsigned(hCom->LastError()));
        return FailOpen(showMessages);
    }
    StatusText += "\nGetComState=Success";
    StatusText += DcbLine("First", Dcb);

    Dcb.BaudRate = BaudRate;
    Dcb.ByteSize = 8;
    Dcb.Parity = LineParity(ParityType);
    Dcb.StopBits = LineStopBits(NumStopBits);
    // Only the lowest bit counts: 1 and 3 turn the check on, 0 and 2 turn it off.
    Dcb.ParityCheck = (bParityCheck & 1) != 0;
    Dcb.AbortOnError = true;

    if (!hCom->SetConfig(Dcb)) {
        StatusText += Format("\nSetComState-bad. LastError=%x", unsigned(hCom->LastError()));
        return FailOpen(showMessages);
    }
    StatusText += "\nSetComState=Success";
    StatusText += DcbLine("Second", Dcb);

    if (!hCom->SetTimeouts(Timeouts) || !hCom->SetEventMask()) {
        StatusText += Format("\nSetComTimes or Events-bad. LastError=%x", unsigned(hCom->LastError()));
        return FailOpen(showMessages);
    }

    // A newly opened device has not been told of the flag, so it is passed on again at each open.
    if (lowLatency_)
        hCom->SetLowLatency(true);
    StatusText += "\nSuccess Init RS232";
    if (showMessages && env_.ShowStatus)
        env_.ShowStatus(StatusText);
    bReady = 1;
    return 1;
}

// Releases the device, so callers must put its LastError into StatusText beforehand. systemReason
// is appended as it is and has to bring its own line break.
int CRs232::FailOpen(int showMessages, const std::string& systemReason)
{
    StatusText += "\nError Init Com Port " + PortName;
    StatusText += systemReason;
    if (showMessages && env_.ShowStatus)
        env_.ShowStatus(StatusText);
    hCom.reset();
    bReady = 0;
    return 0;
}

// Needs the lost device still in hCom: after Close or a new Open the answer is empty.
std::string CRs232::GoneDeviceLog() const
{
    if (!DeviceGone())
        return {};
    if (IsRemotePortName(PortName))
        return "The connection to " + PortName + " was lost: its server ended, or the network between\r\n";
    return "The device on " + PortName + " is gone: unplugged, or the program serving it ended\r\n";
}

std::string CRs232::OpenFailureLog() const
{
    // Must match the text FailOpen writes, line break included, or the report's end is not found.
    static constexpr std::string_view kTail = "\nError Init Com Port ";
    const std::size_t tail = StatusText.rfind(kTail);
    // An open stopped by a settings problem never reaches FailOpen and leaves no tail, so the
    // problem itself is the log.
    if (!IsOpen() && !settingsProblem_.empty())
        return settingsProblem_ + "\r\n";
    if (IsOpen() || tail == std::string::npos)
        return {};
    std::string log;
    // Starts past the tail's own line break and ends at the text's end when no further one is
    // found: "\nError Init Com Port COM3\nreason" becomes "Error Init Com Port
    // COM3\r\nreason\r\n".
    for (std::size_t at = tail + 1; at < StatusText.size();) {
        const std::size_t end = std::min(StatusText.find('\n', at), StatusText.size());
        log += StatusText.substr(at, end - at) + "\r\n";
        at = end + 1;
    }
    return log;
}

int CRs232::OpenPort(int portNumber, int showMessages)
{
    ComPortNumber = portNumber;
    PortName = ComName(portNumber);
    settingsProblem_.clear();
    return Open(showMessages);
}

// ComPortNumber keeps its value; LoadSettings later accepts the saved name only if that number
// still belongs to it.
int CRs232::OpenPortByName(const std::string& name, int showMessages)
{
    PortName = name;
    settingsProblem_.clear();
    return Open(showMessages);
}

// The port becomes COMn even if a named device was in use before, and the new enbMsg already
// decides whether this open shows its report.
int CRs232::Reconfigure(int comPortNumber, int baudRate, int parityCheck, int parityType, int numStopBits,
                        int enbMsg)
{
    ComPortNumber = comPortNumber;
    BaudRate = baudRate;
    bParityCheck = parityCheck;
    ParityType = parityType;
    NumStopBits = numStopBits;
    EnbMsg = enbMsg;
    PortName = ComName(comPortNumber);
    settingsProblem_.clear();
    Close();
    return Open(EnbMsg);
}

void CRs232::Close()
{
    hCom.reset();
    bReady = 0;
    ForgetInput();
}

void CRs232::ForgetInput()
{
    AwaitReply(0);
    taken_.clear();
    nextTaken_ = 0;
}

// A failed write is repeated up to NumRetries times, which cannot double the byte as long as sent
// is truthful. A closed port gives 0 without being opened.
int CRs232::PutByte(std::uint8_t byte)
{
    AwaitReply(0);
    for (int attempt = 0; attempt < NumRetries; ++attempt) {
        std::size_t sent = 0;
        if (hCom && hCom->Write(&byte, 1, sent) && sent == 1)
            return 1;
    }
    return 0;
}

// The result is 0 to 255 or RX_TIMEOUT, so compare before narrowing it to a byte. A time-out
// leaves awaitedBytes_ as it was, and a late byte still counts towards the reply.
int CRs232::GetByte()
{
    std::uint8_t served = 0;
    if (ServeTaken(&served, 1) == 1)
        return served;
    const int byte = ReadOneByte();
    if (byte != RX_TIMEOUT && awaitedBytes_ > 0) {
        --awaitedBytes_;
        CollectAwaitedReply();
    }
    return byte;
}

int CRs232::ReadOneByte()
{
    for (int attempt = 0; attempt < NumRetries; ++attempt) {
        std::uint8_t byte = 0;
        std::size_t received = 0;
        if (hCom && hCom->Read(&byte, 1, received) && received == 1)
            return byte;
    }
    return RX_TIMEOUT;
}

void CRs232::SetLowLatency(bool on)
{
    // Only a change is passed to an open device: a flag never asked for stays the
    // driver's own.
    if (on != lowLatency_ && hCom)
        hCom->SetLowLatency(on);
    lowLatency_ = on;
}

// Negative counts become 0, which TakeArrived relies on when it converts awaitedBytes_ to an
// unsigned size.
void CRs232::AwaitReply(int count)
{
    awaitedBytes_ = std::max(count, 0);
}

// With AwaitReply(20), the first byte leaves 19; if 3 more have arrived, 16 remain, which is not
// below 8, so it sleeps for 16 characters. At 9600 baud with 10 bits each that is about 16.7 ms.
void CRs232::CollectAwaitedReply()
{
    if (!hCom || !env_.Time)
        return;
    // What has come with the first byte, then one sleep for the rest of the reply
    // instead of a wake-up per byte. A short rest is left to GetByte, which wakes as
    // each byte arrives: sooner than a sleep that guesses when the last one is due.
    TakeArrived();
    if (awaitedBytes_ < kSleptReplyBytes)
        return;
    Clock& clock = *env_.Time;
    // Dcb and not BaudRate gives the time, because SetLineRate may have moved the line away from
    // the settings.
    clock.SleepUntil(clock.NowMicros() + TransferMicros(awaitedBytes_, {Dcb.BaudRate, Dcb.Parity, Dcb.StopBits}));
    TakeArrived();
}

// Expects an open device, which CollectAwaitedReply has checked. The zero wait makes the read
// return with what is there.
void CRs232::TakeArrived()
{
    if (awaitedBytes_ == 0)
        return;
    // Once everything is served the buffer starts over, so it does not grow from reply to reply.
    if (nextTaken_ == taken_.size()) {
        taken_.clear();
        nextTaken_ = 0;
    }
    const std::size_t before = taken_.size();
    // Room is made for the whole rest and then cut to what came: with 19 awaited and 5 received,
    // taken_ grows by 5 and 14 stay awaited.
    taken_.resize(before + std::size_t(awaitedBytes_));
    std::size_t received = 0;
    if (!hCom->ReadWithin(taken_.data() + before, std::size_t(awaitedBytes_), 0, received))
        received = 0; // a failed read: the next GetByte meets the error itself
    taken_.resize(before + received);
    awaitedBytes_ -= int(received);
}

// Never waits and never touches the device. nextTaken_ stays at or below taken_.size(), so the
// subtraction cannot wrap.
int CRs232::ServeTaken(std::uint8_t* buffer, int count)
{
    const int n = int(std::min<std::size_t>(std::size_t(std::max(count, 0)), taken_.size() - nextTaken_));
    std::copy_n(taken_.begin() + std::ptrdiff_t(nextTaken_), n, buffer);
    nextTaken_ += std::size_t(n);
    return n;
}

// A failure clears bReady, so the next block call opens the port anew, back at the stored settings
// and with taken bytes dropped.
int CRs232::WriteBlock(int count, const std::uint8_t* data)
{
    AwaitReply(0);
    if (!bReady && !Open(0))
        return 0;
    std::size_t sent = 0;
    if (count < 0 || (count > 0 && !data) || !hCom ||
        !hCom->Write(data, std::size_t(count), sent) || sent < std::size_t(count)) {
        bReady = 0;
        return 0;
    }
    return 1;
}

int CRs232::ReadBlock(int count, std::uint8_t* buffer)
{
    if (!bReady && !Open(0))
        return 0;
    if (count < 0 || (count > 0 && !buffer) || !hCom)
        return 0;
    // Bytes taken earlier fill the front of the buffer and the device supplies the rest: for 10
    // bytes with 4 taken, 6 are read.
    const int served = ServeTaken(buffer, count);
    std::size_t received = 0;
    if (!hCom->Read(buffer + served, std::size_t(count - served), received) ||
        received < std::size_t(count - served)) {
        // Unlike a failed write, a short read keeps bReady, so the device stays open and only its
        // error state is cleared.
        hCom->ClearError();
        return 0;
    }
    return 1;
}

int CRs232::ReadPending(std::uint8_t* buffer, int count, std::int64_t quietMicros)
{
    // A failed read counts as a quiet line, as a failed GetByte counts as a time-out.
    if (count > 0 && buffer) {
        // Taken bytes are returned alone, even if fewer than count, so the caller does not wait
        // while data is at hand.
        if (const int served = ServeTaken(buffer, count); served > 0)
            return served;
    }
    std::size_t received = 0;
    if (!hCom || count <= 0 || !buffer ||
        !hCom->ReadWithin(buffer, std::size_t(count), quietMicros, received))
        return 0;
    return int(received);
}

int CRs232::SetLineRate(int baudRate)
{
    if (!hCom)
        return 0;
    SerialConfig line = Dcb;
    line.BaudRate = baudRate;
    if (!hCom->SetConfig(line))
        return 0;
    // Stored only after the device has accepted it, so a refusal leaves Dcb, and the bytes already
    // taken, as they were.
    Dcb = line;
    ForgetInput();
    return 1;
}

int CRs232::SetLineSettings(const SerialConfig& line)
{
    if (!hCom || !hCom->SetConfig(line))
        return 0;
    Dcb = line;
    return 1;
}

// The byte size is carried over from Dcb, where Open set it to 8. A closed port is caught in
// SetLineSettings.
int CRs232::SetLineFrame(int baudRate, bool plain)
{
    SerialConfig line = Dcb;
    line.BaudRate = baudRate;
    line.Parity = plain ? SerialConfig::NoParity : LineParity(ParityType);
    line.StopBits = plain ? SerialConfig::OneStopBit : LineStopBits(NumStopBits);
    if (!SetLineSettings(line))
        return 0;
    ForgetInput();
    return 1;
}

// One attempt only: repeating a request that was partly sent would put its first bytes on the line
// twice.
int CRs232::PutBytes(const std::uint8_t* data, int count)
{
    AwaitReply(0);
    std::size_t sent = 0;
    if (!hCom || count < 0 || (count > 0 && !data))
        return 0;
    return hCom->Write(data, std::size_t(count), sent) && sent == std::size_t(count) ? 1 : 0;
}

// Returns 0 if any number key was missing, yet each field is filled, from the default if need be.
// As -1 marks a missing key, a stored -1 also gives the default.
int CRs232::LoadSettings()
{
    loadedProfile_ = Profile(env_.ProfilePath);
    const Profile& profile = loadedProfile_;
    int result = 1;
    for (const SettingKey& key : kSettingKeys) {
        int value = profile.GetInt(kSettingsSection, key.Name, -1);
        if (value == -1) {
            value = key.Default;
            result = 0;
        }
        this->*key.Field = value;
        if (key.Field == &CRs232::ComPortNumber)
            PortName = ComName(ComPortNumber);
    }
    // A device outside the COM scheme (a /dev path, a kernel name, "virtual"), while
    // the number is still that name's: a number typed for another port in the
    // settings dialog names the port of the next start.
    std::string savedName;
    if (profile.GetString(kSettingsSection, kPortNameKey, savedName) && !savedName.empty() &&
        static_cast<unsigned>(ComPortNumber) == PortNumberOfName(savedName))
        PortName = savedName;
    return result;
}

int CRs232::SaveSettings()
{
    Profile profile(env_.ProfilePath);
    bool allWritten = true;
    for (const SettingKey& key : kSettingKeys) {
        // Every key is attempted, even after a failed one.
        if (!profile.WriteInt(kSettingsSection, key.Name, this->*key.Field))
            allWritten = false;
    }
    // A name that follows from the number is saved as empty, so the number alone decides at the
    // next load: COM3 with number 3 saves none, "/dev/ttyUSB0" saves itself. The return value
    // covers the number keys only.
    profile.WriteString(kSettingsSection, kPortNameKey, PortName == ComName(ComPortNumber) ? std::string() : PortName);
    return allWritten ? 1 : 0;
}

// Appends to portList without clearing it and returns how many were added.
int CRs232::EnumSerialPorts(std::vector<std::string>& portList)
{
    if (!env_.Ports)
        return 0;
    const std::vector<std::string> found = env_.Ports->List();
    portList.insert(portList.end(), found.begin(), found.end());
    return int(found.size());
}

} // namespace tavlik
