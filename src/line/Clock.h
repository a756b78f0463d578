#pragma once
// Every wait in the link goes through a Clock, so that unit tests can run
// the 300 ms drains and 100 ms read attempts in virtual time.

#include <cstdint>

namespace tavlik {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time in microseconds.
    virtual std::int64_t NowMicros() = 0;
    // Returns once NowMicros() >= deadline.
    virtual void SleepUntil(std::int64_t deadlineMicros) = 0;

    void SleepForMillis(int ms) { SleepUntil(NowMicros() + std::int64_t(ms) * 1000); }
};

// Real time (CLOCK_MONOTONIC).
class SystemClock final : public Clock {
public:
    std::int64_t NowMicros() override;
    void SleepUntil(std::int64_t deadlineMicros) override;
};

// Virtual time: sleeping only moves the hands.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startMicros = 0) : now_(startMicros) {}
    std::int64_t NowMicros() override { return now_; }
    void SleepUntil(std::int64_t deadlineMicros) override
    {
        if (deadlineMicros > now_)
            now_ = deadlineMicros;
    }
    void Advance(std::int64_t micros) { now_ += micros; }

private:
    std::int64_t now_;
};

} // namespace tavlik
