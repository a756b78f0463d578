#pragma once
// The port object of the command line: the window's profile, read but never written,
// with --port and --baud laid over it.

#include "cli/CliMain.h"
#include "cli/CommandLine.h"
#include "rs232/CRs232.h"
#include "line/Clock.h"
#include "rs232/DeviceFactory.h"
#include "portnames/PortListing.h"

#include <atomic>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace tavlik::cli {

// The window program's title, whose profile the command line shares.
inline constexpr const char* kWindowTitle = "tavlik";

// portName, when given, replaces the profile's port; devices may be null: the port then
// opens nothing (a run with no device command). The port's report (shown only on
// request) goes to err.
PortEnvironment CommandLinePortEnvironment(const std::optional<std::string>& portName, const CliOptions& options,
                                           SerialDeviceFactory* devices, Clock& clock, PortLister* ports,
                                           std::string profilePath, std::ostream& err);

// What tavlik-cli itself runs on: real time, the machine's serial devices, "virtual"
// as a fresh virtual device for each port object (the board of the run's loader), the machine's port listing, and,
// with --trace, every byte on the port's err. Holds no state that the ports share but
// the stateless clock, factory and listing, so ports may be made on several threads.
class SystemPorts final : public PortSystem {
public:
    SystemPorts();
    std::unique_ptr<CRs232> MakePort(const CliOptions& options, const std::optional<std::string>& portName,
                                     bool openDevice, std::ostream& err) override;
    std::vector<PortDetails> DescribePorts() override { return ports_.Describe(); }
    Clock& Time() override { return clock_; }
    std::string ProfilePath() override;

private:
    SystemClock clock_;
    // What "virtual" opens: set from the options before a port object opens.
    std::atomic<LoaderKind> virtualBoard_{LoaderKind::Classic};
    StandardDeviceFactory devices_;
    SystemPortLister ports_;
};

} // namespace tavlik::cli
