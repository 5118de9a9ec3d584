#include "engine/geometry/convex/ZrCollisionPushOut.h"

#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <cmath>

using namespace ZrCollision;

namespace {

/// The records of a push-out: both hit, the same negative distance, opposite
/// horizontal unit normals, and the moved shape's point `depth` behind the
/// fixed shape's along the normal.
::testing::AssertionResult isPushOut(const Contact& fixed, const Contact& moved, float depth, const ZrVector3& normal,
                                     float tol = 1e-4f) {
    if (!fixed.hit || !moved.hit) return ::testing::AssertionFailure() << "hit not set";
    if (std::fabs(fixed.dist + depth) > tol || std::fabs(moved.dist + depth) > tol)
        return ::testing::AssertionFailure() << "dist " << fixed.dist << " / " << moved.dist << ", want " << -depth;
    if (!vecNear(fixed.normal, normal, tol) || !vecNear(moved.normal, -normal, tol))
        return ::testing::AssertionFailure() << "normals " << vecNear(fixed.normal, normal, tol).message();
    if (fixed.travel != 0 || moved.travel != 0) return ::testing::AssertionFailure() << "travel written";
    if (!vecNear(moved.pos, fixed.pos - normal * depth, tol))
        return ::testing::AssertionFailure() << "points " << vecNear(moved.pos, fixed.pos - normal * depth, tol).message();
    return ::testing::AssertionSuccess();
}

/// The same result and the same two records as another query.
::testing::AssertionResult samePair(bool got, bool want, const Contact& a, const Contact& b, const Contact& wantA,
                                    const Contact& wantB) {
    if (got != want) return ::testing::AssertionFailure() << "result " << got << " vs " << want;
    if (!sameContact(a, wantA)) return ::testing::AssertionFailure() << "first " << sameContact(a, wantA).message();
    if (!sameContact(b, wantB)) return ::testing::AssertionFailure() << "second " << sameContact(b, wantB).message();
    return ::testing::AssertionSuccess();
}

const ZrAABB kPushOutBox{{-1, -1, -1}, {1, 1, 1}};

}  // namespace

TEST(ZrCollisionPushOut, SphereStraightAboveAnotherIsPushedSideways) {
    Contact a = sentinelContact(), b = sentinelContact();
    ASSERT_TRUE(getContactSphereSphere(ZrSphere({0, 0, 0}, 1), ZrSphere({0, 1.5f, 0}, 1), &a, &b));
    // B slides along +x until the centres are 2 apart: sqrt(4 - 2.25).
    const float depth = std::sqrt(4 - 2.25f);
    EXPECT_NEAR(depth, 1.3229f, 1e-4f);
    EXPECT_TRUE(isPushOut(a, b, depth, {1, 0, 0}));
    // A's point is where the spheres touch once B has moved; B's lies on B.
    EXPECT_NEAR((a.pos - ZrVector3(0, 0, 0)).length(), 1, 1e-4f);
    EXPECT_NEAR((b.pos - ZrVector3(0, 1.5f, 0)).length(), 1, 1e-4f);
    EXPECT_EQ(a.pos.w, 0);
    EXPECT_EQ(b.normal.w, 0);
}

TEST(ZrCollisionPushOut, SpheresSideBySideAndApart) {
    // Overlapping side by side: pushed along their own horizontal normal by the overlap.
    Contact a, b;
    ASSERT_TRUE(getContactSphereSphere(ZrSphere({0, 0, 0}, 1), ZrSphere({0, 0, 1.5f}, 1), &a, &b));
    EXPECT_TRUE(isPushOut(a, b, 0.5f, {0, 0, 1}));
    // Apart: the plain contact test's records and result.
    const ZrSphere s0({0, 0, 0}, 1), s1({0, 3, 0}, 1);
    Contact pa, pb;
    const bool plain = hitSphereSphere(s0, s1, &pa, &pb);
    EXPECT_FALSE(plain);
    EXPECT_TRUE(samePair(getContactSphereSphere(s0, s1, &a, &b), plain, a, b, pa, pb));
    // Null records are allowed.
    EXPECT_TRUE(getContactSphereSphere(ZrSphere({0, 0, 0}, 1), ZrSphere({0, 1, 0}, 1)));
}

