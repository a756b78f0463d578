#include "line/TracingSerialDevice.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace tavlik {
namespace {

// Passes every call on and writes what moved: "   12.345 > 57 2b" for bytes sent,
// "<" for bytes received, one line per call.
class TracingSerialDevice final : public SerialDevice {
public:
    TracingSerialDevice(std::unique_ptr<SerialDevice> inner, Clock& clock, std::ostream& out,
                        std::int64_t startMicros)
        : inner_(std::move(inner)), clock_(clock), out_(out), startMicros_(startMicros)
    {
    }

    std::uintptr_t HandleValue() const override { return inner_->HandleValue(); }
    bool GetConfig(SerialConfig& config) override
    {
        const bool ok = inner_->GetConfig(config);
        Notes();
        return ok;
    }
    bool SetConfig(const SerialConfig& config) override
    {
        const bool ok = inner_->SetConfig(config);
        if (ok)
            Line("line " + std::to_string(config.BaudRate) + " " + std::to_string(config.ByteSize) + " parity " +
                 std::to_string(config.Parity) + " stop " + std::to_string(config.StopBits));
        Notes();
        return ok;
    }
    bool SetTimeouts(const SerialTimeouts& timeouts) override { return inner_->SetTimeouts(timeouts); }
    bool SetEventMask() override { return inner_->SetEventMask(); }

    bool Read(std::uint8_t* buffer, std::size_t count, std::size_t& received) override
    {
        const bool ok = inner_->Read(buffer, count, received);
        return Moved('<', ok, buffer, received);
    }
    bool ReadWithin(std::uint8_t* buffer, std::size_t count, std::int64_t timeoutMicros,
                    std::size_t& received) override
    {
        const bool ok = inner_->ReadWithin(buffer, count, timeoutMicros, received);
        return Moved('<', ok, buffer, received);
    }
    bool Write(const std::uint8_t* data, std::size_t count, std::size_t& sent) override
    {
        const bool ok = inner_->Write(data, count, sent);
        return Moved('>', ok, data, sent);
    }
    bool ClearError() override
    {
        Line("clear error");
        return inner_->ClearError();
    }
    bool SetModemLines(unsigned lines, bool active) override
    {
        const bool ok = inner_->SetModemLines(lines, active);
        std::string names = (lines & kModemDtr) != 0 ? "DTR" : "";
        if ((lines & kModemRts) != 0)
            names += names.empty() ? "RTS" : "+RTS";
        Line(names + (active ? " active" : " inactive") + (ok ? "" : " refused"));
        return ok;
    }
    int LastError() const override { return inner_->LastError(); }
    bool Gone() const override { return inner_->Gone(); }
    std::int64_t RoundTripMicros() const override { return inner_->RoundTripMicros(); }
    bool SetLowLatency(bool on) override
    {
        const bool ok = inner_->SetLowLatency(on);
        Line(std::string("low latency ") + (on ? "on" : "off") + (ok ? "" : " refused"));
        return ok;
    }
    std::string LatencyHint() const override { return inner_->LatencyHint(); }
    void PurgeFarBuffers() override
    {
        inner_->PurgeFarBuffers();
        Notes();
    }
    std::vector<std::string> TakeNotes() override { return inner_->TakeNotes(); }

private:
    // What the far end refused or reported, each once.
    void Notes()
    {
        for (const std::string& note : inner_->TakeNotes())
            Line("note: " + note);
    }

    bool Moved(char direction, bool ok, const std::uint8_t* bytes, std::size_t count)
    {
        if (count > 0) {
            std::string text(1, direction);
            char hex[4];
            for (std::size_t i = 0; i < count; ++i) {
                std::snprintf(hex, sizeof hex, " %02x", unsigned(bytes[i]));
                text += hex;
            }
            Line(text);
        }
        if (!ok) {
            const int code = inner_->LastError();
            Line(std::string(direction == '>' ? "write" : "read") + " failed: " + std::strerror(code) +
                 " (errno " + std::to_string(code) + ")");
        }
        return ok;
    }

    void Line(const std::string& text)
    {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%9.3f ", double(clock_.NowMicros() - startMicros_) / 1000.0);
        out_ << stamp << text << '\n' << std::flush;
    }

    std::unique_ptr<SerialDevice> inner_;
    Clock& clock_;
    std::ostream& out_;
    std::int64_t startMicros_;
};

} // namespace

TracingDeviceFactory::TracingDeviceFactory(SerialDeviceFactory& inner, Clock& clock, std::ostream& out)
    : inner_(inner), clock_(clock), out_(out), startMicros_(clock.NowMicros())
{
}

std::unique_ptr<SerialDevice> TracingDeviceFactory::Open(const std::string& portName, int& errorCode)
{
    std::unique_ptr<SerialDevice> device = inner_.Open(portName, errorCode);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%9.3f ", double(clock_.NowMicros() - startMicros_) / 1000.0);
    if (!device) {
        out_ << stamp << "open " << portName << " failed: " << std::strerror(errorCode) << " (errno " << errorCode
             << ")\n"
             << std::flush;
        return nullptr;
    }
    out_ << stamp << "open " << portName << '\n' << std::flush;
    return std::make_unique<TracingSerialDevice>(std::move(device), clock_, out_, startMicros_);
}

} // namespace tavlik
