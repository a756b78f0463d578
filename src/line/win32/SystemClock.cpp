#include "line/Clock.h"

#include <windows.h>
#include <mmsystem.h>

namespace tavlik {
namespace {

std::int64_t CounterFrequency()
{
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

// Windows' timer ticks every 15.6 ms unless a program asks for 1 ms; the link's waits
// are a few milliseconds.
bool FineTimer()
{
    return timeBeginPeriod(1) == TIMERR_NOERROR;
}

} // namespace

std::int64_t SystemClock::NowMicros()
{
    static const std::int64_t frequency = CounterFrequency();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return std::int64_t(now.QuadPart / frequency * 1000000 + now.QuadPart % frequency * 1000000 / frequency);
}

void SystemClock::SleepUntil(std::int64_t deadlineMicros)
{
    static const bool fine = FineTimer();
    const std::int64_t margin = fine ? 1500 : 16000;
    for (;;) {
        const std::int64_t left = deadlineMicros - NowMicros();
        if (left <= 0)
            return;
        // Sleep may oversleep by up to a tick: the rest of the wait only yields.
        if (left > margin)
            Sleep(DWORD((left - margin) / 1000 + 1));
        else
            Sleep(0);
    }
}

} // namespace tavlik
