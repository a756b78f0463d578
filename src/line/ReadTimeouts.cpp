/*
 * Alternates between take, which hands over what the device already holds, and await, which is
 * called only when take gave nothing. Each wait gets a freshly computed deadline.
 */
#include "line/ReadTimeouts.h"

#include <algorithm>
#include <climits>

namespace tavlik {

bool ReadUnderTimeouts(const SerialTimeouts& timeouts, Clock& clock, std::uint8_t* buffer, std::size_t count,
                       std::size_t& received, const TakeReceived& take, const AwaitReceived& await)
{
    received = 0;
    const std::int64_t start = clock.NowMicros();
    const std::int64_t totalMs = std::int64_t(timeouts.ReadTotalTimeoutMultiplier) * std::int64_t(count) +
                                 timeouts.ReadTotalTimeoutConstant;
    const std::int64_t interval = std::int64_t(timeouts.ReadIntervalTimeout) * 1000;
    const bool immediate = timeouts.ReadIntervalTimeout == UINT32_MAX && totalMs == 0;
    // A total of zero means no total limit, so unless immediate is set the first byte is waited
    // for without end.
    const std::int64_t totalDeadline = totalMs > 0 ? start + totalMs * 1000 : INT64_MAX;
    std::int64_t lastArrival = start;

    while (received < count) {
        const std::size_t got = take(buffer + received, count - received);
        if (got > 0) {
            received += got;
            lastArrival = clock.NowMicros();
            continue;
        }
        // In immediate mode the deadline is now, which makes await a mere poll.
        std::int64_t deadline = immediate ? clock.NowMicros() : totalDeadline;
        if (received > 0 && interval > 0 && !immediate)
            deadline = std::min(deadline, lastArrival + interval);
        std::size_t arrived = 0;
        if (!await(deadline, arrived))
            return false;
        // An await that returns early with nothing does not end the read; it waits again until the
        // deadline has really passed.
        if (arrived == 0 && clock.NowMicros() >= deadline)
            break;
    }
    return true;
}

} // namespace tavlik