TEST(ZrCollisionPushOut, CapsuleAndSphere) {
    // A sphere sitting on a lying capsule: the normal is vertical, so the
    // sphere is pushed across the axis until it clears the capsule sideways.
    const ZrCapsule lying{{-1, 0, 0}, {1, 0, 0}, 0.5f};
    Contact a, b;
    ASSERT_TRUE(getContactCapsuleSphere(lying, ZrSphere({0, 1, 0}, 1), &a, &b));
    const float depth = std::sqrt(1.5f * 1.5f - 1);
    EXPECT_TRUE(isPushOut(a, b, depth, {0, 0, -1}, 2e-4f));
    // Against a standing capsule the normal is already horizontal: the plain records.
    const ZrCapsule standing{{0, 0, 0}, {0, 2, 0}, 0.5f};
    const ZrSphere side({1.2f, 1, 0}, 1);
    Contact pa, pb;
    ASSERT_TRUE(hitCapsuleSphere(standing, side, &pa, &pb));
    ASSERT_EQ(pa.normal.y, 0);
    EXPECT_TRUE(samePair(getContactCapsuleSphere(standing, side, &a, &b), true, a, b, pa, pb));
}

TEST(ZrCollisionPushOut, SphereOnTheAxisOfALyingCapsuleIsStillPushedOut) {
    // The centre a hair above the axis: the capsule's normal is vertical and
    // nothing horizontal lies across both the axis and the way to the centre.
    // A zero push direction would leave the shapes inside each other; +x
    // slides the sphere off the capsule's end until the two touch.
    const ZrCapsule lying{{-1, 0, 0}, {1, 0, 0}, 0.5f};
    const ZrSphere onAxis({0, 1e-4f, 0}, 0.5f);
    Contact a, b;
    ASSERT_TRUE(hitCapsuleSphere(lying, onAxis, &a, &b));
    ASSERT_NE(a.normal.y, 0);
    ASSERT_TRUE(getContactCapsuleSphere(lying, onAxis, &a, &b));
    EXPECT_TRUE(isPushOut(a, b, 2, {1, 0, 0}, 2e-3f));
}

TEST(ZrCollisionPushOut, ZeroLengthCapsulesAreSpheres) {
    const ZrCapsule point{{0, 0, 0}, {0, 0, 0}, 1};
    const ZrSphere above({0, 1.5f, 0}, 1);
    Contact a, b, sa, sb;
    const bool viaSphere = getContactSphereSphere(ZrSphere({0, 0, 0}, 1), above, &sa, &sb);
    EXPECT_TRUE(samePair(getContactCapsuleSphere(point, above, &a, &b), viaSphere, a, b, sa, sb));
    // Capsule against capsule, either one or both degenerate.
    const ZrCapsule abovePoint{{0, 1.5f, 0}, {0, 1.5f, 0}, 1};
    EXPECT_TRUE(samePair(getContactCapsuleCapsule(point, abovePoint, &a, &b), viaSphere, a, b, sa, sb));
    const ZrCapsule standing{{0, 1.5f, 0}, {0, 3, 0}, 1};
    Contact ca, cb;
    const bool viaCapsule = getContactCapsuleSphere(standing, ZrSphere({0, 0, 0}, 1), &cb, &ca);
    EXPECT_TRUE(samePair(getContactCapsuleCapsule(point, standing, &a, &b), viaCapsule, a, b, ca, cb));
    // Against boxes the degenerate capsule is the box-sphere contact.
    const ZrSphere inBox({0.8f, 0, 0}, 0.5f);
    const ZrCapsule inBoxPoint{inBox.pos(), inBox.pos(), 0.5f};
    bool viaBox = getContactAABBSphere(kPushOutBox, inBox, &cb, &ca);
    EXPECT_TRUE(samePair(getContactCapsuleAABB(inBoxPoint, kPushOutBox, &a, &b), viaBox, a, b, ca, cb));
    const ZrOBB obb = makeOBB(kPushOutBox);
    viaBox = getContactOBBSphere(obb, inBox, &cb, &ca);
    EXPECT_TRUE(samePair(getContactCapsuleOBB(inBoxPoint, obb, &a, &b), viaBox, a, b, ca, cb));
}

