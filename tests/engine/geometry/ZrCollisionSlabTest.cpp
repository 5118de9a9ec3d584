#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

namespace {

const ZrAABB kSlabBox{{0, 0, 0}, {2, 2, 2}};

bool inside(const ZrAABB& b, const ZrVector3& p, float tol) {
    for (int k = 0; k < 3; ++k)
        if (p[k] < b.minpos[k] - tol || p[k] > b.maxpos[k] + tol) return false;
    return true;
}

}  // namespace

TEST(ZrCollisionSlab, Lines) {
    // Grazing the edge at x = y = 2: entry equals exit, a hit; just beyond it, a miss.
    float t = -1;
    EXPECT_TRUE(intersectAABBLine(kSlabBox, {{1, 3, 1}, {1, -1, 0}}, &t));
    EXPECT_EQ(t, 1);
    EXPECT_FALSE(intersectAABBLine(kSlabBox, {{1, 3.01f, 1}, {1, -1, 0}}, &t));
    // Lying in a face.
    EXPECT_TRUE(intersectAABBLine(kSlabBox, {{3, -1, 2}, ZrVector3(-1, 1, 0).normalized()}, &t));
    EXPECT_TRUE(intersectAABBLine(kSlabBox, {{-1, 2, 1}, {1, 0, 0}}, &t));
    EXPECT_FLOAT_EQ(t, 1);
    // An x component of 0.0005 is parallel: outside the x range it misses, inside that axis is ignored.
    const ZrVector3 steep = ZrVector3(0.0005f, 1, 0).normalized();
    EXPECT_FALSE(isHitAABBLine(kSlabBox, {{-0.001f, -5, 1}, steep}));
    EXPECT_TRUE(intersectAABBLine(kSlabBox, {{1.9999f, -5, 1}, steep}, &t));
    EXPECT_NEAR(t, 5, 1e-5f);
    // Every axis parallel (a zero direction) inside: entry stays at -NO_CROSSING.
    EXPECT_TRUE(intersectAABBLine(kSlabBox, {{1, 1, 1}, {0, 0, 0}}, &t));
    EXPECT_EQ(t, -NO_CROSSING);
}

TEST(ZrCollisionSlab, Rays) {
    float t = 0;
    // Starting inside: a hit with a negative entry.
    EXPECT_TRUE(intersectAABBRay(kSlabBox, {{1, 1, 1}, {1, 0, 0}}, &t));
    EXPECT_FLOAT_EQ(t, -1);
    // Pointing away from a box behind its origin: a miss, nothing written.
    t = 42;
    EXPECT_FALSE(intersectAABBRay(kSlabBox, {{4, 1, 1}, {1, 0, 0}}, &t));
    EXPECT_EQ(t, 42);
    EXPECT_TRUE(isHitAABBRay(kSlabBox, {{4, 1, 1}, {-1, 0, 0}}));
    EXPECT_TRUE(intersectAABBLine(kSlabBox, {{4, 1, 1}, {1, 0, 0}}, &t));
}

TEST(ZrCollisionSlab, Segments) {
    float t = 0;
    // Wholly inside: negative entry.
    EXPECT_TRUE(intersectAABBSegment(kSlabBox, {{0.5f, 1, 1}, {1.5f, 1, 1}}, &t));
    EXPECT_FLOAT_EQ(t, -0.5f);
    // Ending just before the box: a miss.
    EXPECT_FALSE(isHitAABBSegment(kSlabBox, {{-3, 1, 1}, {-0.01f, 1, 1}}));
    EXPECT_TRUE(intersectAABBSegment(kSlabBox, {{-3, 1, 1}, {0, 1, 1}}, &t));
    EXPECT_FLOAT_EQ(t, 3);
    // Zero length at a corner: a hit with entry 0; outside: a miss with entry 0 all the same.
    t = -1;
    EXPECT_TRUE(intersectAABBSegment(kSlabBox, {{2, 2, 2}, {2, 2, 2}}, &t));
    EXPECT_EQ(t, 0);
    t = -1;
    EXPECT_FALSE(intersectAABBSegment(kSlabBox, {{3, 2, 2}, {3, 2, 2}}, &t));
    EXPECT_EQ(t, 0);
}

// Over seeded random shapes: on a hit the entry point (clamped to the
// shape's own range) lies in the box; on a miss no sampled point does.
TEST(ZrCollisionSlab, RandomShapesAgreeWithSampling) {
    ZrRandomShapes rnd(3);
    for (int i = 0; i < 1000; ++i) {
        const ZrAABB box = rnd.aabb();
        const ZrLineSegment seg = rnd.segment();
        const SegmentFrame f = getSegmentFrame(seg);
        float t = 0;
        if (intersectAABBSegment(box, seg, &t)) {
            const float s = t < 0 ? 0 : t > f.length ? f.length : t;
            EXPECT_TRUE(inside(box, seg.p0 + f.u * s, 1e-4f)) << i;
        } else {
            for (int k = 0; k <= 200; ++k) EXPECT_FALSE(inside(box, seg.p0 + (seg.p1 - seg.p0) * (k / 200.0f), -1e-4f)) << i;
        }
        const ZrRay ray = rnd.ray();
        if (intersectAABBRay(box, ray, &t)) {
            EXPECT_TRUE(inside(box, ray.from + ray.dir * (t < 0 ? 0 : t), 1e-4f)) << i;
        } else {
            for (int k = 0; k <= 400; ++k) EXPECT_FALSE(inside(box, ray.from + ray.dir * (k / 20.0f), -1e-4f)) << i;
        }
    }
}
