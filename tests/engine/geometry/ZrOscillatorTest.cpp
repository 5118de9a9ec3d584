#include "engine/geometry/object/ZrOscillator.h"

#include "engine/core/ZrMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ZrOscillator, PhaseWrapsRenewTheAmplitude) {
    struct Case {
        float phase, rate, dt;
        float wantPhase;
        bool wraps;
    };
    const Case cases[] = {
        {0.9f, 0.2f, 1, 0.1f, true},     // past 1: the fractional part
        {0.5f, 0.1f, 1, 0.6f, false},    // inside: no change of amplitude
        {0.1f, -0.3f, 1, 0.8f, true},    // below 0: one minus the fraction of its negation
        {0.5f, 0.25f, 10, 0.0f, true},   // 3.0: several turns at once
        {0.75f, 0.25f, 1, 1.0f, false},  // exactly 1 stays
    };
    for (const Case& c : cases) {
        ZrOscillator o{0.3f, 3.9f, c.phase, c.rate};
        const float v = o.update(c.dt);
        EXPECT_NEAR(o.mPhase, c.wantPhase, 1e-6f) << c.phase << " " << c.rate;
        const float wantAmplitude = c.wraps ? 3.9f * 0.3f * (1 - 0.3f) : 0.3f;
        EXPECT_FLOAT_EQ(o.mAmplitude, wantAmplitude) << c.phase << " " << c.rate;
        EXPECT_EQ(o.mFactor, 3.9f);
        EXPECT_EQ(o.mRate, c.rate);
        const int index = static_cast<int>(std::lround(o.mPhase * 4096)) % 4096;
        EXPECT_EQ(v, ZrMath::sinTable[index] * o.mAmplitude) << c.phase << " " << c.rate;
    }
}

TEST(ZrOscillator, ValuesFollowTheSineTable) {
    // A quarter turn is the top of the wave, a phase of exactly 1 entry 0.
    ZrOscillator o{2, 3.9f, 0, 0.25f};
    EXPECT_FLOAT_EQ(o.update(1), 2);
    ZrOscillator top{2, 3.9f, 0.5f, 0.5f};
    EXPECT_EQ(top.update(1), ZrMath::sinTable[0] * 2);
    EXPECT_EQ(top.mPhase, 1);
    // Successive wraps follow the logistic map and stay within [0, 1] for factors up to 4.
    ZrOscillator chaos{0.5f, 3.96f, 0, 0.7f};
    float a = 0.5f;
    for (int i = 0; i < 50; ++i) {
        const float before = chaos.mPhase;
        chaos.update(1);
        if (before + 0.7f > 1) a = 3.96f * a * (1 - a);
        EXPECT_FLOAT_EQ(chaos.mAmplitude, a) << i;
        EXPECT_GE(chaos.mPhase, 0);
        EXPECT_LE(chaos.mPhase, 1);
    }
}

TEST(ZrOscillator, OddStepsStayInsideTheTable) {
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
    // Whatever the phase becomes, one table entry is read: the value is an
    // entry (at most 1 in size) times an amplitude of at most 1.
    for (float dt : odd) {
        ZrOscillator o{1, 3.9f, 0.3f, 1};
        const float v = o.update(dt);
        EXPECT_TRUE(std::isfinite(v) && std::fabs(v) <= 1) << dt << " gives " << v;
        ZrOscillator held{1, 3.9f, dt, 0};
        const float w = held.update(0);
        EXPECT_TRUE(std::isfinite(w) && std::fabs(w) <= 1) << dt << " gives " << w;
    }
}
