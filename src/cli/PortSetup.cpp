#include "cli/PortSetup.h"

#include "serial/Profile.h"
#include "sim/VirtualDevice.h"

namespace tavlik::cli {

PortEnvironment CommandLinePortEnvironment(const CliOptions& options, SerialDeviceFactory* devices,
                                           Clock& clock, PortLister* ports, std::string profilePath,
                                           std::ostream& err)
{
    PortEnvironment environment;
    environment.Devices = devices;
    environment.Time = &clock;
    environment.ProfilePath = std::move(profilePath);
    environment.ShowStatus = [&err](const std::string& status) { err << status << '\n' << std::flush; };
    environment.Ports = ports;
    environment.AfterLoad = [port = options.Port, baud = options.Baud](CRs232& rs232) {
        // The name replaces whatever the profile chose, its "PortName" key included.
        if (port)
            rs232.PortName = *port;
        if (baud)
            rs232.BaudRate = *baud;
    };
    environment.SaveOnExit = false;
    return environment;
}

SystemPorts::SystemPorts(const CliOptions& options, std::ostream& err)
    : devices_(clock_, [] { return std::make_unique<sim::VirtualDevice>(); }),
      tracing_(options.Trace ? std::make_unique<TracingDeviceFactory>(devices_, clock_, err) : nullptr),
      err_(err)
{
}

std::unique_ptr<CRs232> SystemPorts::MakePort(const CliOptions& options, bool openDevice)
{
    SerialDeviceFactory* devices = nullptr;
    if (openDevice)
        devices = tracing_ ? static_cast<SerialDeviceFactory*>(tracing_.get()) : &devices_;
    return std::make_unique<CRs232>(CommandLinePortEnvironment(
        options, devices, clock_, &ports_, DefaultProfilePath(kWindowTitle), err_));
}

} // namespace tavlik::cli
