#pragma once
// The performance counter and a seconds clock on top of it.
//
// The counter is the system's monotonic clock in nanoseconds (frequency
// 1,000,000,000); reading it is one system call and nothing allocates.
// Seconds are counter values times the period, counted from the counter's
// origin, not from a reset.
//
//   ZrPerformance clock;
//   clock.reset();
//   ...                       // one frame
//   clock.tick();             // mElapsed = seconds since the previous tick

#include "engine/core/ZrObject.h"
#include "engine/core/ZrPerformanceCounter.h"

#include <cstdint>

class ZrPerformance : public ZrObject {
    ZR_DTI_DECLARE(ZrPerformance)

    /// A replacement for the system's counter (used by tests to simulate time).
    using CounterSource = uint64_t (*)();

    /// Reads the performance counter. Any thread.
    static uint64_t getCounter();
    /// Counter ticks per second, queried on the first call and cached for the process.
    static uint64_t getFrequency();
    /// Installs a counter source with its frequency; null restores the system's counter.
    static void setCounterSource(CounterSource source, uint64_t frequency);

    /// A replacement for sleeping (tests pair it with a counter source and move the
    /// simulated time forward instead of waiting).
    using SleepFunction = void (*)(uint32_t milliseconds);
    /// Sleeps the calling thread for whole milliseconds through the installed function.
    /// Code that paces itself against the counter sleeps through this, so that a test
    /// clock and its sleep move together. Any thread.
    static void sleep(uint32_t milliseconds);
    /// Installs a sleep function; null restores the system's sleep.
    static void setSleepFunction(SleepFunction function);

    /// Frequency and period; previous and current = now; difference 0; start and lap = now
    /// when `keepStart`, else 0; elapsed 0; both seconds = now x period.
    void reset(bool keepStart = true);
    /// Current = now; elapsed = seconds since the last tick. The previous values stay, so
    /// repeated samples measure from the same tick.
    void sample();
    /// As `sample`, then the tick moves to now (previous, lap and previous seconds).
    void tick();

    double mPreviousSeconds = 0; ///< seconds at the last tick
    double mCurrentSeconds = 0;  ///< seconds at the last sample or tick
    float mElapsed = 0;          ///< current seconds - previous seconds
    ZrPerformanceCounter mCounter;
    double mPeriod = 0;          ///< 1 / frequency
    uint64_t mFrequency = 0;

private:
    /// Shared by `sample` and `tick`: reads the counter and updates current values.
    uint64_t measure();
};
