#include "line/Clock.h"

#include <ctime>

namespace tavlik {

std::int64_t SystemClock::NowMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void SystemClock::SleepUntil(std::int64_t deadlineMicros)
{
    timespec ts{};
    ts.tv_sec = deadlineMicros / 1000000;
    ts.tv_nsec = long(deadlineMicros % 1000000) * 1000;
    // Ends only at the deadline: a signal, or a C library that cannot sleep until a
    // time and fails at once, would otherwise cut every wait short.
    while (NowMicros() < deadlineMicros) {
        if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
            const timespec step{0, 200000};
            nanosleep(&step, nullptr);
        }
    }
}

} // namespace tavlik
