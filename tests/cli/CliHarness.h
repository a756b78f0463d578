#pragma once
// Runs tavlik-cli's command line in virtual time over an in-memory line to the
// virtual device, with captured stdout and stderr.

#include "cli/CliMain.h"
#include "cli/PortSetup.h"
#include "line/Clock.h"
#include "line/MemorySerialDevice.h"
#include "portnames/PortListing.h"
#include "emulator/VirtualDevice.h"
#include "support/TestFiles.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tavlik::test {

// An in-memory line whose modem-line changes outlive it.
class ModemLinesKept final : public SerialDevice {
public:
    ModemLinesKept(std::unique_ptr<MemorySerialDevice> inner, std::vector<ModemLineChange>& kept)
        : inner_(std::move(inner)), kept_(kept)
    {
    }
    ~ModemLinesKept() override
    {
        kept_.insert(kept_.end(), inner_->ModemLineChanges().begin(), inner_->ModemLineChanges().end());
    }
    std::uintptr_t HandleValue() const override { return inner_->HandleValue(); }
    bool GetConfig(SerialConfig& config) override { return inner_->GetConfig(config); }
    bool SetConfig(const SerialConfig& config) override { return inner_->SetConfig(config); }
    bool SetTimeouts(const SerialTimeouts& timeouts) override { return inner_->SetTimeouts(timeouts); }
    bool SetEventMask() override { return inner_->SetEventMask(); }
    bool Read(std::uint8_t* buffer, std::size_t count, std::size_t& received) override
    {
        return inner_->Read(buffer, count, received);
    }
    bool ReadWithin(std::uint8_t* buffer, std::size_t count, std::int64_t timeoutMicros,
                    std::size_t& received) override
    {
        return inner_->ReadWithin(buffer, count, timeoutMicros, received);
    }
    bool Write(const std::uint8_t* data, std::size_t count, std::size_t& sent) override
    {
        return inner_->Write(data, count, sent);
    }
    bool ClearError() override { return inner_->ClearError(); }
    bool SetModemLines(unsigned lines, bool active) override { return inner_->SetModemLines(lines, active); }
    int LastError() const override { return inner_->LastError(); }

private:
    std::unique_ptr<MemorySerialDevice> inner_;
    std::vector<ModemLineChange>& kept_;
};

// "virtual" reaches the harness's device; every other name fails as a missing device.
class HarnessDevices final : public SerialDeviceFactory {
public:
    HarnessDevices(LinkPeer& peer, Clock& clock) : peer_(peer), clock_(clock) {}
    std::unique_ptr<SerialDevice> Open(const std::string& portName, int& errorCode) override
    {
        ++Opens;
        OpenedNames.push_back(portName);
        if (portName != "virtual" || Opens <= MissingOpens) {
            errorCode = ENOENT;
            return nullptr;
        }
        errorCode = 0;
        return std::make_unique<ModemLinesKept>(std::make_unique<MemorySerialDevice>(peer_, clock_), ModemLines);
    }
    int Opens = 0;
    int MissingOpens = 0; // the first opens find no device, as before a board is plugged in
    std::vector<std::string> OpenedNames;
    std::vector<ModemLineChange> ModemLines; // of every device opened, kept after it closes

private:
    LinkPeer& peer_;
    Clock& clock_;
};

// The device behind a tap that can act while the host's bytes arrive, as another
// program on the machine may during a long device read.
class TappedLine final : public LinkPeer {
public:
    explicit TappedLine(LinkPeer& device) : device_(&device) {}
    // Another device behind the tap from now on (an emulated Arduino board).
    void Retap(LinkPeer& device) { device_ = &device; }
    // Called with the count of bytes received so far in this run of the tap.
    std::function<void(std::size_t received)> OnReceive;

    void Configure(int baudRate, int parity, int stopBits) override { device_->Configure(baudRate, parity, stopBits); }
    void Receive(std::uint8_t byte, std::int64_t atMicros) override
    {
        device_->Receive(byte, atMicros);
        ++received_;
        if (OnReceive)
            OnReceive(received_);
    }
    bool Peek(std::uint8_t& byte, std::int64_t& arrivalMicros) override { return device_->Peek(byte, arrivalMicros); }
    void Pop() override { device_->Pop(); }
    void ModemLinesChanged(unsigned activeLines, std::int64_t atMicros) override
    {
        device_->ModemLinesChanged(activeLines, atMicros);
    }
    void Restart() { received_ = 0; }

private:
    LinkPeer* device_;
    std::size_t received_ = 0;
};

class FixedPorts final : public PortLister {
public:
    std::vector<std::string> Names;
    std::vector<PortDetails> Details; // when given, what Describe answers
    std::vector<std::string> List() override { return Names; }
    std::vector<PortDetails> Describe() override { return Details.empty() ? PortLister::Describe() : Details; }
};

struct CliResult {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

// A fresh directory that also writes a file and gives back its path.
class ScratchDirectory : public TempDir {
public:
    std::string Write(const std::string& name, const std::string& text) const
    {
        WriteWholeFile(File(name), text);
        return File(name);
    }
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class CliHarness {
    // The harness's line, clock and listing, for one thread.
    class HarnessSystem final : public cli::PortSystem {
    public:
        explicit HarnessSystem(CliHarness& harness) : harness_(harness) {}
        std::unique_ptr<CRs232> MakePort(const cli::CliOptions& options, const std::optional<std::string>& portName,
                                         bool openDevice, std::ostream& err) override
        {
            harness_.PortRequested = openDevice ? 1 : 0;
            return std::make_unique<CRs232>(cli::CommandLinePortEnvironment(
                portName, options, openDevice ? &harness_.Devices : nullptr, harness_.Clock, &harness_.Ports,
                harness_.ProfilePath, err));
        }
        std::vector<PortDetails> DescribePorts() override { return harness_.Ports.Describe(); }
        tavlik::Clock& Time() override { return harness_.Clock; }
        std::string ProfilePath() override { return harness_.ProfilePath; }

    private:
        CliHarness& harness_;
    };

public:
    ManualClock Clock;
    emulator::VirtualDevice Device;
    TappedLine Line{Device};
    HarnessDevices Devices{Line, Clock};
    FixedPorts Ports;
    ScratchDirectory Scratch;
    std::string ProfilePath = Scratch.File("tavlik.INI");

    // How the last run asked for its port: -1 never, else 0/1 for openDevice.
    int PortRequested = -1;
    // What a stop signal's handler would set; a test sets it to stop the run.
    cli::StopFlag StopSignal{0};
    // Where stdout goes instead of the captured text (which then stays empty), when set.
    std::ostream* Out = nullptr;

    // args without the program name.
    CliResult Run(std::vector<std::string> args, bool errIsTerminal = false)
    {
        args.insert(args.begin(), "tavlik-cli");
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        PortRequested = -1;
        std::ostringstream captured;
        std::ostream& out = Out != nullptr ? *Out : captured;
        std::ostringstream err;
        HarnessSystem system(*this);
        CliResult result;
        result.Exit = cli::RunCommandLine(int(args.size()), argv.data(), system, {out, err, errIsTerminal, &StopSignal, {}});
        result.Out = captured.str();
        result.Err = err.str();
        return result;
    }
};

} // namespace tavlik::test
