#pragma once
// A serial port on another machine, reached as rfc2217://HOST:PORT: the line settings
// go to the far port through RFC 2217, the bytes through the same connection, with
// the read time-out rules of line/ReadTimeouts.h counted on this machine's clock.

#include "line/Clock.h"
#include "portnames/RemotePortName.h"
#include "remote/Rfc2217Link.h"
#include "line/SerialDevice.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tavlik {

class RemoteSerialDevice final : public SerialDevice {
public:
    // Connects within the name's connect time-out. Null with errorCode set on failure:
    // EINVAL for a malformed name, otherwise as Rfc2217Link::Connect.
    static std::unique_ptr<RemoteSerialDevice> Open(const std::string& portName, Clock& clock, int& errorCode);

    std::uintptr_t HandleValue() const override { return handle_; }
    bool GetConfig(SerialConfig& config) override;
    bool SetConfig(const SerialConfig& config) override;
    bool SetTimeouts(const SerialTimeouts& timeouts) override;
    bool SetEventMask() override { return true; }
    bool Read(std::uint8_t* buffer, std::size_t count, std::size_t& received) override;
    bool ReadWithin(std::uint8_t* buffer, std::size_t count, std::int64_t timeoutMicros,
                    std::size_t& received) override;
    bool Write(const std::uint8_t* data, std::size_t count, std::size_t& sent) override;
    bool ClearError() override { return true; }
    // Answered by the server, or false: ETIMEDOUT when it stays silent (ser2net over a
    // pseudo-terminal), EIO when it refuses.
    bool SetModemLines(unsigned lines, bool active) override;
    int LastError() const override { return lastError_; }
    std::int64_t RoundTripMicros() const override { return roundTripMicros_; }
    void PurgeFarBuffers() override;
    std::vector<std::string> TakeNotes() override;

private:
    RemoteSerialDevice(std::unique_ptr<Rfc2217Link> link, const RemotePortName& name, Clock& clock);

    bool Fail(int code);
    bool Lost();
    // Asks the server; notes what it refused, learns the round trip from the answers.
    bool Ask(std::vector<FarRequest>& requests, std::int64_t deadlineMicros);
    void Note(const std::string& text);
    std::size_t Take(std::uint8_t* buffer, std::size_t count);

    std::unique_ptr<Rfc2217Link> link_;
    Clock& clock_;
    std::string where_; // HOST:PORT, for the notes
    std::int64_t answerWaitMicros_;
    std::uintptr_t handle_;
    SerialConfig config_;
    SerialTimeouts timeouts_;
    bool modemLinesSet_ = false;
    bool anyAnswered_ = false;
    bool controlRefused_ = false; // the server answered no serial control at all
    int lastError_ = 0;
    std::int64_t lineFreeAt_ = 0;
    std::int64_t roundTripMicros_ = 0;
    bool roundTripKnown_ = false;
    std::vector<std::string> notes_;
    std::set<std::string> noted_;
};

} // namespace tavlik
