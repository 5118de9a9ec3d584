#include "engine/core/ZrWaveOscillator.h"

#include "engine/core/ZrMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

TEST(ZrWaveOscillator, DefaultIsAnEnabledSine) {
    const ZrWaveOscillator o;
    EXPECT_EQ(o.mWave, ZrWaveOscillator::WAVE_SINE);
    EXPECT_EQ(o.mAmplitude, 1.0f);
    EXPECT_EQ(o.mTimeScale, 60.0f);
    EXPECT_EQ(o.mFrequency, 1.0f);
    EXPECT_EQ(o.mEnvTime, 1.0f);
    EXPECT_TRUE(o.mbEnable);
    EXPECT_FALSE(o.mbEnvMode || o.mbTriggerMode || o.mbFinished);
}

TEST(ZrWaveOscillator, WavesAtHalfAPeriod) {
    // Amplitude 2 around 10, frequency 1: 30 frames are half a period.
    struct Case {
        int32_t wave;
        float start;  // value right after construction (start of a period)
        float half;   // value after 30 frames
        float quarter;
    };
    const Case cases[] = {
        {ZrWaveOscillator::WAVE_RAMP, 12, 10, 11},
        {ZrWaveOscillator::WAVE_SQUARE, 12, 12, 12},
        {ZrWaveOscillator::WAVE_TRIANGLE, 12, 8, 10},
        {ZrWaveOscillator::WAVE_SINE, 10, 10, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wave);
        ZrWaveOscillator o(c.wave, 10.0f, 2.0f, 1.0f);
        EXPECT_EQ(o.mValue, c.start);
        o.step(15.0f);
        EXPECT_NEAR(o.mValue, c.quarter, 1e-5f);
        o.step(15.0f);
        EXPECT_NEAR(o.mValue, c.half, 1e-5f);
    }
}

TEST(ZrWaveOscillator, SquareAndPeriodWrap) {
    ZrWaveOscillator o(ZrWaveOscillator::WAVE_SQUARE, 0.0f, 1.0f, 2.0f);  // 30 frames a period
    o.step(20.0f);  // phase 2/3
    EXPECT_EQ(o.mValue, -1.0f);
    o.step(15.0f);  // wraps: 5 frames into the next period
    EXPECT_EQ(o.mValue, 1.0f);
    EXPECT_NEAR(o.mTime, 5.0f, 1e-5f);
    // A step over several periods lands inside the next one.
    o.step(95.0f);  // 100 frames in: 3 periods and 10 frames
    EXPECT_NEAR(o.mTime, 10.0f, 1e-4f);
    EXPECT_EQ(o.mValue, 1.0f);
}

TEST(ZrWaveOscillator, SineReadsTheTable) {
    ZrWaveOscillator o(ZrWaveOscillator::WAVE_SINE, 1.0f, 3.0f, 1.0f);
    o.step(5.0f);  // phase 1/12: index 341.33 -> 341
    EXPECT_EQ(o.mValue, 1.0f + 3.0f * ZrMath::sinTable[341]);
}

TEST(ZrWaveOscillator, RandomChangesAtWrapAndHalf) {
    std::srand(7);
    ZrWaveOscillator o(ZrWaveOscillator::WAVE_RANDOM, 5.0f, 2.0f, 1.0f);
    const float first = o.mOffset;
    EXPECT_GE(first, -2.0f);
    EXPECT_LE(first, 2.0f);
    o.step(20.0f);  // before the middle: unchanged
    EXPECT_EQ(o.mOffset, first);
    bool changed = false;
    for (int i = 0; i < 8 && !changed; ++i) {  // passes the middle and wraps, four times
        o.step(15.0f);
        EXPECT_GE(o.mOffset, -2.0f);
        EXPECT_LE(o.mOffset, 2.0f);
        EXPECT_EQ(o.mValue, 5.0f + o.mOffset);
        changed = o.mOffset != first;
    }
    EXPECT_TRUE(changed);
}

