// The convex shape classes: their own operations and the wiring of their
// pair overloads to the free tests.

#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomCylinder.h"
#include "engine/geometry/object/ZrGeomLineSegment.h"
#include "engine/geometry/object/ZrGeomOBB.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/geometry/object/ZrGeomTriangle.h"
#include "tests/engine/geometry/ZrGeomObjectTestUtil.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using ZrCollision::Contact;

TEST(ZrGeomShape, OverlapAnswersAgreeBothWays) {
    // Every pair of classes, far apart and one inside the other: each side's
    // overload must give the same answer, whichever argument order its free
    // test takes. A cylinder is never dispatched as the other shape (that
    // answers false), so its value is handed to the overload directly.
    const auto answer = [](const ZrGeomConvex& x, const ZrGeomConvex& y) {
        if (y.mType == ZrGeometry::KIND_CYLINDER) {
            EXPECT_FALSE(x.isHitGeometry(y));
            return x.isHit(static_cast<const ZrGeomCylinder&>(y).mCylinder);
        }
        return x.isHitGeometry(y);
    };
    const auto here = makeShapesAt({0, 0, 0}, 1);
    const auto near = makeShapesAt({0.1f, 0.1f, 0}, 0.8f, true);
    const auto far = makeShapesAt({10, 3, -4}, 1);
    for (const auto& a : here) {
        for (size_t i = 0; i < near.size(); ++i) {
            const char* na = a->getDTI()->getName();
            const char* nb = near[i]->getDTI()->getName();
            EXPECT_TRUE(answer(*a, *near[i])) << na << " " << nb;
            EXPECT_TRUE(answer(*near[i], *a)) << nb << " " << na;
            EXPECT_FALSE(answer(*a, *far[i])) << na << " " << nb;
            EXPECT_FALSE(answer(*far[i], *a)) << nb << " " << na;
        }
    }
}

TEST(ZrGeomShape, ContactsAreSeenFromTheCalledShape) {
    // Solid pairs that touch side by side along x: the record of the called
    // shape lies near its own side and its normal points toward the other.
    std::vector<std::unique_ptr<ZrGeomConvex>> left, right;
    left.push_back(std::make_unique<ZrGeomSphere>(makeGeomSphere({0, 0, 0}, 1)));
    left.push_back(std::make_unique<ZrGeomCapsule>(makeGeomCapsule({0, -1, 0}, {0, 1, 0}, 1)));
    left.push_back(std::make_unique<ZrGeomAABB>(ZrAABB{{-1, -1, -1}, {1, 1, 1}}));
    left.push_back(std::make_unique<ZrGeomOBB>(makeGeomOBB({0, 0, 0}, {1, 1, 1})));
    right.resize(left.size());
    right[0] = std::make_unique<ZrGeomSphere>(makeGeomSphere({1.8f, 0, 0}, 1));
    right[1] = std::make_unique<ZrGeomCapsule>(makeGeomCapsule({1.8f, -1, 0}, {1.8f, 1, 0}, 1));
    right[2] = std::make_unique<ZrGeomAABB>(ZrAABB{{0.8f, -0.5f, -0.5f}, {2.8f, 0.5f, 0.5f}});
    right[3] = std::make_unique<ZrGeomOBB>(makeGeomOBB({1.8f, 0, 0}, {1, 0.5f, 0.5f}));
    for (const auto& a : left) {
        for (const auto& b : right) {
            const char* na = a->getDTI()->getName();
            const char* nb = b->getDTI()->getName();
            Contact c;
            ASSERT_TRUE(a->hitGeometry(*b, &c)) << na << " " << nb;
            EXPECT_GT(c.normal.x, 0.9f) << na << " " << nb;
            EXPECT_LT(c.pos.x, 1.05f) << na << " " << nb;
            EXPECT_GT(c.pos.x, 0.5f) << na << " " << nb;
            EXPECT_LT(c.dist, 0) << na << " " << nb;
        }
    }
}

