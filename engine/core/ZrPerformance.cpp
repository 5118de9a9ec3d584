#include "engine/core/ZrPerformance.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

ZR_DTI_DEFINE(ZrPerformance, ZrObject, 0)

namespace {
constexpr uint64_t kSystemFrequency = 1000000000ull; // the counter counts nanoseconds

uint64_t systemCounter() {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * kSystemFrequency + uint64_t(ts.tv_nsec);
}

constinit std::atomic<ZrPerformance::CounterSource> sCounterSource{&systemCounter};
constinit std::atomic<uint64_t> sFrequency{0};

void systemSleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

constinit std::atomic<ZrPerformance::SleepFunction> sSleepFunction{&systemSleep};
} // namespace

uint64_t ZrPerformance::getCounter() { return sCounterSource.load(std::memory_order_relaxed)(); }

uint64_t ZrPerformance::getFrequency() {
    uint64_t f = sFrequency.load(std::memory_order_relaxed);
    if (f == 0) {
        // The monotonic clock's unit is fixed; its resolution may be coarser, its unit is not.
        f = kSystemFrequency;
        sFrequency.store(f, std::memory_order_relaxed);
    }
    return f;
}

void ZrPerformance::setCounterSource(CounterSource source, uint64_t frequency) {
    if (source && frequency) {
        sCounterSource.store(source);
        sFrequency.store(frequency);
    } else {
        sCounterSource.store(&systemCounter);
        sFrequency.store(0);
    }
}

void ZrPerformance::sleep(uint32_t milliseconds) { sSleepFunction.load(std::memory_order_relaxed)(milliseconds); }

void ZrPerformance::setSleepFunction(SleepFunction function) { sSleepFunction.store(function ? function : &systemSleep); }

void ZrPerformance::reset(bool keepStart) {
    mFrequency = getFrequency();
    mPeriod = 1.0 / static_cast<double>(mFrequency);
    const uint64_t now = getCounter();
    mCounter.mPrevious = mCounter.mCurrent = now;
    mCounter.mDifference = 0;
    mCounter.mStart = mCounter.mLap = keepStart ? now : 0;
    mElapsed = 0;
    mPreviousSeconds = mCurrentSeconds = static_cast<double>(now) * mPeriod;
}

uint64_t ZrPerformance::measure() {
    const uint64_t now = getCounter();
    mCounter.mCurrent = now;
    mCounter.mDifference = static_cast<uint32_t>(now - mCounter.mPrevious);
    mCurrentSeconds = static_cast<double>(now) * mPeriod;
    mElapsed = static_cast<float>(mCurrentSeconds - mPreviousSeconds);
    return now;
}

void ZrPerformance::sample() { measure(); }

void ZrPerformance::tick() {
    const uint64_t now = measure();
    mCounter.mPrevious = now;
    mCounter.mLap = now;
    mPreviousSeconds = mCurrentSeconds;
}
