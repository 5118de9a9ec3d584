#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <algorithm>

using namespace ZrCollision;

namespace {

ZrVector3 distanceAt(const ZrLineSegment& s, float d) { return s.p0 + getSegmentFrame(s).u * d; }
template <typename T>
ZrVector3 distanceAt(const T& l, float t) {
    return l.from + l.dir * t;
}

}  // namespace

TEST(ZrCollisionDistance, PointRoutinesClampTheirParameters) {
    const ZrLineSegment seg{{0, 0, 0}, {4, 0, 0}};
    float s = -1;
    // Beyond p1: the parameter is the length, not 1.
    EXPECT_FLOAT_EQ(getDistanceSqSegmentPoint(seg, {6, 3, 0}, &s), 4 + 9);
    EXPECT_FLOAT_EQ(s, 4);
    EXPECT_FLOAT_EQ(getTravelSegmentPoint(seg, {6, 3, 0}), 4);
    EXPECT_FLOAT_EQ(getDistanceSqSegmentPoint(seg, {-2, 0, 1}, &s), 5);
    EXPECT_FLOAT_EQ(s, 0);
    EXPECT_FLOAT_EQ(getParamSegmentPoint(seg, {6, 3, 0}), 1.5f);

    // Behind a ray's origin: parameter 0, distance to the origin; a line keeps the signed parameter.
    const ZrRay ray{{1, 1, 1}, {0, 1, 0}};
    float t = -1;
    EXPECT_FLOAT_EQ(getDistanceSqRayPoint(ray, {1, -2, 2}, &t), 9 + 1);
    EXPECT_FLOAT_EQ(t, 0);
    EXPECT_FLOAT_EQ(getDistanceSqLinePoint({ray.from, ray.dir}, {1, -2, 2}, &t), 1);
    EXPECT_FLOAT_EQ(t, -3);
}

TEST(ZrCollisionDistance, ParallelPairs) {
    // Two parallel lines: first parameter 0, second the projection of the first origin.
    {
        float ta = -1, tb = -1;
        const float d2 = getDistanceSqLineLine({{0, 0, 0}, {1, 0, 0}}, {{5, 2, 0}, {-1, 0, 0}}, &ta, &tb, 0.001f);
        EXPECT_FLOAT_EQ(d2, 4);
        EXPECT_EQ(ta, 0);
        EXPECT_FLOAT_EQ(tb, 5);
    }
    // den exactly distanceAt the tolerance counts as parallel: c = 0.5 gives den 0.75.
    {
        float ta = -1, tb = -1;
        const ZrLine a{{0, 0, 0}, {1, 0, 0}}, b{{3, 1, 0}, {0.5f, std::sqrt(0.75f), 0}};
        const float den = 1.0f - 0.5f * 0.5f;
        (void)getDistanceSqLineLine(a, b, &ta, &tb, den);
        EXPECT_EQ(ta, 0);
        (void)getDistanceSqLineLine(a, b, &ta, &tb, std::nextafter(den, 0.0f));
        EXPECT_NE(ta, 0);
    }
    // Two parallel, overlapping segments: the line distance.
    {
        float sa = -1, sb = -1;
        const float d2 = getDistanceSqSegmentSegment({{0, 0, 0}, {4, 0, 0}}, {{2, 3, 0}, {6, 3, 0}}, &sa, &sb, 0.001f);
        EXPECT_FLOAT_EQ(d2, 9);
        EXPECT_VEC_NEAR(distanceAt(ZrLineSegment{{0, 0, 0}, {4, 0, 0}}, sa) + ZrVector3(0, 3, 0),
                        distanceAt(ZrLineSegment{{2, 3, 0}, {6, 3, 0}}, sb));
    }
    // Collinear one after the other: the facing ends, from both sides.
    {
        float sa = -1, sb = -1;
        const ZrLineSegment a{{0, 0, 0}, {1, 0, 0}}, b{{3, 0, 0}, {5, 0, 0}};
        EXPECT_FLOAT_EQ(getDistanceSqSegmentSegment(a, b, &sa, &sb, 0.001f), 4);
        EXPECT_EQ(sa, 1);
        EXPECT_EQ(sb, 0);
        EXPECT_FLOAT_EQ(getDistanceSqSegmentSegment(b, a, &sa, &sb, 0.001f), 4);
        EXPECT_EQ(sa, 0);
        EXPECT_EQ(sb, 1);
    }
    // Antiparallel: the second parameter is measured from the second segment's own p0.
    {
        float sa = -1, sb = -1;
        const ZrLineSegment a{{0, 0, 0}, {4, 0, 0}}, b{{10, 1, 0}, {6, 1, 0}};
        EXPECT_FLOAT_EQ(getDistanceSqSegmentSegment(a, b, &sa, &sb, 0.001f), 4 + 1);
        EXPECT_EQ(sa, 4);
        EXPECT_EQ(sb, 4);
    }
    // Two rays pointing away from each other on one line: both parameters 0.
    {
        float ta = -1, tb = -1;
        EXPECT_FLOAT_EQ(getDistanceSqRayRay({{0, 0, 0}, {-1, 0, 0}}, {{2, 0, 0}, {1, 0, 0}}, &ta, &tb, 0.001f), 4);
        EXPECT_EQ(ta, 0);
        EXPECT_EQ(tb, 0);
    }
}

TEST(ZrCollisionDistance, CrossingSegmentsMeet) {
    float sa = -1, sb = -1;
    const ZrLineSegment a{{-1, 0, 0}, {3, 0, 0}}, b{{0, -2, 0}, {0, 2, 0}};
    EXPECT_NEAR(getDistanceSqSegmentSegment(a, b, &sa, &sb, 0.001f), 0, 1e-12);
    EXPECT_FLOAT_EQ(sa, 1);
    EXPECT_FLOAT_EQ(sb, 2);
}