TEST(ZrCollisionPushOut, CapsuleStandingOnCapsule) {
    // End to end, overlapping by 0.5: B slides sideways until the end spheres
    // touch, sqrt(1 - 0.25) from the common axis.
    const ZrCapsule a{{0, 0, 0}, {0, 2, 0}, 0.5f};
    const ZrCapsule b{{0, 2.5f, 0}, {0, 4, 0}, 0.5f};
    Contact ca, cb;
    ASSERT_TRUE(getContactCapsuleCapsule(a, b, &ca, &cb));
    EXPECT_TRUE(isPushOut(ca, cb, std::sqrt(0.75f), {1, 0, 0}, 2e-3f));
}

TEST(ZrCollisionPushOut, CapsuleStandingInBoxes) {
    // A standing capsule sunk into the top of the box is pushed along x until
    // its lower end sphere (centre 0.5 below the top) clears the side face.
    const ZrCapsule a{{0, 0.5f, 0}, {0, 2, 0}, 0.5f};
    Contact ca, cb;
    ASSERT_TRUE(getContactCapsuleAABB(a, kPushOutBox, &ca, &cb));
    EXPECT_TRUE(isPushOut(cb, ca, 1.5f, {1, 0, 0}, 2e-3f));
    Contact oa, ob;
    ASSERT_TRUE(getContactCapsuleOBB(a, makeOBB(kPushOutBox), &oa, &ob));
    EXPECT_TRUE(isPushOut(ob, oa, 1.5f, {1, 0, 0}, 2e-3f));
    // Apart: the plain records.
    const ZrCapsule far{{5, 0, 0}, {5, 2, 0}, 0.5f};
    Contact pa, pb;
    const bool plain = hitAABBCapsule(kPushOutBox, far, &pb, &pa);
    EXPECT_TRUE(samePair(getContactCapsuleAABB(far, kPushOutBox, &ca, &cb), plain, ca, cb, pa, pb));
}

TEST(ZrCollisionPushOut, SphereInBoxLeavesSideways) {
    // Centre inside, nearer the top (0.1) than the +x face (0.2): out through +x.
    Contact a, b;
    ASSERT_TRUE(getContactAABBSphere(kPushOutBox, ZrSphere({0.8f, 0.9f, 0}, 0.5f), &a, &b));
    EXPECT_TRUE(isPushOut(a, b, 0.7f, {1, 0, 0}));
    EXPECT_VEC_NEAR(b.pos, ZrVector3(0.3f, 0.9f, 0));
    EXPECT_VEC_NEAR(a.pos, ZrVector3(1.0f, 0.9f, 0));
    // Centre outside beside the -z face: pushed back out by the overlap.
    ASSERT_TRUE(getContactAABBSphere(kPushOutBox, ZrSphere({0, 0, -1.3f}, 0.5f), &a, &b));
    EXPECT_TRUE(isPushOut(a, b, 0.2f, {0, 0, -1}));
    EXPECT_VEC_NEAR(a.pos, ZrVector3(0, 0, -1));
    // Equally near the x and z faces: z wins.
    ASSERT_TRUE(getContactAABBSphere(kPushOutBox, ZrSphere({0.5f, 0, 0.5f}, 0.25f), &a, &b));
    EXPECT_TRUE(isPushOut(a, b, 0.75f, {0, 0, 1}));
    // Apart: the plain sphere-box records, the box's first.
    const ZrSphere far({4, 0, 0}, 1);
    Contact pa, pb;
    const bool plain = hitSphereAABB(far, kPushOutBox, &pb, &pa);
    EXPECT_TRUE(samePair(getContactAABBSphere(kPushOutBox, far, &a, &b), plain, a, b, pa, pb));
}

