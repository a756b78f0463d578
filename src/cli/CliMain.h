#pragma once
// tavlik-cli from the command line to the exit status, on port objects made by the
// caller, so that tests can run it over a virtual line in virtual time.

#include "cli/CommandLine.h"
#include "cli/CommandRunner.h"
#include "rs232/CRs232.h"
#include "line/Clock.h"
#include "portnames/PortListing.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tavlik::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// What the command line runs on. With several ports, every call comes from the ports'
// own threads at once.
class PortSystem {
public:
    virtual ~PortSystem() = default;
    // Called once the whole command line has been found good. The port object on
    // portName (none: the profile's port) at the options' speed; it opens nothing when
    // openDevice is false. Its report and, with --trace, its bytes go to err.
    virtual std::unique_ptr<CRs232> MakePort(const CliOptions& options, const std::optional<std::string>& portName,
                                             bool openDevice, std::ostream& err) = 0;
    // The machine's ports with their details, for the usb: and by-id names.
    virtual std::vector<PortDetails> DescribePorts() = 0;
    // The clock that waiting for a port or a loader runs on.
    virtual Clock& Time() = 0;
    // The window's profile, which the port objects read.
    virtual std::string ProfilePath() = 0;
};

int RunCommandLine(int argc, char* argv[], PortSystem& system, ConsoleStreams streams);

} // namespace tavlik::cli
