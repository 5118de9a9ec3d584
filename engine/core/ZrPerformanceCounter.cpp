#include "engine/core/ZrPerformanceCounter.h"

#include "engine/core/ZrPerformance.h"

ZR_DTI_DEFINE(ZrPerformanceCounter, ZrObject, 0)

void ZrPerformanceCounter::reset() {
    const uint64_t now = ZrPerformance::getCounter();
    mPrevious = mCurrent = mStart = mLap = now;
    mDifference = 0;
}

uint64_t ZrPerformanceCounter::update() {
    const uint64_t now = ZrPerformance::getCounter();
    mCurrent = now;
    mDifference = static_cast<uint32_t>(now - mPrevious);
    mPrevious = now;
    mLap = now;
    return now;
}
