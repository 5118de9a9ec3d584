#include "engine/core/ZrCurve.h"

#include <gtest/gtest.h>

TEST(ZrEaseCurve, ThirdsGiveTheIdentityAndEndsAreFixed) {
    const ZrEaseCurve linear{1.0f / 3.0f, 2.0f / 3.0f};
    for (float x : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f}) EXPECT_NEAR(linear.get(x), x, 1e-6f);

    for (ZrEaseCurve c : {ZrEaseCurve{0, 0}, ZrEaseCurve{1, 1}, ZrEaseCurve{-0.5f, 2.0f}}) {
        EXPECT_EQ(c.get(0.0f), 0.0f);
        EXPECT_NEAR(c.get(1.0f), 1.0f, 1e-6f);
    }
    // Ease in and out (controls 0 and 1): x^2 (3 - 2x); not clamped outside [0, 1].
    const ZrEaseCurve easeIn{0, 1};
    EXPECT_NEAR(easeIn.get(0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(easeIn.get(0.25f), 0.15625f, 1e-6f);
    EXPECT_NEAR(easeIn.get(2.0f), -4.0f, 1e-5f);
}

namespace {
// Keys 0, 0.5, 1 with unused keys parked at 1.
ZrHermiteCurve makeCurve(float y0, float y1, float y2) {
    ZrHermiteCurve c;
    const float xs[8] = {0, 0.5f, 1, 1, 1, 1, 1, 1};
    const float ys[8] = {y0, y1, y2, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
    for (int i = 0; i < 8; ++i) {
        c.x[i] = xs[i];
        c.y[i] = ys[i];
    }
    return c;
}
}  // namespace

TEST(ZrHermiteCurve, KeysAndEnds) {
    ZrHermiteCurve c = makeCurve(0.2f, 0.6f, 0.9f);
    c.x[0] = 0.1f;
    EXPECT_EQ(c.get(0.0f), 0.2f);   // before the first key
    EXPECT_EQ(c.get(0.1f), 0.2f);
    EXPECT_EQ(c.get(1.0f), 0.9f);   // the first key placed at 1, not the parked ones
    EXPECT_EQ(c.get(1.5f), 0.9f);
    EXPECT_NEAR(c.get(0.5f), 0.6f, 1e-6f);  // segments pass through their keys
}

TEST(ZrHermiteCurve, SegmentsUseNeighbourTangents) {
    const ZrHermiteCurve c = makeCurve(0.0f, 0.5f, 0.7f);
    // Segment 0 (k = 0): m0 = 0.5; m1 = (0.5 + 1 x 0.2 - 0) / 2 = 0.35; at t = 0.5:
    // (0 - 1 + 0.5 + 0.35) / 8 + (1.5 - 1 - 0.35) / 4 + 0.25 = 0.26875.
    EXPECT_NEAR(c.get(0.25f), 0.26875f, 1e-6f);
    // Segment 1 ends at 1: m1 = 0.2; m0 = (0.7 - (0 + 0 x 0.5)) / 2 = 0.35; at t = 0.5:
    // (1 - 1.4 + 0.35 + 0.2) / 8 + (2.1 - 1.5 - 0.7 - 0.2) / 4 + 0.175 + 0.5 = 0.61875.
    EXPECT_NEAR(c.get(0.75f), 0.61875f, 1e-6f);
}

TEST(ZrHermiteCurve, OvershootIsClamped) {
    // A steep rise and fall overshoots above 1 and below 0 between the keys.
    ZrHermiteCurve up = makeCurve(0.0f, 1.0f, 0.0f);
    up.x[1] = 0.9f;
    EXPECT_EQ(up.get(0.8f), 1.0f);
    ZrHermiteCurve down = makeCurve(1.0f, 0.0f, 1.0f);
    down.x[1] = 0.9f;
    EXPECT_EQ(down.get(0.8f), 0.0f);
}

TEST(ZrHermiteCurve, CurvesWithoutAKeyAtOneStayInsideTheirKeys) {
    // Eight keys, none at 1: the last segment has no key after it to borrow a
    // tangent from, and the value beyond the last key extends segment 0.
    ZrHermiteCurve c;
    for (int i = 0; i < 8; ++i) {
        c.x[i] = 0.1f * float(i);
        c.y[i] = 0.1f * float(i);
    }
    EXPECT_NEAR(c.get(0.65f), 0.65f, 1e-6f);
    EXPECT_NEAR(c.get(0.95f), 0.95f, 1e-5f);
    EXPECT_NEAR(c.get(1.0f), 1.0f, 1e-6f);

    // Keys on one position give finite values.
    ZrHermiteCurve flat;  // every key at 0
    EXPECT_EQ(flat.get(0.5f), 0.0f);
    ZrHermiteCurve doubled = makeCurve(0.2f, 0.4f, 0.8f);
    doubled.x[1] = 0.0f;  // keys 0 and 1 on one position: the start tangent is the plain slope
    EXPECT_NEAR(doubled.get(0.5f), 0.6f, 1e-6f);
}
