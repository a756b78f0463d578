#pragma once
// The rig cases: Tavlik's boot loader built for a part, in that part's simavr core
// (tavlik-avrsim, paced, with the datasheet's programming times), written and verified
// whole by tavlik-cli at the build's rate; and avrdude with the Mega 2560's stock
// loader on the same program, for comparison.

#include <string>
#include <vector>

namespace tavlik::bench {

struct RigPaths {
    std::string Rig;           // tavlik-avrsim; empty when the build has none
    std::string FirmwareDir;   // tavlik-boot-PART.elf
    std::string FirmwareBuilds; // MCU:F_CPU:BAUD,...
    std::string CommandLine;   // tavlik-cli
    std::string Avrdude;       // empty: not measured
    std::string MegaStockLoader;
    std::string Scratch;
};

// Which loader of the part, and how the job runs.
enum class RigWay {
    Shipped,     // the loader the package installs, at its rate
    Link2,       // its test build with Link 2, at its rate
    Link2Faster, // the same, the job on a faster line (--job-baud)
};

struct RigFigures {
    std::string Mcu;
    RigWay Way = RigWay::Shipped;
    std::string Protocol; // what tavlik-cli's log named: "Link 2", or "classic"
    int Rate = 0;         // of the job's line
    int Bytes = 0;            // of the program: the application area the loader reaches
    double WireSeconds = 0;   // those bytes once over the line, 12 bits each (8E2)
    double WriteVerifySeconds = 0;
    // avrdude -c wiring on the Mega's stock loader, on as much of the same program as
    // that loader leaves (248 KB), with the shipped build only.
    double AvrdudeSeconds = 0;
    int AvrdudeBytes = 0;
    bool Succeeded = false;
    std::string Error;
};

// The rate of the firmware build for mcu, of builds (MCU:F_CPU:BAUD,...); 0 without one.
int BuildRate(const std::string& builds, const std::string& mcu);

// The parts the firmware was built for, in the build's order.
std::vector<std::string> RigParts(const RigPaths& paths);

RigFigures RunRigCase(const std::string& mcu, RigWay way, const RigPaths& paths);

} // namespace tavlik::bench
