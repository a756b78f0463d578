#pragma once
// Link 2 against the classic commands in one run: tavlik-cli writing and verifying 248
// random pages at 115200 on a fresh board each way, the same file a second time, a
// verify alone, the job on the faster line, the job in 8N1 at the same rate, and
// avrdude with optiboot on the rig for the time per byte, beside our loader on the
// same Uno. Several runs of each; the medians are judged against the goals.

#include "bench/BenchCase.h"

#include <string>

namespace tavlik::bench {

struct Link2BenchSettings {
    int Runs = 3;
    // The board: tavlik-sim, or our loader's firmware in tavlik-avrsim when Firmware
    // is given.
    std::string Avrsim;   // tavlik-avrsim
    std::string Firmware; // the loader's ELF for the ATmega644
    // avrdude with optiboot on the rig; skipped (saying why) where a path is empty.
    std::string Optiboot; // optiboot for the ATmega328P
    std::string Avrdude;
    // Our default loader for the ATmega328P, against optiboot on the same rig and rate.
    std::string UnoFirmware;
    int UnoRate = 0; // its own, at which the host finds it
};

// Prints the figures; false when a job failed or a goal was missed.
bool RunLink2Bench(const Link2BenchSettings& settings, const BenchPaths& paths);

} // namespace tavlik::bench
