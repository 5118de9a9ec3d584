#include "engine/core/ZrPerformanceTimer.h"

#include <atomic>
#include <ctime>

ZR_DTI_DEFINE(ZrPerformanceTimer, ZrObject, 0)

namespace {
uint32_t systemTime() {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Milliseconds modulo 2^32, like the system clock it stands for.
    return static_cast<uint32_t>(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

constinit std::atomic<ZrPerformanceTimer::TimeSource> sTimeSource{&systemTime};
} // namespace

uint32_t ZrPerformanceTimer::getTime() { return sTimeSource.load(std::memory_order_relaxed)(); }

void ZrPerformanceTimer::setTimeSource(TimeSource source) { sTimeSource.store(source ? source : &systemTime); }

void ZrPerformanceTimer::reset() {
    const uint32_t now = getTime();
    mStart = mCurrent = mStamp[0] = mStamp[1] = now;
    mElapsed = 0;
}

void ZrPerformanceTimer::update() {
    const uint32_t now = getTime();
    mCurrent = now;
    mElapsed = now - mStart; // unsigned: right across a wrap of the clock
}
