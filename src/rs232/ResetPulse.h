#pragma once
// Resetting a board into its boot loader: many boards reset when DTR or RTS is pulsed,
// and their loader then listens only for a short while.

#include "line/Clock.h"
#include "line/SerialDevice.h"

#include <string>

namespace tavlik {

struct ResetPulse {
    unsigned Lines = 0;     // ModemLine bits; 0: no pulse
    int PulseMillis = 100;  // how long the lines stay active
    int SettleMillis = 100; // the wait after the pulse, while the loader starts
};

// Makes the lines active, waits the pulse, makes them inactive, waits the settle time.
// The lines end inactive even when making them active was refused. Empty when the
// device took both changes; else why not, for the user.
std::string PulseResetLines(SerialDevice& device, Clock& clock, const ResetPulse& pulse);

// "DTR", "RTS" or "DTR and RTS".
std::string ModemLineNames(unsigned lines);

} // namespace tavlik
