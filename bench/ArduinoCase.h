#pragma once
// The Arduino boards' case: a random program filling the application area written and
// verified through the board's own loader on the simulator rig (optiboot on an Uno, the
// stock STK500v2 loader on a Mega 2560, both at 16 MHz), by tavlik-cli and by avrdude
// in the same run, each on a freshly reset board, against the least time the loader
// itself needs for it.

#include "bench/BenchCase.h"

#include <string>
#include <vector>

namespace tavlik::bench {

struct ArduinoPaths {
    std::string Rig;        // tavlik-avrsim
    std::string Optiboot;   // optiboot for the ATmega328P (HEX)
    std::string MegaLoader; // the Mega 2560's stock loader (HEX)
    std::string Avrdude;
};

struct ArduinoFigures {
    std::string Board;        // "uno", "mega"
    int ProgramBytes = 0;
    std::vector<double> TavlikSeconds;  // tavlik-cli's whole run, start to exit, one per run
    std::vector<double> JobSeconds;     // its write-program and verify-program, from its JSON
    std::vector<double> AvrdudeSeconds; // avrdude's whole run (-D, write with its verify)
    // The loader's start-up after the reset, its bytes in its own framing (the host's at
    // the line rate, the chip's at the rig's character time) and its programming waits.
    double LeastSeconds = 0;
    std::string Error; // empty when every run succeeded
};

// runs: how often each tool writes and verifies on each board.
std::vector<ArduinoFigures> RunArduinoCases(int runs, const BenchPaths& paths, const ArduinoPaths& arduino);

} // namespace tavlik::bench