TEST(ZrCollisionDistance, ZeroLengthSegmentIsItsPoint) {
    // Without a direction the routines measure from p0 and never divide by the zero length.
    const ZrLineSegment dot{{1, 2, 3}, {1, 2, 3}};
    float s = -1, t = -1;
    EXPECT_FLOAT_EQ(getDistanceSqSegmentPoint(dot, {1, 2, 5}, &s), 4);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(getParamSegmentPoint(dot, {4, 4, 4}), 0);
    EXPECT_FLOAT_EQ(getDistanceSqSegmentLine(dot, {{0, 0, 3}, {1, 0, 0}}, &s, &t, 0.001f), 4);
    EXPECT_FLOAT_EQ(t, 1);
    EXPECT_FLOAT_EQ(getDistanceSqRaySegment({{1, 0, 3}, {0, 1, 0}}, dot, &t, &s, 0.001f), 0);
    EXPECT_FLOAT_EQ(t, 2);
    float sa = -1, sb = -1;
    EXPECT_FLOAT_EQ(getDistanceSqSegmentSegment(dot, {{0, 0, 0}, {0, 0, 6}}, &sa, &sb, 0.001f), 5);
    EXPECT_EQ(sa, 0);
    EXPECT_FLOAT_EQ(sb, 3);
    EXPECT_FLOAT_EQ(getDistanceSqSegmentSegment(dot, dot, &sa, &sb, 0.001f), 0);
}

// Over seeded random pairs, each routine's distance matches the points distanceAt its
// parameters, and no sampled pair of points is closer.
TEST(ZrCollisionDistance, RandomPairsAgreeWithSampling) {
    ZrRandomShapes rnd(1234);
    constexpr int N = 120;
    auto brute = [](auto pa, auto pb) {
        float best = 3.4e38f;
        for (int i = 0; i <= N; ++i)
            for (int j = 0; j <= N; ++j) best = std::min(best, (pa(i / float(N)) - pb(j / float(N))).lengthSq());
        return best;
    };
    for (int iter = 0; iter < 60; ++iter) {
        const ZrLineSegment a = rnd.segment(), b = rnd.segment();
        const ZrRay ra = rnd.ray(), rb = rnd.ray();
        const ZrLine lb = rnd.line();
        const float la = getSegmentFrame(a).length, lbn = getSegmentFrame(b).length;
        auto onA = [&](float f) { return a.p0 + (a.p1 - a.p0) * f; };
        auto onB = [&](float f) { return b.p0 + (b.p1 - b.p0) * f; };
        auto onRa = [&](float f) { return distanceAt(ra, f * 12); };
        auto onRb = [&](float f) { return distanceAt(rb, f * 12); };
        auto onLb = [&](float f) { return distanceAt(lb, f * 24 - 12); };
        auto nearlyParallel = [](const ZrVector3& u, const ZrVector3& v) {
            const float c = u.dot(v);
            return 1 - c * c <= 0.002f;
        };
        float p = 0, q = 0;
        if (!nearlyParallel(getSegmentFrame(a).u, getSegmentFrame(b).u)) {
            const float d2 = getDistanceSqSegmentSegment(a, b, &p, &q, 0.001f);
            EXPECT_GE(p, 0);
            EXPECT_LE(p, la);
            EXPECT_GE(q, 0);
            EXPECT_LE(q, lbn);
            EXPECT_NEAR(d2, (distanceAt(a, p) - distanceAt(b, q)).lengthSq(), 1e-4f);
            EXPECT_LE(d2, brute(onA, onB) + 1e-4f) << iter;
        }
        if (!nearlyParallel(ra.dir, getSegmentFrame(b).u)) {
            const float d2 = getDistanceSqRaySegment(ra, b, &p, &q, 0.001f);
            EXPECT_GE(p, 0);
            EXPECT_NEAR(d2, (distanceAt(ra, p) - distanceAt(b, q)).lengthSq(), 1e-4f);
            EXPECT_LE(d2, brute(onRa, onB) + 1e-4f) << iter;
        }
        if (!nearlyParallel(ra.dir, rb.dir)) {
            const float d2 = getDistanceSqRayRay(ra, rb, &p, &q, 0.001f);
            EXPECT_GE(p, 0);
            EXPECT_GE(q, 0);
            EXPECT_NEAR(d2, (distanceAt(ra, p) - distanceAt(rb, q)).lengthSq(), 1e-4f);
            EXPECT_LE(d2, brute(onRa, onRb) + 1e-4f) << iter;
        }
        if (!nearlyParallel(getSegmentFrame(a).u, lb.dir)) {
            const float d2 = getDistanceSqSegmentLine(a, lb, &p, &q, 0.001f);
            EXPECT_NEAR(d2, (distanceAt(a, p) - distanceAt(lb, q)).lengthSq(), 1e-4f);
            EXPECT_LE(d2, brute(onA, onLb) + 1e-4f) << iter;
        }
        if (!nearlyParallel(ra.dir, lb.dir)) {
            const float d2 = getDistanceSqRayLine(ra, lb, &p, &q, 0.001f);
            EXPECT_GE(p, 0);
            EXPECT_NEAR(d2, (distanceAt(ra, p) - distanceAt(lb, q)).lengthSq(), 1e-4f);
            EXPECT_LE(d2, brute(onRa, onLb) + 1e-4f) << iter;
            const ZrLine la2{ra.from, ra.dir};
            const float dl = getDistanceSqLineLine(la2, lb, &p, &q, 0.001f);
            EXPECT_NEAR(dl, (distanceAt(la2, p) - distanceAt(lb, q)).lengthSq(), 1e-4f);
            EXPECT_LE(dl, d2 + 1e-4f);
        }
    }
}