TEST(ZrGeomShape, SphereAgainstHorizontalAndGeneralPlanes) {
    const ZrGeomSphere sphere = makeGeomSphere({0, 0, 0}, 1);
    Contact c = sentinelContact();
    EXPECT_TRUE(sphere.isHit(ZrPlaneXZ{0}));
    EXPECT_TRUE(sphere.hit(ZrPlaneXZ{0}, &c));
    EXPECT_TRUE(c.hit);
    const ZrGeomSphere above = makeGeomSphere({0, 1.5f, 0}, 1);
    EXPECT_FALSE(above.isHit(ZrPlaneXZ{0}));
    c = sentinelContact();
    EXPECT_FALSE(above.hit(ZrPlaneXZ{0}, &c));
    EXPECT_NE(c.dist, -777); // the free test fills the record on a miss too
    // Exactly touching: the overlap test counts it, the contact test does not.
    const ZrGeomSphere resting = makeGeomSphere({0, 1, 0}, 1);
    EXPECT_TRUE(resting.isHit(ZrPlaneXZ{0}));
    EXPECT_FALSE(resting.hit(ZrPlaneXZ{0}, nullptr));
    const ZrPlane ground({0, 1, 0}, 0);
    EXPECT_TRUE(resting.isHit(ground));
    EXPECT_FALSE(resting.hit(ground, nullptr));
}

TEST(ZrGeomShape, DegenerateShapes) {
    struct Case {
        float r;
        bool invalid;
    };
    for (const Case& c : {Case{0, true}, Case{1e-8f, true}, Case{1e-6f, false}})
        EXPECT_EQ(makeGeomSphere({}, c.r).isInvalid(), c.invalid) << c.r;
    EXPECT_TRUE(makeGeomSegment({1, 1, 1}, {1, 1, 1}).isInvalid());
    EXPECT_FALSE(makeGeomSegment({1, 1, 1}, {1, 1, 2}).isInvalid());
    EXPECT_FALSE(makeGeomTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}).isInvalid());
    EXPECT_TRUE(makeGeomTriangle({0, 0, 0}, {0, 0, 0}, {0, 1, 0}).isInvalid()); // a short edge
    EXPECT_TRUE(makeGeomTriangle({0, 0, 0}, {1, 0, 0}, {2, 0.0000001f, 0}).isInvalid()); // in line
    EXPECT_TRUE(makeGeomTriangle({0, 0, 0}, {0.01f, 0, 0}, {0, 0.01f, 0}).isInvalid());  // no area
}

TEST(ZrGeomShape, BoxesAndPointsIncludeTheirBounds) {
    const ZrGeomAABB box(ZrAABB{{0, 0, 0}, {1, 1, 1}});
    EXPECT_TRUE(box.isHit(ZrAABB{{1, 0, 0}, {2, 1, 1}}));
    EXPECT_FALSE(box.isHit(ZrAABB{{1.001f, 0, 0}, {2, 1, 1}}));
    EXPECT_TRUE(box.isHit(ZrVector3(1, 1, 0)));
    EXPECT_FALSE(box.isHit(ZrVector3(1, 1, -0.001f)));
}

