#include "engine/geometry/ZrCollisionSweep.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

namespace {
/// A frame turned 90 degrees about Y (x -> -z, z -> x) and centred on `centre`.
ZrOBB makeTurnedOBB(const ZrVector3& centre, const ZrVector3& extent) {
    ZrMatrix44 m;
    m.setRow(0, ZrVector4(0, 0, -1, 0));
    m.setRow(1, ZrVector4(0, 1, 0, 0));
    m.setRow(2, ZrVector4(1, 0, 0, 0));
    m.setRow(3, ZrVector4(centre, 1));
    return makeOBB(m, extent);
}
}  // namespace

TEST(ZrCollisionCastOBB, TranslatedFrameMatchesTheBoxCasts) {
    ZrRandomShapes rnd(22);
    for (int i = 0; i < 300; ++i) {
        const ZrAABB box = rnd.aabb();
        const ZrOBB obb = makeOBB(box);
        const ZrRay ray = rnd.ray();
        float t0 = -1, t1 = -1;
        Contact a0, b0, a1, b1;
        const bool h0 = castRayAABB(ray, box, &t0, &a0, &b0);
        EXPECT_EQ(castRayOBB(ray, obb, &t1, &a1, &b1), h0);
        if (h0) {
            EXPECT_NEAR(t0, t1, 1e-4f);
            EXPECT_VEC_NEAR(a0.pos, a1.pos, 1e-4f);
            EXPECT_VEC_NEAR(a0.normal, a1.normal, 1e-6f);
            EXPECT_VEC_NEAR(b0.normal, b1.normal, 1e-6f);
        }
        const ZrLineSegment s = rnd.segment();
        const bool hs = castSegmentAABB(s, box, &t0, &a0, &b0);
        EXPECT_EQ(castSegmentOBB(s, obb, &t1, &a1, &b1), hs);
        if (hs) {
            EXPECT_NEAR(t0, t1, 1e-4f);
            EXPECT_VEC_NEAR(a0.pos, a1.pos, 1e-4f);
        }
        const ZrLine l = rnd.line();
        EXPECT_EQ(castLineOBB(l, obb, nullptr, &a1), castLineAABB(l, box, nullptr, &a0));
        const ZrRayY ry(rnd.point(), rnd.pick(2) ? 1.0f : -1.0f);
        EXPECT_EQ(castRayYOBB(ry, obb, &t1), castRayYAABB(ry, box, &t0));
    }
}

TEST(ZrCollisionCastOBB, TurnedFrameGivesWorldNormals) {
    // Extent (1, 2, 3) along the turned axes: the world box spans z in [-1, 1], x in [-3, 3].
    const ZrOBB obb = makeTurnedOBB({0, 0, 0}, {1, 2, 3});
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    ASSERT_TRUE(castRayOBB({{-10, 0, 0}, {1, 0, 0}}, obb, &t, &a, &b));
    EXPECT_NEAR(t, 7, 1e-5f);
    EXPECT_VEC_NEAR(a.pos, ZrVector3(-3, 0, 0));
    EXPECT_VEC_NEAR(a.normal, ZrVector3(1, 0, 0));
    EXPECT_VEC_NEAR(b.normal, ZrVector3(-1, 0, 0));
    EXPECT_EQ(a.pos.w, 0);
    EXPECT_EQ(b.normal.w, 0);
    ASSERT_TRUE(castRayYOBB(ZrRayY({2.5f, 10, 0.5f}, -1), obb, &t, &a, &b));
    EXPECT_NEAR(t, 8, 1e-5f);
    EXPECT_VEC_NEAR(b.normal, ZrVector3(0, 1, 0));
    EXPECT_FALSE(castRayYOBB(ZrRayY({0, 10, 1.5f}, -1), obb, &t));
    // The line record keeps the signed distance; t is never written.
    t = -1;
    ASSERT_TRUE(castLineOBB({{0, 0, 5}, {0, 0, 1}}, obb, &t, &a, &b));
    EXPECT_EQ(t, -1);
    EXPECT_NEAR(a.travel, -6, 1e-5f);
    EXPECT_VEC_NEAR(b.normal, ZrVector3(0, 0, -1));
    // A frame scaled by 2 along x: the ray keeps its world parameter (the
    // turned direction is not renormalised), a segment and a line measure in the frame.
    ZrMatrix44 scaled;
    scaled.setRow(0, ZrVector4(2, 0, 0, 0));
    const ZrOBB wide = makeOBB(scaled, {1, 1, 1});
    ASSERT_TRUE(castRayOBB({{-10, 0, 0}, {1, 0, 0}}, wide, &t, &a));
    EXPECT_NEAR(t, 8, 1e-5f);
    EXPECT_VEC_NEAR(a.pos, ZrVector3(-2, 0, 0));
    EXPECT_VEC_NEAR(a.normal, ZrVector3(1, 0, 0));
    ASSERT_TRUE(castSegmentOBB({{-10, 0, 0}, {0, 0, 0}}, wide, &t, &a));
    EXPECT_NEAR(t, 4, 1e-5f);
    EXPECT_NEAR(a.travel, 4, 1e-5f);
    ASSERT_TRUE(castLineOBB({{-10, 0, 0}, {1, 0, 0}}, wide, nullptr, &a));
    EXPECT_NEAR(a.travel, 4, 1e-5f);
}

