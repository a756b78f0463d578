#pragma once
// The port object of the command line: the window's profile, read but never written,
// with --port and --baud laid over it.

#include "cli/CommandLine.h"
#include "serial/CRs232.h"
#include "serial/Clock.h"
#include "serial/DeviceFactory.h"
#include "serial/PortListing.h"
#include "serial/TracingSerialDevice.h"

#include <memory>
#include <ostream>
#include <string>

namespace tavlik::cli {

// The window program's title, whose profile the command line shares.
inline constexpr const char* kWindowTitle = "tavlik";

// devices may be null: the port then opens nothing (a run with no device command).
// The port's report (shown only on request) goes to err.
PortEnvironment CommandLinePortEnvironment(const CliOptions& options, SerialDeviceFactory* devices,
                                           Clock& clock, PortLister* ports, std::string profilePath,
                                           std::ostream& err);

// What tavlik-cli itself runs on: real time, the machine's serial devices, "virtual"
// as a fresh virtual device for each run, the machine's port listing, and, with
// --trace, every byte on err.
class SystemPorts {
public:
    SystemPorts(const CliOptions& options, std::ostream& err);
    std::unique_ptr<CRs232> MakePort(const CliOptions& options, bool openDevice);

private:
    SystemClock clock_;
    StandardDeviceFactory devices_;
    std::unique_ptr<TracingDeviceFactory> tracing_;
    SystemPortLister ports_;
    std::ostream& err_;
};

} // namespace tavlik::cli
