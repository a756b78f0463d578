#pragma once
// The read time-out rules of a Win32 COMMTIMEOUTS record, for a device that receives
// into a buffer of its own: the total limit is multiplier * count + constant, a gap longer
// than the interval ends a read once a byte has arrived, and an interval of all ones
// with no total limit takes only what is there.

#include "line/Clock.h"
#include "line/SerialDevice.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tavlik {

// Moves up to count received bytes to buffer; returns how many.
using TakeReceived = std::function<std::size_t(std::uint8_t* buffer, std::size_t count)>;
// Waits until more has been received or the deadline (microseconds on the clock, or
// INT64_MAX for none) has passed; arrived counts what came. False on a device error.
using AwaitReceived = std::function<bool(std::int64_t deadlineMicros, std::size_t& arrived)>;

// Reads count bytes under the rules. A read that times out succeeds with fewer bytes;
// false only when await fails.
bool ReadUnderTimeouts(const SerialTimeouts& timeouts, Clock& clock, std::uint8_t* buffer, std::size_t count,
                       std::size_t& received, const TakeReceived& take, const AwaitReceived& await);

} // namespace tavlik
