#pragma once
// The jobs on the virtual device, in virtual time: ManualClock, VirtualDevice behind
// an in-memory serial line, the real port object and link, a recording window and
// the four images.

#include "image/IntelHex.h"
#include "ui/ControlIds.h"
#include "jobs/Jobs.h"
#include "protocol/ClassicLoader.h"
#include "rs232/CRs232.h"
#include "line/Clock.h"
#include "line/MemorySerialDevice.h"
#include "emulator/VirtualDevice.h"
#include "support/RecordingWindow.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace tavlik::test {

inline void PrintTo(const ShownBox& box, std::ostream* out)
{
    *out << "{\"" << box.Text << "\", 0x" << std::hex << box.Flags << std::dec << "}";
}

// Table cases print as their names in failure messages.
template <class Case>
    requires requires(const Case& c) { std::string(c.Name); }
void PrintTo(const Case& tested, std::ostream* out)
{
    *out << tested.Name;
}

// The device's line, with stray bytes that arrive at given times besides its replies.
class NoisyLine final : public LinkPeer {
public:
    explicit NoisyLine(LinkPeer& device) : device_(device) {}

    // Bytes are injected in the order of their arrival times.
    void Inject(std::uint8_t byte, std::int64_t atMicros) { stray_.push_back({byte, atMicros}); }

    void Configure(int baudRate, int parity, int stopBits) override { device_.Configure(baudRate, parity, stopBits); }
    void Receive(std::uint8_t byte, std::int64_t atMicros) override { device_.Receive(byte, atMicros); }
    bool Peek(std::uint8_t& byte, std::int64_t& arrivalMicros) override
    {
        if (StrayComesFirst()) {
            byte = stray_.front().Byte;
            arrivalMicros = stray_.front().At;
            return true;
        }
        return device_.Peek(byte, arrivalMicros);
    }
    void Pop() override
    {
        std::uint8_t byte = 0;
        Peek(byte, lastDeliveredAt_);
        if (StrayComesFirst())
            stray_.pop_front();
        else
            device_.Pop();
    }

    // When the last byte taken by the host arrived.
    std::int64_t LastDeliveredAt() const { return lastDeliveredAt_; }

private:
    struct Stray {
        std::uint8_t Byte;
        std::int64_t At;
    };
    bool StrayComesFirst()
    {
        if (stray_.empty())
            return false;
        std::uint8_t byte = 0;
        std::int64_t at = 0;
        return !device_.Peek(byte, at) || stray_.front().At < at;
    }

    LinkPeer& device_;
    std::deque<Stray> stray_;
    std::int64_t lastDeliveredAt_ = 0;
};

// Every port name opens the in-memory line to the device.
class LineFactory final : public SerialDeviceFactory {
public:
    LineFactory(LinkPeer& line, Clock& clock) : line_(line), clock_(clock) {}
    std::unique_ptr<SerialDevice> Open(const std::string&, int&) override
    {
        return std::make_unique<MemorySerialDevice>(line_, clock_);
    }

private:
    LinkPeer& line_;
    Clock& clock_;
};

// The recording window with the virtual time of every box and log line, and a hook
// that runs in the event pump (the place where the world may change during a job).
class JobWindow : public RecordingWindow {
public:
    explicit JobWindow(Clock& clock) : clock_(clock) {}

    std::vector<std::int64_t> BoxTimes;
    std::vector<std::int64_t> LogTimes;
    // Called with the number of pumps so far (1 after the first unit).
    std::function<void(int)> OnPump;

    int MessageBox(const std::string& text, unsigned flags) override
    {
        BoxTimes.push_back(clock_.NowMicros());
        return RecordingWindow::MessageBox(text, flags);
    }
    void AppendLog(const std::string& text) override
    {
        LogTimes.push_back(clock_.NowMicros());
        RecordingWindow::AppendLog(text);
    }
    void PumpEvents() override
    {
        RecordingWindow::PumpEvents();
        if (OnPump)
            OnPump(Pumps);
    }

    // The texts set on the percent label, in order.
    std::vector<std::string> Labels() const { return Prefixed("text:" + std::to_string(IDC_PERCENT) + ":"); }
    // The bar positions set, in order.
    std::vector<int> Positions() const
    {
        std::vector<int> positions;
        for (const std::string& p : Prefixed("progress:"))
            positions.push_back(std::stoi(p));
        return positions;
    }

private:
    std::vector<std::string> Prefixed(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& event : Events)
            if (event.rfind(prefix, 0) == 0)
                found.push_back(event.substr(prefix.size()));
        return found;
    }

    Clock& clock_;
};

using test::TempDir;

using Job = int (*)(JobContext&);

class JobTest : public ::testing::Test {
protected:
    JobTest()
    {
        std::fill(std::begin(images->FlashImage), std::end(images->FlashImage), 0xFF);
        std::fill(std::begin(images->EepromImage), std::end(images->EepromImage), 0xFF);
    }

    emulator::DeviceMemory& DeviceMemory() { return device.Memory(); }
    emulator::DeviceFaults& Faults() { return device.Faults(); }

    // Runs the job, noting the virtual times at its start and end.
    int Run(Job jobToRun)
    {
        startedAt = clock.NowMicros();
        job.Input.LockBits = window.LockBits();
        int result = jobToRun(job);
        endedAt = clock.NowMicros();
        return result;
    }

    // Virtual time the call takes.
    std::int64_t Duration(const std::function<void()>& call)
    {
        std::int64_t before = clock.NowMicros();
        call();
        return clock.NowMicros() - before;
    }
    // What a drain or purge costs on a quiet line.
    std::int64_t QuietWait()
    {
        return Duration([this] { link.DrainInput(); });
    }

    // Switches a device fault on once the job has done `units` units.
    void AfterUnits(int units, std::function<void()> fault)
    {
        window.OnPump = [units, fault = std::move(fault)](int pumps) {
            if (pumps == units)
                fault();
        };
    }

    PortEnvironment Environment()
    {
        PortEnvironment environment;
        environment.Devices = &factory;
        environment.Time = &clock;
        environment.ProfilePath = dir.File("tavlik.INI");
        environment.ShowStatus = [this](const std::string& text) { window.MessageBox(text, MB_OK); };
        return environment;
    }

    // The bytes the device received from the host.
    const std::vector<std::uint8_t>& Received() { return device.Received(); }

    // Loads a saved file back, as the loaders do; returns ReadHex's result.
    int LoadBack(const std::string& path, std::uint8_t* image, int size, int& byteCount)
    {
        RecordingWindow loaderWindow;
        std::FILE* file = std::fopen(path.c_str(), "r");
        if (!file)
            return 0;
        int maxAddress = 0;
        int result = ReadHex(file, image, size, byteCount, maxAddress, loaderWindow);
        std::fclose(file);
        return result;
    }

    ManualClock clock{1'000'000};
    emulator::VirtualDevice device;
    NoisyLine line{device};
    LineFactory factory{line, clock};
    TempDir dir;
    JobWindow window{clock};
    CRs232 port{Environment()};
    ClassicLink link{port, [this](const std::string& report) { window.MessageBox(report, MB_ICONWARNING); }};
    std::unique_ptr<MemoryImages> images = std::make_unique<MemoryImages>();
    std::minstd_rand random;
    ClassicLoader loader{link};
    JobContext job{loader, window, *images, random};
    std::int64_t startedAt = 0;
    std::int64_t endedAt = 0;
};

} // namespace tavlik::test
