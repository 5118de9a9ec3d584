#include "engine/core/ZrPerformance.h"
#include "engine/core/ZrPerformanceCounter.h"
#include "engine/core/ZrPerformanceTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

// Simulated clocks: the tests move time by hand instead of sleeping.
std::atomic<uint64_t> sFakeCounter{0};
std::atomic<uint32_t> sFakeMilliseconds{0};
uint64_t fakeCounter() { return sFakeCounter.load(); }
uint32_t fakeMilliseconds() { return sFakeMilliseconds.load(); }

constexpr uint64_t kFakeFrequency = 1000000; // one tick per microsecond

class ZrPerformanceSimulated : public ::testing::Test {
protected:
    void SetUp() override {
        sFakeCounter = 5000000000ull; // 5,000 s after the counter's origin
        sFakeMilliseconds = 0;
        ZrPerformance::setCounterSource(&fakeCounter, kFakeFrequency);
        ZrPerformanceTimer::setTimeSource(&fakeMilliseconds);
    }
    void TearDown() override {
        ZrPerformance::setCounterSource(nullptr, 0);
        ZrPerformanceTimer::setTimeSource(nullptr);
    }
    static void advanceMicroseconds(uint64_t us) { sFakeCounter += us; }
};

} // namespace

TEST_F(ZrPerformanceSimulated, SamplesCountFromTheLastTick) {
    ZrPerformance p;
    p.reset();
    EXPECT_EQ(p.mFrequency, kFakeFrequency);
    EXPECT_DOUBLE_EQ(p.mPeriod, 1e-6);
    EXPECT_DOUBLE_EQ(p.mCurrentSeconds, 5000.0); // seconds from the counter's origin
    EXPECT_EQ(p.mCounter.mStart, 5000000000ull);

    advanceMicroseconds(3000);
    p.tick();
    EXPECT_NEAR(p.mElapsed, 0.003, 1e-6);
    EXPECT_EQ(p.mCounter.mDifference, 3000u);

    advanceMicroseconds(10000);
    p.sample();
    EXPECT_NEAR(p.mElapsed, 0.010, 1e-6);
    advanceMicroseconds(10000);
    p.sample();
    EXPECT_NEAR(p.mElapsed, 0.020, 1e-6);
    EXPECT_EQ(p.mCounter.mDifference, 20000u);
    EXPECT_EQ(p.mCounter.mLap, 5000003000ull); // samples leave the tick where it was

    p.tick();
    EXPECT_NEAR(p.mElapsed, 0.020, 1e-6);
    EXPECT_EQ(p.mCounter.mLap, 5000023000ull);
    EXPECT_EQ(p.mCounter.mPrevious, 5000023000ull);
    advanceMicroseconds(1000);
    p.sample();
    EXPECT_NEAR(p.mElapsed, 0.001, 1e-6);
    EXPECT_EQ(p.mCounter.mStart, 5000000000ull);
}

TEST_F(ZrPerformanceSimulated, ResetWithoutKeepingStartZeroesStartAndLap) {
    ZrPerformance p;
    p.reset(false);
    EXPECT_EQ(p.mCounter.mStart, 0u);
    EXPECT_EQ(p.mCounter.mLap, 0u);
    EXPECT_EQ(p.mCounter.mPrevious, 5000000000ull);
    EXPECT_EQ(p.mCounter.mCurrent, 5000000000ull);
    EXPECT_EQ(p.mElapsed, 0.0f);
}

TEST_F(ZrPerformanceSimulated, CounterUpdateKeepsTheLow32BitsOfTheDifference) {
    ZrPerformanceCounter c;
    c.reset();
    EXPECT_EQ(c.mStart, 5000000000ull);
    EXPECT_EQ(c.mDifference, 0u);
    advanceMicroseconds(0x100000010ull);
    EXPECT_EQ(c.update(), 5000000000ull + 0x100000010ull);
    EXPECT_EQ(c.mDifference, 0x10u);
    EXPECT_EQ(c.mPrevious, c.mCurrent);
    EXPECT_EQ(c.mLap, c.mCurrent);
    EXPECT_EQ(c.mStart, 5000000000ull);
}

TEST_F(ZrPerformanceSimulated, StopwatchIsRightAcrossAWrapOfTheClock) {
    sFakeMilliseconds = 0xFFFFFFFFu - 9; // 10 ms before the wrap
    ZrPerformanceTimer t;
    t.reset();
    EXPECT_EQ(t.mStamp[0], t.mStart);
    EXPECT_EQ(t.mStamp[1], t.mStart);
    EXPECT_EQ(t.mElapsed, 0u);
    sFakeMilliseconds = 10; // 10 ms after it
    t.update();
    EXPECT_EQ(t.mElapsed, 20u);
    EXPECT_EQ(t.mCurrent, 10u);
}

// The system's clocks: monotonic, and in the units they claim.
TEST(ZrPerformance, SystemClocksMoveForward) {
    EXPECT_EQ(ZrPerformance::getFrequency(), 1000000000ull);
    const uint64_t c0 = ZrPerformance::getCounter();
    const uint32_t m0 = ZrPerformanceTimer::getTime();
    const uint64_t c1 = ZrPerformance::getCounter();
    EXPECT_GE(c1, c0);
    EXPECT_LE(static_cast<uint32_t>(ZrPerformanceTimer::getTime() - m0), 1000u);
    ZrPerformance p;
    p.reset();
    p.sample();
    EXPECT_GE(p.mElapsed, 0.0f);
    EXPECT_LT(p.mElapsed, 1.0f);
}

namespace {
std::atomic<uint32_t> sSleptMilliseconds{0};
void fakeSleep(uint32_t ms) { sSleptMilliseconds += ms; }
} // namespace

TEST(ZrPerformanceSleep, GoesThroughTheInstalledFunction) {
    ZrPerformance::setSleepFunction(&fakeSleep);
    ZrPerformance::sleep(250); // returns at once: the fake only counts
    ZrPerformance::sleep(3);
    EXPECT_EQ(sSleptMilliseconds.load(), 253u);
    ZrPerformance::setSleepFunction(nullptr);
    const auto before = std::chrono::steady_clock::now();
    ZrPerformance::sleep(2);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2));
    EXPECT_EQ(sSleptMilliseconds.load(), 253u);
}
