#pragma once
// USB serial adapters of the FTDI kind hold received bytes for their latency timer
// (16 ms unless lowered) before they pass them on: every reply then costs that much
// more. The driver shows the timer in sysfs, where it can be lowered.

#include <string>

namespace tavlik {

// For the terminal device at devicePath (a /dev path, symbolic links followed), the
// one-line hint to lower a latency timer above 1 ms, read from
// <sysRoot>/class/tty/<name>/device/latency_timer. Empty when the device has no such
// timer or it is already at 1 ms.
std::string LatencyTimerHint(const std::string& devicePath, const std::string& sysRoot = "/sys");

} // namespace tavlik
