#include "cli/PortSetup.h"

#include "profile/Profile.h"
#include "line/TracingSerialDevice.h"
#include "emulator/VirtualBoards.h"

namespace tavlik::cli {
namespace {

// The trace wrapper must outlive the port object that opens devices through it, and
// must exist before the port object opens its device in its constructor.
struct TraceHolder {
    std::unique_ptr<TracingDeviceFactory> Trace;
};

// Base classes are built in the order listed and destroyed in reverse, so TraceHolder has to stay
// in front of CRs232.
class TracedPort final : private TraceHolder, public CRs232 {
public:
    // Trace is the member of the base, already filled; the parameter trace has been moved from by
    // then and would give null.
    TracedPort(std::unique_ptr<TracingDeviceFactory> trace, const std::function<PortEnvironment(SerialDeviceFactory*)>& environment)
        : TraceHolder{std::move(trace)}, CRs232(environment(Trace.get()))
    {
    }
};

} // namespace

PortEnvironment CommandLinePortEnvironment(const std::optional<std::string>& portName, const CliOptions& options,
                                           SerialDeviceFactory* devices, Clock& clock, PortLister* ports,
                                           std::string profilePath, std::ostream& err)
{
    PortEnvironment environment;
    environment.Devices = devices;
    environment.Time = &clock;
    environment.ProfilePath = std::move(profilePath);
    // The callback keeps a reference to err, so the stream must outlive the environment and
    // whatever takes it over.
    environment.ShowStatus = [&err](const std::string& status) { err << status << '\n' << std::flush; };
    environment.Ports = ports;
    environment.PortNameOverride = portName;
    environment.BaudRateOverride = options.Baud;
    environment.SaveOnExit = false;
    return environment;
}

SystemPorts::SystemPorts()
    : devices_(clock_, [this] { return emulator::MakeVirtualBoard(MainLoaderName(virtualBoard_.load())); })
{
}

std::string SystemPorts::ProfilePath()
{
    return DefaultProfilePath(kWindowTitle);
}

std::unique_ptr<CRs232> SystemPorts::MakePort(const CliOptions& options, const std::optional<std::string>& portName,
                                              bool openDevice, std::ostream& err)
{
    virtualBoard_.store(options.Loader);
    const auto environment = [&](SerialDeviceFactory* devices) {
        return CommandLinePortEnvironment(portName, options, openDevice ? devices : nullptr, clock_, &ports_,
                                          ProfilePath(), err);
    };
    if (options.Trace && openDevice)
        return std::make_unique<TracedPort>(std::make_unique<TracingDeviceFactory>(devices_, clock_, err), environment);
    return std::make_unique<CRs232>(environment(&devices_));
}

} // namespace tavlik::cli
