#pragma once
// Raw performance-counter ticks between updates.

#include "engine/core/ZrObject.h"

#include <cstdint>

class ZrPerformanceCounter : public ZrObject {
    ZR_DTI_DECLARE(ZrPerformanceCounter)

    /// Previous, current, start and lap = the counter now; difference 0.
    void reset();
    /// Current = now; difference = low 32 bits of (now - previous); previous = lap = now.
    /// Returns the counter read.
    uint64_t update();

    uint64_t mPrevious = 0;   ///< counter at the last update
    uint64_t mCurrent = 0;    ///< counter read by the last update (or sample)
    uint32_t mDifference = 0; ///< low 32 bits of current - previous at the last update
    uint64_t mStart = 0;      ///< counter at the last reset
    uint64_t mLap = 0;        ///< counter at the last update
};
