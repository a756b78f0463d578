#pragma once
// Runs tavlik-cli's command line in virtual time over an in-memory line to the
// virtual device, with captured stdout and stderr.

#include "cli/CliMain.h"
#include "cli/PortSetup.h"
#include "serial/Clock.h"
#include "serial/MemorySerialDevice.h"
#include "serial/PortListing.h"
#include "sim/VirtualDevice.h"
#include "support/TestFiles.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tavlik::test {

// "virtual" reaches the harness's device; every other name fails as a missing device.
class HarnessDevices final : public SerialDeviceFactory {
public:
    HarnessDevices(LinkPeer& peer, Clock& clock) : peer_(peer), clock_(clock) {}
    std::unique_ptr<SerialDevice> Open(const std::string& portName, int& errorCode) override
    {
        ++Opens;
        if (portName != "virtual") {
            errorCode = ENOENT;
            return nullptr;
        }
        errorCode = 0;
        return std::make_unique<MemorySerialDevice>(peer_, clock_);
    }
    int Opens = 0;

private:
    LinkPeer& peer_;
    Clock& clock_;
};

// The device behind a tap that can act while the host's bytes arrive, as another
// program on the machine may during a long device read.
class TappedLine final : public LinkPeer {
public:
    explicit TappedLine(LinkPeer& device) : device_(device) {}
    // Called with the count of bytes received so far in this run of the tap.
    std::function<void(std::size_t received)> OnReceive;

    void Configure(int baudRate, int parity, int stopBits) override { device_.Configure(baudRate, parity, stopBits); }
    void Receive(std::uint8_t byte, std::int64_t atMicros) override
    {
        device_.Receive(byte, atMicros);
        ++received_;
        if (OnReceive)
            OnReceive(received_);
    }
    bool Peek(std::uint8_t& byte, std::int64_t& arrivalMicros) override { return device_.Peek(byte, arrivalMicros); }
    void Pop() override { device_.Pop(); }
    void Restart() { received_ = 0; }

private:
    LinkPeer& device_;
    std::size_t received_ = 0;
};

class FixedPorts final : public PortLister {
public:
    std::vector<std::string> Names;
    std::vector<std::string> List() override { return Names; }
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
public:
    ManualClock Clock;
    sim::VirtualDevice Device;
    TappedLine Line{Device};
    HarnessDevices Devices{Line, Clock};
    FixedPorts Ports;
    ScratchDirectory Scratch;
    std::string ProfilePath = Scratch.File("tavlik.INI");

    // How the last run asked for its port: -1 never, else 0/1 for openDevice.
    int PortRequested = -1;

    // args without the program name.
    CliResult Run(std::vector<std::string> args, bool errIsTerminal = false)
    {
        args.insert(args.begin(), "tavlik-cli");
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        PortRequested = -1;
        std::ostringstream out;
        std::ostringstream err;
        const cli::PortMaker makePort = [&](const cli::CliOptions& options, bool openDevice) {
            PortRequested = openDevice ? 1 : 0;
            return std::make_unique<CRs232>(cli::CommandLinePortEnvironment(
                options, openDevice ? &Devices : nullptr, Clock, &Ports, ProfilePath, err));
        };
        CliResult result;
        result.Exit = cli::RunCommandLine(int(args.size()), argv.data(), makePort, {out, err, errIsTerminal});
        result.Out = out.str();
        result.Err = err.str();
        return result;
    }
};

} // namespace tavlik::test