TEST(ZrWaveOscillator, TriggerModeRunsOnePeriodAndHolds) {
    ZrWaveOscillator o(ZrWaveOscillator::WAVE_RAMP, 10.0f, 2.0f, 1.0f);
    o.setTriggerMode(true);
    // Switching it on ends the period at once.
    EXPECT_TRUE(o.mbFinished);
    EXPECT_EQ(o.mValue, 8.0f);
    EXPECT_EQ(o.mTime, 0.0f);
    o.step(30.0f);
    EXPECT_EQ(o.mValue, 8.0f);

    // Started again, it runs one period and holds the end value.
    o.mbFinished = false;
    o.step(30.0f);
    EXPECT_NEAR(o.mValue, 10.0f, 1e-5f);
    o.step(40.0f);
    EXPECT_TRUE(o.mbFinished);
    EXPECT_EQ(o.mValue, 8.0f);
    o.step(10.0f);
    EXPECT_EQ(o.mValue, 8.0f);

    ZrWaveOscillator tri(ZrWaveOscillator::WAVE_TRIANGLE, 10.0f, 2.0f, 1.0f);
    tri.setTriggerMode(true);
    EXPECT_EQ(tri.mValue, 12.0f);
    ZrWaveOscillator sine(ZrWaveOscillator::WAVE_SINE, 10.0f, 2.0f, 1.0f);
    sine.setTriggerMode(true);
    EXPECT_EQ(sine.mValue, 10.0f);
}

TEST(ZrWaveOscillator, DegenerateRatesStayFinite) {
    ZrWaveOscillator still(ZrWaveOscillator::WAVE_TRIANGLE, 1.0f, 2.0f, 0.0f);
    still.step(100.0f);
    EXPECT_TRUE(std::isfinite(still.mValue));
    still.setTriggerMode(true);
    EXPECT_TRUE(std::isfinite(still.mValue));

    ZrWaveOscillator noScale(ZrWaveOscillator::WAVE_RAMP, 1.0f, 2.0f, 1.0f);
    noScale.mTimeScale = 0.0f;
    noScale.step(10.0f);
    EXPECT_TRUE(std::isfinite(noScale.mValue));
    EXPECT_TRUE(std::isfinite(noScale.mTime));
}

TEST(ZrWaveOscillator, StoredFormIs48BytesAndRestoresTheRoutine) {
    ZrWaveOscillator o(ZrWaveOscillator::WAVE_TRIANGLE, 10.0f, 2.0f, 1.0f);
    o.mbEnvMode = true;
    o.mEnvTime = 0.25f;
    o.step(12.0f);
    uint8_t bytes[ZrWaveOscillator::FILE_SIZE + 4];
    std::memset(bytes, 0xCD, sizeof(bytes));
    o.write(bytes);
    EXPECT_EQ(bytes[ZrWaveOscillator::FILE_SIZE], 0xCD);  // writes 48 bytes, no more

    int32_t wave;
    float frequency;
    uint32_t routine;
    std::memcpy(&wave, bytes, 4);
    std::memcpy(&frequency, bytes + 24, 4);
    std::memcpy(&routine, bytes + 44, 4);
    EXPECT_EQ(wave, 2);
    EXPECT_EQ(frequency, 1.0f);
    EXPECT_EQ(routine, 0u);
    EXPECT_EQ(bytes[32], 1);  // enable
    EXPECT_EQ(bytes[33], 1);  // envelope mode
    EXPECT_EQ(bytes[34], 0);  // trigger mode

    ZrWaveOscillator back;  // a sine until read
    back.read(bytes);
    EXPECT_EQ(back.mEnvTime, 0.25f);
    EXPECT_EQ(back.mTime, o.mTime);
    back.step(18.0f);
    o.step(18.0f);
    EXPECT_EQ(back.mValue, o.mValue);  // stepped with the triangle routine
    EXPECT_EQ(back.mValue, 8.0f);

    // An unknown wave kind from a file keeps its offset instead of calling anything.
    const int32_t bad = 9;
    std::memcpy(bytes, &bad, 4);
    back.read(bytes);
    const float offset = back.mOffset;
    back.step(7.0f);
    EXPECT_EQ(back.mOffset, offset);
}
