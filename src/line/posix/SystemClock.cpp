#include "line/Clock.h"

#include <cerrno>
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
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

} // namespace tavlik
