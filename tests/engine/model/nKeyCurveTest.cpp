// Effect key curves: the key search with looping, the per-kind values with
// their spread, the four interpolation kinds, the colour byte arithmetic, the
// angle units and the unit curve's bounds.

#include "engine/model/nKeyCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace nKeyCurve;

/// A curve of `header` flags and keys given as words (frame first, then the fields).
class cCurve {
public:
    explicit cCurve(uint32_t flags) : mWords{flags} {}
    cCurve& key(std::initializer_list<uint32_t> words) {
        mWords.insert(mWords.end(), words);
        ++mWords[0];
        return *this;
    }
    static uint32_t f(float v) {
        uint32_t w;
        std::memcpy(&w, &v, 4);
        return w;
    }
    const void* data() const { return mWords.data(); }

private:
    std::vector<uint32_t> mWords;
};

TEST(nKeyCurveTest, FloatKeysInterpolateClampAtTheEndsAndLoopOverTheirSpan) {
    cCurve c(0);
    c.key({0, cCurve::f(0), cCurve::f(0)}).key({10, cCurve::f(1), cCurve::f(0)});
    struct Case {
        uint32_t frame;
        float value;
    };
    for (const Case& k : {Case{0, 0}, Case{5, 0.5f}, Case{10, 1}, Case{20, 1}, Case{2, 0.2f}})
        EXPECT_FLOAT_EQ(evalKeyFloat(c.data(), k.frame, 0.0f), k.value) << k.frame;

    // Looping keys at 0, 10 and 20: frame 25 is frame 5; the segment from key 1 ends at
    // key 0's value (the last key only marks the period's end).
    cCurve loop(LOOP);
    loop.key({0, cCurve::f(0), 0}).key({10, cCurve::f(4), 0}).key({20, cCurve::f(100), 0});
    EXPECT_FLOAT_EQ(evalKeyFloat(loop.data(), 25, 0), evalKeyFloat(loop.data(), 5, 0));
    EXPECT_FLOAT_EQ(evalKeyFloat(loop.data(), 5, 0), 2.0f);
    EXPECT_FLOAT_EQ(evalKeyFloat(loop.data(), 15, 0), 2.0f) << "from 4 back to key 0's 0";
    EXPECT_FLOAT_EQ(evalKeyFloat(loop.data(), 20, 0), 0.0f) << "the period's end is key 0";

    // One key: its value with its spread at every frame.
    cCurve one(0);
    one.key({7, cCurve::f(2), cCurve::f(3)});
    for (uint32_t frame : {0u, 7u, 1000u}) EXPECT_FLOAT_EQ(evalKeyFloat(one.data(), frame, 0.5f), 3.5f);

    // Keys on one frame leave no span to loop over: the first key, no division by zero.
    cCurve flat(LOOP);
    flat.key({5, cCurve::f(1), 0}).key({5, cCurve::f(2), 0});
    EXPECT_FLOAT_EQ(evalKeyFloat(flat.data(), 9, 0), 1.0f);
}

TEST(nKeyCurveTest, IntegerSpreadAddsTheRandomModuloSpreadPlusOne) {
    struct Case {
        uint32_t spread, random;
        int32_t value;
    };
    for (const Case& k : {Case{0, 12345, 100}, Case{9, 23, 103}, Case{9, 9, 109}, Case{9, 10, 100}, Case{0xFFFF, 0xFFFFFFFF, 100 + int32_t(0xFFFFFFFFu % 0x10000u)}}) {
        cCurve c(0);
        c.key({0, 100u | k.spread << 16});
        EXPECT_EQ(evalKeyInt(c.data(), 3, k.random), k.value) << k.spread << " " << k.random;
    }
}

TEST(nKeyCurveTest, ColoursBlendInByteStepsAndKindsAboveThreeGiveTheDefaultBetweenKeys) {
    cCurve c(0);
    c.key({0, 0x00000000u, 0xFFFFFFFFu}).key({10, 0xFFFFFFFFu, 0xFFFFFFFFu});
    uint8_t out[4];
    evalKeyColor(c.data(), 0, 128, out);
    for (uint8_t b : out) EXPECT_EQ(b, 127);
    // Colour A only: the blend is ignored.
    cCurve first(COLOR_FIRST);
    first.key({0, 0x10203040u, 0xFFFFFFFFu});
    evalKeyColor(first.data(), 0, 200, out);
    EXPECT_EQ(out[0], 0x40);
    EXPECT_EQ(out[3], 0x10);
    // Linear between keys with blend 0: A of key 0 (0) to A of key 1 (255) at t256 = 128.
    evalKeyColor(c.data(), 5, 0, out);
    EXPECT_EQ(out[0], 127);

    cCurve five(5u << KIND_SHIFT);
    five.key({0, 0x01020304u, 0x01020304u}).key({10, 0x05060708u, 0x05060708u});
    evalKeyColor(five.data(), 5, 0, out);
    EXPECT_EQ(std::memcmp(out, "\xFF\xFF\xFF\x00", 4), 0) << "the default colour word between keys";
    evalKeyColor(five.data(), 10, 0, out);
    EXPECT_EQ(out[0], 0x08) << "on a key: its value";

    cCurve fiveFloat(5u << KIND_SHIFT);
    fiveFloat.key({0, cCurve::f(3), 0}).key({10, cCurve::f(5), 0});
    EXPECT_EQ(evalKeyFloat(fiveFloat.data(), 5, 0), 0.0f);
    EXPECT_EQ(evalKeyFloat(fiveFloat.data(), 10, 0), 5.0f);
}

