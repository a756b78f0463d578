#pragma once
// The command line of tavlik-sim.

#include "emulator/DeviceFaults.h"

#include <string>

namespace tavlik::sim {

struct SimOptions {
    std::string LinkPath;  // --link: an extra symbolic link to the pseudo-terminal
    std::string StateFile; // --state: memories loaded at start and saved after each change
    int Baud = 0;          // --baud: pace at this rate instead of the host's line setting
    bool Pacing = true;    // --instant turns it off
    bool Link2 = true;     // --classic: the twelve letters only, as a classic loader
    bool Help = false;
    bool Version = false;
    emulator::DeviceFaults Faults;
};

// False with a message naming the bad option or value.
bool ParseSimOptions(int argc, char** argv, SimOptions& options, std::string& error);

// The --help text: every option with a line each.
std::string SimUsage();

} // namespace tavlik::sim