TEST(ZrGeomShape, SupportPoints) {
    ZrVector3 p;
    const ZrGeomCapsule capsule = makeGeomCapsule({0, 0, 0}, {0, 2, 0}, 0.5f);
    // Across the axis the ends tie, and the tie goes to p1.
    EXPECT_VEC_NEAR(*capsule.getSupport(&p, {1, 0, 0}), ZrVector3(0.5f, 2, 0));
    const ZrGeomTriangle triangle = makeGeomTriangle({0, 0, 0}, {1, 0, 0}, {0, 0, 2});
    EXPECT_VEC_NEAR(*triangle.getSupport(&p, {0, 0, 0}), ZrVector3(0, 0, 2));
    const ZrGeomOBB box = makeGeomOBB({1, 0, 0}, {1, 2, 3}, 1.5707963f);
    // Turned a quarter about y: local x runs along world -z.
    // Local y and z lie across d: their ties take -extent.
    EXPECT_VEC_NEAR(*box.getSupport(&p, {0, 0, -1}), ZrVector3(1 - 3, -2, -1), 1e-4f);
    ZrGeomCylinder cylinder;
    cylinder.mCylinder.p1 = ZrVector3(0, 2, 0);
    cylinder.mCylinder.r = 1;
    EXPECT_VEC_NEAR(*cylinder.getSupport(&p, {1, 1, 0}), ZrVector3(1, 2, 0));
    EXPECT_VEC_NEAR(*cylinder.getOrigin(&p), ZrVector3(0, 1, 0));
    const ZrGeomLineSegment segment = makeGeomSegment({0, 0, 0}, {1, 0, 0});
    EXPECT_VEC_NEAR(*segment.getSupport(&p, {-1, 0, 0}), ZrVector3(0, 0, 0));
    EXPECT_VEC_NEAR(*segment.getOrigin(&p), ZrVector3());
}

TEST(ZrGeomShape, SegmentIsAPathShape) {
    const ZrGeomLineSegment segment = makeGeomSegment({0, 0, 0}, {1, 0, 0});
    Contact c = sentinelContact();
    ASSERT_TRUE(segment.hit(ZrVector3(0.5f, 0, 0), &c));
    EXPECT_TRUE(sameContact(c, Contact({}, {}, 0, 0.5f, true)));
    c = sentinelContact();
    EXPECT_FALSE(segment.hit(ZrVector3(0.5f, 1, 0), &c));
    EXPECT_FALSE(c.hit);
    ASSERT_TRUE(segment.hit(ZrSphere({0.75f, 0.5f, 0}, 1), &c));
    EXPECT_EQ(c.pos, ZrVector3());
    EXPECT_NEAR(c.travel, 0.75f, 1e-5f);

    // Its sweep against a plane runs from p0 to p1, whatever the move.
    const ZrGeomLineSegment long_ = makeGeomSegment({0, 2, 0}, {0, -2, 0});
    c = sentinelContact();
    ASSERT_TRUE(long_.sweep(ZrPlane({0, 1, 0}, 0), {100, 0, 0}, &c));
    EXPECT_VEC_NEAR(c.pos, ZrVector3(0, 0, 0));
    EXPECT_VEC_NEAR(c.normal, ZrVector3(0, -1, 0));
    EXPECT_NEAR(c.travel, 2, 1e-5f);
    EXPECT_FALSE(segment.sweep(ZrPlane({0, 1, 0}, 0), {}, &c)); // along the plane
    const ZrGeomLineSegment toPlane = makeGeomSegment({0, 3, 0}, {0, 1, 0});
    ASSERT_TRUE(toPlane.sweep(ZrPlane({0, 1, 0}, -1), {}, &c)); // meets it at its far end
    EXPECT_NEAR(c.travel, 2, 1e-5f);
    EXPECT_FALSE(makeGeomSegment({0, 3, 0}, {0, 1.5f, 0}).sweep(ZrPlane({0, 1, 0}, -1), {}, &c));
}

TEST(ZrGeomShape, OverloadsAClassDoesNotHaveAnswerFalse) {
    Contact c = sentinelContact();
    const ZrGeomCapsule capsule = makeGeomCapsule({0, -1, 0}, {0, 1, 0}, 1);
    EXPECT_FALSE(capsule.sweep(ZrPlane({0, 1, 0}, 0), {0, -5, 0}, &c));
    EXPECT_FALSE(capsule.hit(ZrPlaneXZ{0}, &c));
    const ZrGeomTriangle triangle = makeGeomTriangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    EXPECT_FALSE(triangle.sweep(ZrSphere({0, 1, 0}, 0.5f), {0, -5, 0}, &c));
    EXPECT_FALSE(triangle.sweep(ZrAABB{{0, 1, 0}, {1, 2, 1}}, {0, -5, 0}, &c));
    EXPECT_FALSE(triangle.hit(triangle.mTriangle, &c));
    EXPECT_TRUE(sameContact(c, sentinelContact()));
}