TEST(ZrCollisionCastOBB, SingularFrameIsTheIdentity) {
    ZrMatrix44 flat;
    flat.setRow(2, ZrVector4(0, 0, 0, 0));
    flat.setRow(3, ZrVector4(50, 50, 50, 1));
    const ZrOBB obb = makeOBB(flat, {1, 1, 1});
    float t = -1;
    Contact a;
    EXPECT_TRUE(castRayOBB({{-5, 0, 0}, {1, 0, 0}}, obb, &t, &a));
    EXPECT_FLOAT_EQ(t, 4);
    EXPECT_FALSE(castRayOBB({{45, 50, 50}, {1, 0, 0}}, obb, &t));
}

TEST(ZrCollisionCastOBB, ShortSegmentIsAPoint) {
    const ZrOBB obb = makeTurnedOBB({10, 0, 0}, {1, 1, 1});
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    // Squared length 0.0009: a point test at p0, just inside the face x = 9.
    const ZrLineSegment s{{9.2f, 0, 0}, {9.2f, 0.03f, 0}};
    ASSERT_TRUE(castSegmentOBB(s, obb, &t, &a, &b));
    EXPECT_EQ(t, 0);
    EXPECT_VEC_NEAR(a.pos, s.p0);
    EXPECT_EQ(a.travel, 0);
    EXPECT_TRUE(a.hit);
    EXPECT_NEAR(b.dist, -0.2f, 1e-5f);
    EXPECT_EQ(a.dist, b.dist);
    EXPECT_VEC_NEAR(b.pos, ZrVector3(9, 0, 0), 1e-5f);
    EXPECT_VEC_NEAR(b.normal, ZrVector3(-1, 0, 0), 1e-6f);
    EXPECT_VEC_NEAR(a.normal, ZrVector3(1, 0, 0), 1e-6f);
    // The same short segment outside misses and writes nothing.
    a = sentinelContact();
    t = -1;
    EXPECT_FALSE(castSegmentOBB({{8.5f, 0, 0}, {8.5f, 0.03f, 0}}, obb, &t, &a));
    EXPECT_EQ(t, -1);
    EXPECT_TRUE(sameContact(a, sentinelContact()));
    // Slightly longer (squared length 0.0016): a real cast that lies wholly inside.
    EXPECT_TRUE(castSegmentOBB({{9.2f, 0, 0}, {9.2f, 0.04f, 0}}, obb, &t, &a));
    EXPECT_NEAR(t, 0.04f, 1e-6f);
}
