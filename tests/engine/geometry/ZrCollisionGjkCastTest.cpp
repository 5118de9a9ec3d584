#include "engine/geometry/ZrCollisionGjk.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

TEST(ZrCollisionGjkSupport, Rules) {
    const ZrAABB box{{-1, -2, -3}, {1, 2, 3}};
    EXPECT_EQ(getSupportPoint(box, {1, 0, -1}), ZrVector3(1, -2, -3));
    // A zero direction: (1, 1, 1); ties between p0 and p1 give p1, a tie with p2 keeps the earlier.
    const ZrTriangle tri{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_EQ(getSupportPoint(tri, ZrVector3()), ZrVector3(0, 1, 0));
    EXPECT_EQ(getSupportPoint(ZrTriangle{{3, 0, 0}, {0, 1, 0}, {0, 0, 3}}, ZrVector3()), ZrVector3(3, 0, 0));
    EXPECT_EQ(getSupportPoint(tri, {0, 0, 1}), ZrVector3(0, 0, 1));
    // A capsule across its axis: p1 plus the radius along the direction.
    const ZrCapsule cap{{0, 0, 0}, {0, 4, 0}, 0.5f};
    EXPECT_EQ(getSupportPoint(cap, {1, 0, 0}), ZrVector3(0.5f, 4, 0));
    EXPECT_EQ(getSupportPoint(cap, {0, -1, 0}), ZrVector3(0, -0.5f, 0));
    EXPECT_EQ(getSupportPoint(ZrSphere({1, 2, 3}, 2), {0, 1, 0}), ZrVector3(1, 4, 3));
    const RectXZ rect{0, 0, 0, 4, 4, 0, 4, 4, 7};
    EXPECT_EQ(getSupportPoint(rect, {1, 0, 0}), ZrVector3(4, 7, 0));
    EXPECT_EQ(getSupportPoint(rect, {0, 0, 1}), ZrVector3(0, 7, 4));
    // A quad along its own normal: c0.
    const Quad quad = makeQuad({0, 0, 0}, {0, 0, 2}, {2, 0, 0}, {0, 1, 0});
    EXPECT_EQ(getSupportPoint(quad, {0, 1, 0}), ZrVector3(0, 0, 0));
    EXPECT_EQ(getSupportPoint(quad, {1, 1, 1}), ZrVector3(2, 0, 2));
    // An oriented box with a singular frame: chosen in the identity frame, placed by coord.
    ZrMatrix44 flat;
    flat.setRow(0, ZrVector4(2, 0, 0, 0));
    flat.setRow(2, ZrVector4(0, 0, 0, 0));
    flat.setRow(3, ZrVector4(10, 0, 0, 1));
    EXPECT_EQ(getSupportPoint(makeOBB(flat, {1, 1, 1}), {1, -1, 0}), ZrVector3(12, -1, 0));
    ZrMatrix44 turned;
    turned.setRow(0, ZrVector4(0, 1, 0, 0));
    turned.setRow(1, ZrVector4(-1, 0, 0, 0));
    EXPECT_EQ(getSupportPoint(makeOBB(turned, {1, 2, 3}), {1, 0.5f, 1}), ZrVector3(2, 1, 3));
}

TEST(ZrCollisionGjkSupport, MinkowskiPoint) {
    const ZrCapsule cap{{0, 0, 0}, {0, 4, 0}, 0.5f};
    const ZrSphere sphere({5, 1, 0}, 1);
    ZrCollisionGjk::CapsuleSpherePair pair(&cap, &sphere);
    const ZrVector3 d = ZrVector3(1, 1, 0).normalized();
    ZrVector3 m;
    EXPECT_EQ(pair.getMinkowskiSupport(&m, d), &m);
    EXPECT_VEC_NEAR(m, ZrVector3(0, 4, 0) - sphere.pos() + d * (0.5f + 1 + 0.08f));
    EXPECT_VEC_NEAR(pair.mSupportB, sphere.pos() - d);
    EXPECT_EQ(m.w, 0);
}

namespace {
const ZrCapsule kUpright{{0, 3, 0}, {0, 5, 0}, 0.5f};
const RectXZ kGjkCastGround{-2, -2, -2, 2, 2, -2, 2, 2, 0};
}  // namespace

TEST(ZrCollisionGjkCast, CapsuleFallingOntoARectangle) {
    const ZrCollisionGjk gjk(1e-6f, 64, 0.001f, 0.001f);
    ZrCollisionGjk::CapsuleRectXZPair pair(&kUpright, &kGjkCastGround);
    Contact a = sentinelContact(), b = sentinelContact();
    const ZrVector3 move(0, -5, 0);
    ASSERT_TRUE(gjk.castCapsuleRectXZ(pair, -move, &a, &b));
    // The gap of 2.5 less the margin.
    EXPECT_NEAR(a.travel * 5, 2.5f - 0.08f, 1e-3f);
    EXPECT_VEC_NEAR(a.normal, ZrVector3(0, -1, 0), 1e-3f);
    EXPECT_VEC_NEAR(b.normal, -a.normal, 0);
    EXPECT_EQ(a.pos, ZrVector3());
    EXPECT_EQ(a.dist, 0);
    EXPECT_EQ(b.travel, a.travel);
    EXPECT_TRUE(a.hit && b.hit);
    // Ending exactly at the grown contact, and stopping short of it.
    const float reach = 2.5f - 0.08f;
    EXPECT_TRUE(gjk.castCapsuleRectXZ(pair, {0, reach + 1e-4f, 0}, &a));
    a = sentinelContact();
    EXPECT_FALSE(gjk.castCapsuleRectXZ(pair, {0, reach - 0.01f, 0}, &a));
    // Moving away: false and untouched.
    EXPECT_FALSE(gjk.castCapsuleRectXZ(pair, {0, -3, 0}, &a, &b));
    EXPECT_TRUE(sameContact(a, sentinelContact()));
    // No records: the cast still answers.
    EXPECT_TRUE(gjk.castCapsuleRectXZ(pair, -move));
}

TEST(ZrCollisionGjkCast, StartsWithinTheMargin) {
    const ZrCollisionGjk gjk(1e-6f, 64, 0.001f, 0.001f);
    const ZrCapsule resting{{0, 0.55f, 0}, {0, 2, 0}, 0.5f};
    ZrCollisionGjk::CapsuleRectXZPair pair(&resting, &kGjkCastGround);
    Contact a = sentinelContact(), b = sentinelContact();
    ASSERT_TRUE(gjk.castCapsuleRectXZ(pair, {3, 0, 0}, &a, &b));
    EXPECT_EQ(a.travel, 0);
    EXPECT_EQ(a.normal, ZrVector3());
    EXPECT_EQ(b.normal, ZrVector3());
    // An iteration limit of 0 runs no iteration and reports no hit, near or far.
    const ZrCollisionGjk none(1e-6f, 0, 0.001f, 0.001f);
    EXPECT_FALSE(none.castCapsuleRectXZ(pair, {3, 0, 0}, &a));
    ZrCollisionGjk::CapsuleRectXZPair far(&kUpright, &kGjkCastGround);
    EXPECT_FALSE(none.castCapsuleRectXZ(far, {0, 5, 0}, &a));
    // A limit reached before convergence is no hit.
    const ZrCollisionGjk one(1e-9f, 1, 0.001f, 0.001f);
    const ZrSphere ball({0.3f, -4, 0.2f}, 1);
    ZrCollisionGjk::CapsuleSpherePair slanted(&kUpright, &ball);
    EXPECT_FALSE(one.castCapsuleSphere(slanted, {0.1f, 8, 0.1f}, &a));
}

TEST(ZrCollisionGjkCast, ShortMovesKeepTheirDirection) {
    // |r|^2 = 0.04 is below eps = 0.05, yet the move still runs down toward
    // the ground: it reaches within sqrt(eps) of the grown rectangle.
    const ZrCollisionGjk gjk(0.05f, 64, 0.001f, 0.001f);
    const ZrCapsule low{{0, 0.88f, 0}, {0, 2, 0}, 0.5f};
    ZrCollisionGjk::CapsuleRectXZPair pair(&low, &kGjkCastGround);
    Contact a;
    ASSERT_TRUE(gjk.castCapsuleRectXZ(pair, {0, 0.2f, 0}, &a));
    EXPECT_GT(a.travel, 0);
    EXPECT_LE(a.travel, 1);
    EXPECT_LT(a.normal.y, -0.99f);
    // A zero cast vector: shapes apart stay apart.
    EXPECT_FALSE(gjk.castCapsuleRectXZ(pair, ZrVector3(), &a));
}

TEST(ZrCollisionGjkCast, RandomCastsStopAtTheMargin) {
    const ZrCollisionGjk gjk(1e-8f, 64, 0.001f, 0.001f);
    ZrRandomShapes rnd(30);
    int hits = 0;
    for (int i = 0; i < 1500; ++i) {
        const ZrCapsule cap = rnd.capsule();
        const ZrSphere sphere(rnd.point(), rnd.uniform(0.1f, 1.5f));
        const ZrVector3 move = rnd.point(8);
        const float start = std::sqrt(getDistanceSqSegmentPoint(cap.axis(), sphere.pos())) - cap.r - sphere.r;
        if (start < 0.1f) continue;
        ZrCollisionGjk::CapsuleSpherePair pair(&cap, &sphere);
        Contact a;
        if (!gjk.castCapsuleSphere(pair, -move, &a)) continue;
        ++hits;
        ASSERT_GE(a.travel, 0) << i;
        ASSERT_LE(a.travel, 1) << i;
        const ZrVector3 shift = move * a.travel;
        const ZrLineSegment moved{cap.p0 + shift, cap.p1 + shift};
        const float gap = std::sqrt(getDistanceSqSegmentPoint(moved, sphere.pos())) - cap.r - sphere.r;
        // Within the loop's tolerances (the simplex refuses points nearer than 0.001).
        EXPECT_NEAR(gap, GJK_MARGIN, 5e-3f) << i;
        EXPECT_NEAR(a.normal.length(), 1, 1e-4f) << i;
    }
    EXPECT_GT(hits, 50);
}

TEST(ZrCollisionGjkCast, OtherPairsReachTheirShapes) {
    const ZrCollisionGjk gjk(1e-8f, 64, 0.001f, 0.001f);
    const ZrVector3 down(0, -10, 0);
    Contact a;
    const ZrAABB box{{-1, -1, -1}, {1, 1, 1}};
    ZrCollisionGjk::CapsuleAABBPair toBox(&kUpright, &box);
    ASSERT_TRUE(gjk.castCapsuleAABB(toBox, -down, &a));
    EXPECT_NEAR(a.travel * 10, 1.5f - 0.08f, 1e-3f);
    const ZrTriangle tri{{-2, 0, -2}, {0, 0, 2}, {2, 0, -2}};
    ZrCollisionGjk::CapsuleTrianglePair toTri(&kUpright, &tri);
    ASSERT_TRUE(gjk.castCapsuleTriangle(toTri, -down, &a));
    EXPECT_NEAR(a.travel * 10, 2.5f - 0.08f, 1e-3f);
    const Quad quad = makeQuad({-2, 0, -2}, {-2, 0, 2}, {2, 0, -2}, {0, 1, 0});
    ZrCollisionGjk::CapsuleQuadPair toQuad(&kUpright, &quad);
    ASSERT_TRUE(gjk.castCapsuleQuad(toQuad, -down, &a));
    EXPECT_NEAR(a.travel * 10, 2.5f - 0.08f, 1e-3f);
    const ZrCapsule lying{{-2, 0, 0}, {2, 0, 0}, 0.5f};
    ZrCollisionGjk::CapsuleCapsulePair toCap(&kUpright, &lying);
    ASSERT_TRUE(gjk.castCapsuleCapsule(toCap, -down, &a));
    EXPECT_NEAR(a.travel * 10, 2 - 0.08f, 5e-3f);
    ZrCollisionGjk::CapsuleOBBPair toOBB(&kUpright, nullptr);
    const ZrOBB obb = makeOBB(box);
    toOBB.mpB = &obb;
    ASSERT_TRUE(gjk.castCapsuleOBB(toOBB, -down, &a));
    EXPECT_NEAR(a.travel * 10, 1.5f - 0.08f, 1e-3f);
    // The box-triangle cast leaves its final simplex with the caller.
    const ZrAABB cube{{-0.5f, 3, -0.5f}, {0.5f, 4, 0.5f}};
    ZrCollisionGjk::AABBTrianglePair boxTri(&cube, &tri);
    ZrCollisionGjk::Simplex simplex;
    ASSERT_TRUE(gjk.castAABBTriangle(boxTri, -down, simplex, &a));
    EXPECT_NEAR(a.travel * 10, 3 - 0.08f, 1e-3f);
    EXPECT_GT(simplex.mCount, 0);
}