TEST(nKeyCurveTest, AnglesAreUnitsOf4096ATurnAndVectorsCarryWZero) {
    cCurve c(0);
    c.key({0, 1024, 0, 2048, 0, uint32_t(-1024), 0});
    const uint32_t random[3] = {5, 5, 5};
    float out[4] = {9, 9, 9, 9};
    evalKeyAngle(c.data(), 0, random, out);
    EXPECT_NEAR(out[0], 3.14159265f / 2, 1e-5f);
    EXPECT_NEAR(out[1], 3.14159265f, 1e-5f);
    EXPECT_NEAR(out[2], -3.14159265f / 2, 1e-5f);
    EXPECT_EQ(out[3], 0.0f);

    cCurve v(0);
    v.key({0, cCurve::f(1), cCurve::f(2), cCurve::f(0), 0, cCurve::f(0), 0})
        .key({10, cCurve::f(3), cCurve::f(2), cCurve::f(10), 0, cCurve::f(0), 0});
    const float r[3] = {0.5f, 0, 0};
    uint32_t outcome = 9;
    evalKeyVector(v.data(), 5, r, out, &outcome);
    EXPECT_FLOAT_EQ(out[0], 3.0f); // (1 + 1) to (3 + 1)
    EXPECT_FLOAT_EQ(out[1], 5.0f);
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(outcome, uint32_t(BETWEEN));
    evalKeyVector(v.data(), 10, r, out, &outcome);
    EXPECT_EQ(outcome, uint32_t(LAST));
}

TEST(nKeyCurveTest, CubicKindsFollowCollinearKeysAndShortFourKeyCurvesFallBackToLinear) {
    // Values on a line: the Hermite and the four-key cubic reproduce it.
    for (uint32_t kind : {uint32_t(KIND_HERMITE), uint32_t(KIND_CUBIC4)}) {
        SCOPED_TRACE(kind);
        cCurve c(kind << KIND_SHIFT);
        for (uint32_t k = 0; k < 5; ++k) c.key({10 * k, cCurve::f(float(2 * k)), 0});
        for (uint32_t frame : {3u, 15u, 27u, 38u}) EXPECT_NEAR(evalKeyFloat(c.data(), frame, 0), frame / 5.0f, 1e-4f) << frame;
    }
    // Three keys of the four-key kind (not looping) read no key past the third.
    cCurve shortCurve(uint32_t(KIND_CUBIC4) << KIND_SHIFT);
    shortCurve.key({0, cCurve::f(0), 0}).key({10, cCurve::f(10), 0}).key({20, cCurve::f(40), 0});
    EXPECT_FLOAT_EQ(evalKeyFloat(shortCurve.data(), 15, 0), 25.0f);
    // Step: the key's own value.
    cCurve step(uint32_t(KIND_STEP) << KIND_SHIFT);
    step.key({0, cCurve::f(1), 0}).key({10, cCurve::f(2), 0});
    EXPECT_EQ(evalKeyFloat(step.data(), 9, 0), 1.0f);
}

TEST(nKeyCurveTest, TheUnitCurveStaysWithinTheUnitIntervalAndMeetsItsPoints) {
    UnitCurve c;
    c.mX[0] = 0.0f, c.mX[1] = 0.3f, c.mX[2] = 0.7f;
    c.mY[0] = 0.0f, c.mY[1] = 1.0f, c.mY[2] = 0.2f, c.mY[3] = 0.9f;
    EXPECT_EQ(evalUnitCurve(c, -1.0f), 0.0f);
    EXPECT_EQ(evalUnitCurve(c, 2.0f), 0.9f);
    EXPECT_NEAR(evalUnitCurve(c, 0.3f), 1.0f, 1e-6f);
    EXPECT_NEAR(evalUnitCurve(c, 0.7f), 0.2f, 1e-6f);
    c.mClosed = 1;
    EXPECT_EQ(evalUnitCurve(c, 1.0f), 0.0f) << "closed: back to y0";

    std::mt19937 rng(99);
    std::uniform_real_distribution<float> u(-2.0f, 3.0f);
    for (int n = 0; n < 2000; ++n) {
        UnitCurve r;
        float xs[3] = {std::fabs(u(rng)) / 3, std::fabs(u(rng)) / 3, std::fabs(u(rng)) / 3};
        std::sort(xs, xs + 3);
        std::memcpy(r.mX, xs, sizeof(xs));
        for (float& y : r.mY) y = u(rng);
        r.mClosed = n & 1;
        const float v = evalUnitCurve(r, std::fabs(u(rng)) / 3);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(nKeyCurveTest, ColoursPackClampedAndKindCodesMap) {
    const float in[4] = {-5.0f, 12.9f, 300.0f, 255.0f};
    uint8_t out[4];
    packColor(in, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 12);
    EXPECT_EQ(out[2], 255);
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(mapKindCode(1), 23u);
    EXPECT_EQ(mapKindCode(2), 19u);
    EXPECT_EQ(mapKindCode(3), 15u);
    EXPECT_EQ(mapKindCode(0), 17u);
    EXPECT_EQ(mapKindCode(200), 17u);
}

} // namespace