TEST(ZrGeomShape, SweptSphereMovesAlongItsOwnPath) {
    ZrGeomLineSweptSphere swept;
    swept.mCapsule.p0 = ZrVector3(0, 0, 0);
    swept.mCapsule.p1 = ZrVector3(10, 0, 0);
    swept.mCapsule.r = 1;
    const ZrSphere target({5, 0, 0}, 1);
    Contact a, b;
    ASSERT_TRUE(swept.sweep(target, {0, 0, 0}, &a));
    ASSERT_TRUE(swept.sweep(target, {0, 50, 0}, &b));
    EXPECT_TRUE(sameContact(a, b));
    EXPECT_NEAR(a.travel, 3, 1e-4f);
    // Standing still it is its capsule.
    EXPECT_TRUE(swept.isHit(ZrSphere({8, 1.5f, 0}, 1)));
}

TEST(ZrGeomShape, ScaleTransformAndBounds) {
    ZrGeomOBB box = makeGeomOBB({3, 0, 0}, {1, 2, 3}, 0.3f);
    const ZrMatrix44 frame = box.mOBB.coord;
    box.scale(2);
    EXPECT_VEC_NEAR(box.mOBB.extent, ZrVector3(2, 4, 6));
    EXPECT_EQ(box.mOBB.coord, frame);
    ZrGeomSphere sphere = makeGeomSphere({1, 2, 3}, 1);
    sphere.scale(2);
    EXPECT_VEC_NEAR(sphere.mSphere.pos(), ZrVector3(2, 4, 6));
    EXPECT_EQ(sphere.mSphere.r, 2);

    // A transform that stretches x by 2 and moves by (1, 0, 0).
    ZrMatrix44 m;
    m.m[0][0] = 2;
    m.m[3][0] = 1;
    ZrGeomOBB unit = makeGeomOBB({0, 0, 0}, {1, 1, 1});
    unit.transform(m);
    EXPECT_VEC_NEAR(unit.mOBB.extent, ZrVector3(2, 1, 1));
    ZrAABB bounds;
    unit.getAABB(&bounds);
    EXPECT_VEC_NEAR(bounds.minpos, ZrVector3(-1, -1, -1));
    EXPECT_VEC_NEAR(bounds.maxpos, ZrVector3(3, 1, 1));
    sphere.transform(m);
    EXPECT_VEC_NEAR(sphere.mSphere.pos(), ZrVector3(5, 4, 6));
    EXPECT_EQ(sphere.mSphere.r, 4);

    ZrGeomCapsule capsule = makeGeomCapsule({0, 0, 0}, {0, 4, 0}, 1);
    ZrSphere centre;
    capsule.getCenter(&centre);
    EXPECT_VEC_NEAR(centre.pos(), ZrVector3(0, 2, 0));
    EXPECT_EQ(centre.r, 3);
    capsule.getAABB(&bounds);
    EXPECT_VEC_NEAR(bounds.minpos, ZrVector3(-1, -1, -1));
    EXPECT_VEC_NEAR(bounds.maxpos, ZrVector3(1, 5, 1));
    capsule.translate({1, 1, 1});
    EXPECT_VEC_NEAR(capsule.mCapsule.p1, ZrVector3(1, 5, 1));
}

