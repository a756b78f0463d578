#pragma once
// Clearing the line, for every loader: how long a line must be quiet to count as
// drained with fast timing, how long a line that keeps talking is read, and the purge
// after a failure that shows what the line held.

#include "rs232/CRs232.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tavlik {

// A line that never goes quiet would keep a drain or a purge reading for ever; both
// give up after this much continuous input.
constexpr std::int64_t kDrainBoundMicros = 2'000'000;
// PurgeInput keeps this many bytes for its report and counts the rest.
constexpr int kPurgeBufferSize = 512;

// Fast timing counts the line quiet after this long: 20 character times at the line's
// rate (at least 2 ms), plus what the port's device adds for its own round trip.
std::int64_t FastQuietMicros(const CRs232& port);

// Takes what is left on the line until a read times out and, when there was something,
// shows it through showReport (may be empty), with text, when given, in its header.
void PurgeLine(CRs232& port, const std::function<void(const std::string&)>& showReport, const char* text);

} // namespace tavlik
