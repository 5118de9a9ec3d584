#pragma once
// A millisecond stopwatch on the system's millisecond clock.
//
// The clock is a 32-bit count of milliseconds that wraps about every 49.7
// days; elapsed times are computed modulo 2^32 and stay right across a wrap.

#include "engine/core/ZrObject.h"

#include <cstdint>

class ZrPerformanceTimer : public ZrObject {
    ZR_DTI_DECLARE(ZrPerformanceTimer)

    /// A replacement for the system's millisecond clock (used by tests to simulate time).
    using TimeSource = uint32_t (*)();

    /// The system's millisecond time (monotonic, wraps at 2^32). Any thread.
    static uint32_t getTime();
    /// Installs a millisecond clock; null restores the system's.
    static void setTimeSource(TimeSource source);

    /// Start, current and both stamps = now; elapsed 0.
    void reset();
    /// Current = now; elapsed = now - start modulo 2^32.
    void update();

    uint32_t mStart = 0;
    uint32_t mCurrent = 0;
    uint32_t mElapsed = 0;
    uint32_t mStamp[2] = {}; ///< set to the start time by a reset
};