TEST(ZrCollisionPushOut, SphereInOrientedBox) {
    // A box turned by 45 degrees about y; the sphere's centre inside, near the
    // face whose outward normal is (1, 0, -1) / sqrt(2).
    const float c = std::sqrt(0.5f);
    ZrMatrix44 turned;
    turned.setRow(0, ZrVector4(c, 0, -c, 0));
    turned.setRow(1, ZrVector4(0, 1, 0, 0));
    turned.setRow(2, ZrVector4(c, 0, c, 0));
    const ZrOBB box = makeOBB(turned, {1, 1, 1});
    const ZrVector3 face(c, 0, -c);
    Contact a, b;
    ASSERT_TRUE(getContactOBBSphere(box, ZrSphere(face * 0.8f, 0.5f), &a, &b));
    EXPECT_TRUE(isPushOut(a, b, 0.7f, face, 2e-4f));
    EXPECT_VEC_NEAR(a.pos, face, 2e-4f);
    // Centre just outside the same face: pushed back the way it came, by the
    // overlap, never through the box to the far side.
    ASSERT_TRUE(getContactOBBSphere(box, ZrSphere(face * 1.3f, 0.5f), &a, &b));
    EXPECT_TRUE(isPushOut(a, b, 0.2f, face, 2e-4f));
    EXPECT_VEC_NEAR(a.pos, face, 2e-4f);
    // Centre above the box: the horizontal plane through it misses the box,
    // so the plain test answers.
    const ZrSphere above({0, 1.3f, 0}, 0.5f);
    Contact pa, pb;
    const bool plain = hitOBBSphere(box, above, &pa, &pb);
    EXPECT_TRUE(plain);
    EXPECT_TRUE(samePair(getContactOBBSphere(box, above, &a, &b), plain, a, b, pa, pb));
}

TEST(ZrCollisionPushOut, PointSideContact) {
    Contact c = sentinelContact();
    // Outside: the outside contact of the point.
    getContactAABBPointSide(kPushOutBox, {3, 0, 0}, &c);
    EXPECT_VEC_NEAR(c.pos, ZrVector3(1, 0, 0));
    EXPECT_VEC_NEAR(c.normal, ZrVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(c.dist, 2);
    EXPECT_FALSE(c.hit);
    // Inside: the nearer of the x and z faces, never y, with minus the depth.
    getContactAABBPointSide(kPushOutBox, {-0.7f, 0.95f, 0.1f}, &c);
    EXPECT_VEC_NEAR(c.pos, ZrVector3(-1, 0.95f, 0.1f));
    EXPECT_VEC_NEAR(c.normal, ZrVector3(-1, 0, 0));
    EXPECT_NEAR(c.dist, -0.3f, 1e-6f);
    EXPECT_TRUE(c.hit);
    getContactAABBPointSide(kPushOutBox, {0, 0, 0}, &c);  // a tie: z
    EXPECT_VEC_NEAR(c.normal, ZrVector3(0, 0, 1));
    getContactAABBPointSide(kPushOutBox, {0, 0, 0}, nullptr);
}

TEST(ZrCollisionPushOut, CapsulePushDirection) {
    struct Case {
        ZrVector3 p0, p1, q, want;
    };
    const Case cases[] = {
        // Off the axis: across the axis, away from the point.
        {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        // On the axis of a standing capsule: the part of x across the axis.
        {{0, 0, 0}, {0, 2, 0}, {0, 5, 0}, {1, 0, 0}},
        // On the axis line of a lying capsule: nothing horizontal is across
        // both the axis and y, so +x is taken.
        {{-1, 0, 0}, {1, 0, 0}, {3, 0, 0}, {1, 0, 0}},
        // The same for a short one, whose axis is no unit vector.
        {{0, 0, 0}, {0.5f, 0, 0}, {0.25f, 0, 0}, {1, 0, 0}},
        // A tilted axis with the point on it: still horizontal and across the axis.
        {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {1, 0, 0}},
        // A short level axis a little off x, the point on it: the axis itself
        // (not its unit vector) is below the x threshold, so the part of x
        // across it gives a direction across the axis rather than along it.
        {{0, 0, 0}, {0.4996f, 0, 0.019995f}, {0.2498f, 0, 0.0099975f}, ZrVector3(0.019995f, 0, -0.4996f).normalized()},
    };
    for (const Case& k : cases) {
        const ZrCapsule cap{k.p0, k.p1, 0.5f};
        const ZrVector3 h = getCapsulePushDirection(cap, k.p1 - k.p0, k.q);
        EXPECT_VEC_NEAR(h, k.want);
        EXPECT_EQ(h.y, 0);
    }
}