TEST(ZrGeomShape, BoxSweepsReachEveryRoundAndBoxObstacle) {
    // A 2-unit box falling from y = 5 onto obstacles whose tops lie at y = 1:
    // it first touches after 3 units, at the obstacle's top, pushing down.
    const ZrGeomAABB box(ZrAABB{{-1, 4, -1}, {1, 6, 1}});
    std::vector<std::unique_ptr<ZrGeomConvex>> obstacles;
    obstacles.push_back(std::make_unique<ZrGeomSphere>(makeGeomSphere({0, 0, 0}, 1)));
    obstacles.push_back(std::make_unique<ZrGeomCapsule>(makeGeomCapsule({-1, 0, 0}, {1, 0, 0}, 1)));
    obstacles.push_back(std::make_unique<ZrGeomAABB>(ZrAABB{{-1, -1, -1}, {1, 1, 1}}));
    obstacles.push_back(std::make_unique<ZrGeomOBB>(makeGeomOBB({0, 0, 0}, {1, 1, 1})));
    for (const auto& o : obstacles) {
        const char* name = o->getDTI()->getName();
        Contact c;
        ASSERT_TRUE(box.sweepGeometry(*o, {0, -10, 0}, &c)) << name;
        EXPECT_TRUE(c.hit) << name;
        EXPECT_NEAR(c.pos.y, 1.0f, 0.01f) << name;
        EXPECT_LT(c.normal.y, -0.99f) << name;
        Contact away = sentinelContact();
        EXPECT_FALSE(box.sweepGeometry(*o, {0, 10, 0}, &away)) << name;
        EXPECT_TRUE(sameContact(away, sentinelContact())) << name;
    }
}

TEST(ZrGeomShape, CylinderContactsAreTheCylindersRecords) {
    // An upright cylinder of radius 1 from y = 0 to y = 2 met from +x by a
    // round shape: its record lies on its side at x = 1 with the outward normal.
    ZrGeomCylinder cylinder;
    cylinder.mCylinder = ZrCylinder({0, 0, 0}, {0, 2, 0}, 1);
    Contact c;
    ASSERT_TRUE(cylinder.hit(ZrSphere({1.5f, 1, 0}, 1), &c));
    EXPECT_NEAR(c.pos.x, 1.0f, 1e-3f);
    EXPECT_NEAR(c.normal.x, 1.0f, 1e-3f);
    c = Contact();
    ASSERT_TRUE(cylinder.hit(ZrCapsule({1.5f, 0.5f, 0}, {1.5f, 1.5f, 0}, 1), &c));
    EXPECT_NEAR(c.pos.x, 1.0f, 1e-3f);
    EXPECT_NEAR(c.normal.x, 1.0f, 1e-3f);

    // Paths through it get the record of the free tests, which the object passes on as it is.
    const ZrLineSegment segment{{3, 1, 0}, {-3, 1, 0}};
    const ZrRay ray{{3, 1, 0}, {-1, 0, 0}};
    const ZrLine line{{3, 1, 0}, {-1, 0, 0}};
    Contact viaObject, direct;
    EXPECT_TRUE(cylinder.hit(segment, &viaObject));
    EXPECT_TRUE(ZrCollision::hitCylinderSegment(cylinder.mCylinder, segment, &direct));
    EXPECT_TRUE(sameContact(viaObject, direct));
    EXPECT_TRUE(cylinder.hit(ray, &viaObject));
    EXPECT_TRUE(ZrCollision::hitCylinderRay(cylinder.mCylinder, ray, &direct));
    EXPECT_TRUE(sameContact(viaObject, direct));
    EXPECT_TRUE(cylinder.hit(line, &viaObject));
    EXPECT_TRUE(ZrCollision::hitCylinderLine(cylinder.mCylinder, line, &direct));
    EXPECT_TRUE(sameContact(viaObject, direct));

    Contact inside;
    EXPECT_TRUE(cylinder.hit(ZrVector3(0.5f, 1, 0), &inside));
    EXPECT_FALSE(cylinder.hit(ZrVector3(3, 1, 0), &inside));
    // Through the dispatcher a cylinder is never the other shape.
    const ZrGeomSphere sphere = makeGeomSphere({0.5f, 1, 0}, 1);
    Contact untouched = sentinelContact();
    EXPECT_FALSE(sphere.hitGeometry(cylinder, &untouched));
    EXPECT_TRUE(sameContact(untouched, sentinelContact()));
}
