// The real clock's sleeps last their time on every system: a C library that cannot sleep
// until a time (mingw's clock_nanosleep with TIMER_ABSTIME fails at once) must not cut
// the waits short, or every read time-out of a real port would end early.

#include "line/Clock.h"

#include <gtest/gtest.h>

namespace tavlik {
namespace {

TEST(SystemClock, ASleepLastsAtLeastItsTime)
{
    SystemClock clock;
    for (const int ms : {1, 3, 16, 40}) {
        const std::int64_t start = clock.NowMicros();
        clock.SleepForMillis(ms);
        const std::int64_t took = clock.NowMicros() - start;
        EXPECT_GE(took, std::int64_t(ms) * 1000) << ms << " ms";
        EXPECT_LT(took, std::int64_t(ms) * 1000 + 500000) << ms << " ms: far too long";
    }
}

TEST(SystemClock, ADeadlineThatHasPassedReturnsAtOnceAndTimeGoesOn)
{
    SystemClock clock;
    const std::int64_t now = clock.NowMicros();
    clock.SleepUntil(now - 1000000);
    EXPECT_LT(clock.NowMicros() - now, 100000);
    std::int64_t last = clock.NowMicros();
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t next = clock.NowMicros();
        EXPECT_GE(next, last) << "monotonic";
        last = next;
    }
}

} // namespace
} // namespace tavlik
