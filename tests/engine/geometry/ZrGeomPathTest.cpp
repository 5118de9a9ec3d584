// The ray, line and vertical-ray geometry objects: the wiring of their pair
// overloads to the free tests, their path contacts and casts, and the kind
// dispatchers' rows for lines, rays and planes.

#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/object/ZrGeomAABB4.h"
#include "engine/geometry/object/ZrGeomLine.h"
#include "engine/geometry/object/ZrGeomLineSegment4.h"
#include "engine/geometry/object/ZrGeomPlane.h"
#include "engine/geometry/object/ZrGeomPlaneXZ.h"
#include "engine/geometry/object/ZrGeomRay.h"
#include "engine/geometry/object/ZrGeomRayY.h"
#include "tests/engine/geometry/ZrGeomObjectTestUtil.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using ZrCollision::Contact;

namespace {

ZrGeomRay makeGeomRay(const ZrVector3& from, const ZrVector3& dir) {
    ZrGeomRay r;
    r.mRay = ZrRay{from, dir};
    return r;
}

ZrGeomLine makeGeomLine(const ZrVector3& from, const ZrVector3& dir) {
    ZrGeomLine l;
    l.mLine = ZrLine{from, dir};
    return l;
}

ZrGeomRayY makeGeomRayY(const ZrVector3& from, float dy) {
    ZrGeomRayY r;
    r.mRayY = ZrRayY(from, dy);
    return r;
}

/// The answer of `x` about `y` through the dispatcher; a cylinder is never
/// dispatched as the other shape, so its value goes to the overload directly.
bool overlapOf(const ZrGeometry& x, const ZrGeometry& y) {
    if (y.mType == ZrGeometry::KIND_CYLINDER) {
        EXPECT_FALSE(x.isHitGeometry(y));
        return x.isHit(static_cast<const ZrGeomCylinder&>(y).mCylinder);
    }
    return x.isHitGeometry(y);
}

} // namespace

TEST(ZrGeomPath, OverlapAnswersAgreeBothWays) {
    // Rays and lines through the middle of every convex class, and past it:
    // each side's overload must give the same answer.
    std::vector<std::unique_ptr<ZrGeometry>> through, past;
    // The triangle and the segment stand upright, across the paths.
    through.push_back(std::make_unique<ZrGeomRay>(makeGeomRay({-5, 0.05f, 0}, {1, 0, 0})));
    through.push_back(std::make_unique<ZrGeomLine>(makeGeomLine({7, 0.05f, 0}, {1, 0, 0})));
    // A ray starting beyond the shapes and running away from them, a line above them.
    past.push_back(std::make_unique<ZrGeomRay>(makeGeomRay({5, 0.05f, 0}, {1, 0, 0})));
    past.push_back(std::make_unique<ZrGeomLine>(makeGeomLine({0, 5, 0}, {1, 0, 0})));
    const auto shapes = makeShapesAt({0, 0, 0}, 1, true);
    for (const auto& s : shapes) {
        const char* ns = s->getDTI()->getName();
        for (const auto& p : through) {
            const char* np = p->getDTI()->getName();
            EXPECT_TRUE(overlapOf(*p, *s)) << np << " " << ns;
            EXPECT_TRUE(overlapOf(*s, *p)) << ns << " " << np;
        }
        for (const auto& p : past) {
            const char* np = p->getDTI()->getName();
            EXPECT_FALSE(overlapOf(*p, *s)) << np << " " << ns;
            EXPECT_FALSE(overlapOf(*s, *p)) << ns << " " << np;
        }
    }

    // Paths against paths, crossing and apart.
    const ZrGeomRay ray = makeGeomRay({0, 0, 0}, {1, 0, 0});
    const ZrGeomLine crossing = makeGeomLine({3, 0, -2}, {0, 0, 1});
    const ZrGeomLine behind = makeGeomLine({-3, 0, -2}, {0, 0, 1});
    const ZrGeomRay crossingRay = makeGeomRay({3, 0, -2}, {0, 0, 1});
    const ZrGeomLineSegment segment = makeGeomSegment({3, -1, 0}, {3, 1, 0});
    const ZrGeomLineSegment behindSegment = makeGeomSegment({-3, -1, 0}, {-3, 1, 0});
    struct Case {
        const ZrGeometry* a;
        const ZrGeometry* b;
        bool hit;
    };
    const ZrGeomLine lineAlong = makeGeomLine({-10, 0, 0}, {1, 0, 0});
    const Case cases[] = {{&ray, &crossing, true},          {&ray, &behind, false},
                          {&ray, &crossingRay, true},        {&ray, &segment, true},
                          {&ray, &behindSegment, false},     {&lineAlong, &behind, true},
                          {&lineAlong, &behindSegment, true}, {&lineAlong, &crossingRay, true},
                          {&behind, &crossingRay, false}};
    for (const Case& c : cases) {
        const char* na = c.a->getDTI()->getName();
        const char* nb = c.b->getDTI()->getName();
        EXPECT_EQ(c.a->isHitGeometry(*c.b), c.hit) << na << " " << nb;
        EXPECT_EQ(c.b->isHitGeometry(*c.a), c.hit) << nb << " " << na;
    }
    // Against a point.
    EXPECT_TRUE(ray.isHit(ZrVector3(2, 0, 0)));
    EXPECT_FALSE(ray.isHit(ZrVector3(-2, 0, 0)));
    EXPECT_TRUE(lineAlong.isHit(ZrVector3(-20, 0, 0)));
    EXPECT_FALSE(lineAlong.isHit(ZrVector3(-20, 0.01f, 0)));
}

TEST(ZrGeomPath, HitGivesAPathContactAlongThisPath) {
    // Each pair puts this path's closest point at 3 along it and the other's
    // parameter elsewhere, so an argument order mix-up shows in `travel`.
    const ZrGeomRay ray = makeGeomRay({0, 0, 0}, {1, 0, 0});
    const ZrGeomLine line = makeGeomLine({0, 0, 0}, {1, 0, 0});
    const ZrLineSegment segment{{3, -1, 0}, {3, 5, 0}};     // own parameter 1
    const ZrRay otherRay{{3, 0, -4}, {0, 0, 1}};           // own parameter 4
    const ZrLine otherLine{{3, 0, 7}, {0, 0, -1}};         // own parameter 7
    const ZrSphere sphere({3, 0.5f, 0}, 1);
    const ZrAABB box{{3, -1, -1}, {5, 1, 1}};
    const ZrPlane plane({1, 0, 0}, -3);
    for (const ZrGeometry* path : {static_cast<const ZrGeometry*>(&ray),
                                   static_cast<const ZrGeometry*>(&line)}) {
        const char* name = path->getDTI()->getName();
        const auto expectPathContact = [&](bool result, const Contact& c, float travel) {
            EXPECT_TRUE(result) << name;
            EXPECT_TRUE(sameContact(c, Contact({}, {}, 0, travel, true))) << name << " " << c.travel;
        };
        Contact c = sentinelContact();
        expectPathContact(path->hit(segment, &c), c, 3);
        c = sentinelContact();
        expectPathContact(path->hit(otherRay, &c), c, 3);
        c = sentinelContact();
        expectPathContact(path->hit(otherLine, &c), c, 3);
        c = sentinelContact();
        expectPathContact(path->hit(ZrVector3(3, 0, 0), &c), c, 3);
        c = sentinelContact();
        expectPathContact(path->hit(sphere, &c), c, 3);
        c = sentinelContact();
        expectPathContact(path->hit(plane, &c), c, 3);
        c = sentinelContact();
        ASSERT_TRUE(path->hit(box, &c)) << name;
        EXPECT_EQ(c.pos, ZrVector3());
        EXPECT_EQ(c.normal, ZrVector3());
        EXPECT_TRUE(c.hit);
        // A miss still fills the record, with the flag clear.
        c = sentinelContact();
        EXPECT_FALSE(path->hit(ZrVector3(3, 1, 0), &c)) << name;
        EXPECT_FALSE(c.hit);
        EXPECT_EQ(c.dist, 0);
        // A null record is allowed.
        EXPECT_TRUE(path->hit(sphere, nullptr));
    }
    // The ray does not reach behind its start; the line does.
    Contact c;
    EXPECT_FALSE(ray.hit(ZrVector3(-3, 0, 0), &c));
    ASSERT_TRUE(line.hit(ZrVector3(-3, 0, 0), &c));
    EXPECT_NEAR(c.travel, -3, 1e-5f);
}

TEST(ZrGeomPath, SweepsCastThePathWhateverTheMove) {
    // A ray and a line along -y from y = 5 onto shapes whose tops lie at y = 1.
    const ZrGeomRay ray = makeGeomRay({0.2f, 5, 0.1f}, {0, -1, 0});
    const ZrGeomLine line = makeGeomLine({0.2f, 5, 0.1f}, {0, -1, 0});
    const ZrSphere sphere({0.2f, 0, 0.1f}, 1);
    const ZrCapsule capsule({-1, 0, 0.1f}, {1, 0, 0.1f}, 1);
    const ZrAABB box{{-1, -1, -1}, {1, 1, 1}};
    const ZrOBB obb = makeOBB(box);
    const ZrTriangle triangle{{-1, 1, -1}, {1, 1, -1}, {0, 1, 1}};
    const ZrPlane plane({0, 1, 0}, -1);
    for (const ZrGeometry* path : {static_cast<const ZrGeometry*>(&ray),
                                   static_cast<const ZrGeometry*>(&line)}) {
        const char* name = path->getDTI()->getName();
        const auto expectTop = [&](bool result, const Contact& c, const char* what) {
            ASSERT_TRUE(result) << name << " " << what;
            EXPECT_NEAR(c.travel, 4, 1e-4f) << name << " " << what;
            EXPECT_NEAR(c.pos.y, 1, 1e-4f) << name << " " << what;
        };
        for (const ZrVector3& move : {ZrVector3(), ZrVector3(30, 0, -7)}) {
            Contact c;
            expectTop(path->sweep(sphere, move, &c), c, "sphere");
            expectTop(path->sweep(capsule, move, &c), c, "capsule");
            expectTop(path->sweep(box, move, &c), c, "box");
            expectTop(path->sweep(obb, move, &c), c, "obb");
            expectTop(path->sweep(triangle, move, &c), c, "triangle");
            expectTop(path->sweep(plane, move, &c), c, "plane");
        }
    }
    // The ray's horizontal-plane cast; the line has none.
    Contact c = sentinelContact();
    ASSERT_TRUE(ray.sweep(ZrPlaneXZ{-1}, {}, &c));
    EXPECT_NEAR(c.travel, 4, 1e-5f);
    c = sentinelContact();
    EXPECT_FALSE(line.sweep(ZrPlaneXZ{-1}, {}, &c));
    EXPECT_TRUE(sameContact(c, sentinelContact()));
    // Each sweep is the free cast with this path's record.
    Contact viaObject, direct;
    ASSERT_TRUE(ray.sweep(box, {}, &viaObject));
    ASSERT_TRUE(ZrCollision::castRayAABB(ray.mRay, box, nullptr, &direct, nullptr));
    EXPECT_TRUE(sameContact(viaObject, direct));
    ASSERT_TRUE(line.sweep(capsule, {}, &viaObject));
    ASSERT_TRUE(ZrCollision::castLineCapsule(line.mLine, capsule, nullptr, &direct, nullptr));
    EXPECT_TRUE(sameContact(viaObject, direct));
    // A ray pointing away misses.
    const ZrGeomRay away = makeGeomRay({0.2f, 5, 0.1f}, {0, 1, 0});
    EXPECT_FALSE(away.sweep(sphere, {0, -10, 0}, &c));
}

TEST(ZrGeomPath, VerticalRay) {
    const ZrAABB box{{-1, -1, -1}, {1, 1, 1}};
    // Unbounded along its direction: only the start's side of the box counts.
    EXPECT_TRUE(makeGeomRayY({0, 2, 0}, -1).isHit(box));
    EXPECT_FALSE(makeGeomRayY({0, 2, 0}, 1).isHit(box));
    EXPECT_TRUE(makeGeomRayY({0, 2, 0}, -0.01f).isHit(box));
    EXPECT_TRUE(makeGeomRayY({0, -2, 0}, 1).isHit(box));
    EXPECT_FALSE(makeGeomRayY({0, -2, 0}, -1).isHit(box));
    EXPECT_TRUE(makeGeomRayY({0, 0, 0}, -1).isHit(box));
    // Bounds included on every side.
    EXPECT_TRUE(makeGeomRayY({1, 1, -1}, 1).isHit(box));
    EXPECT_TRUE(makeGeomRayY({-1, -1, 1}, -1).isHit(box));
    EXPECT_FALSE(makeGeomRayY({1.001f, 0, 0}, -1).isHit(box));
    EXPECT_FALSE(makeGeomRayY({0, 0, -1.001f}, 1).isHit(box));

    // Its plane cast: forward only, no upper bound, the normal against its start's side.
    const ZrPlane ground({0, 1, 0}, 0);
    Contact c = sentinelContact();
    EXPECT_FALSE(makeGeomRayY({0, -1, 0}, -1).sweep(ground, {}, &c));
    EXPECT_TRUE(sameContact(c, sentinelContact()));
    ASSERT_TRUE(makeGeomRayY({2, 6, 3}, -2).sweep(ground, {0, 99, 0}, &c));
    EXPECT_TRUE(sameContact(c, Contact({2, 0, 3}, {0, -1, 0}, 0, 3, true)));
    ASSERT_TRUE(makeGeomRayY({2, -6, 3}, 1).sweep(ground, {}, &c));
    EXPECT_TRUE(sameContact(c, Contact({2, 0, 3}, {0, 1, 0}, 0, 6, true)));
    EXPECT_FALSE(makeGeomRayY({0, 5, 0}, -1).sweep(ZrPlane({1, 0, 0}, 0), {}, &c)); // parallel

    // The other overloads are the free tests with this ray first.
    const ZrGeomRayY down = makeGeomRayY({0.2f, 5, 0.1f}, -1);
    const ZrTriangle triangle{{-1, 1, -1}, {0, 1, 1}, {1, 1, -1}};
    EXPECT_EQ(down.isHit(triangle), ZrCollision::isHitRayYTriangle(down.mRayY, triangle));
    EXPECT_TRUE(down.isHit(ground));
    const ZrSphere sphere({0.2f, 0, 0.1f}, 1);
    Contact viaObject, direct;
    ASSERT_TRUE(down.sweep(sphere, {1, 1, 1}, &viaObject));
    ASSERT_TRUE(ZrCollision::castRayYSphere(down.mRayY, sphere, nullptr, &direct, nullptr));
    EXPECT_TRUE(sameContact(viaObject, direct));
    EXPECT_NEAR(viaObject.travel, 4, 1e-4f);
    ASSERT_TRUE(down.sweep(box, {}, &viaObject));
    EXPECT_NEAR(viaObject.pos.y, 1, 1e-5f);
    ASSERT_TRUE(down.sweep(makeOBB(box), {}, &viaObject));
    EXPECT_NEAR(viaObject.pos.y, 1, 1e-4f);
    ASSERT_TRUE(down.sweep(ZrCapsule({-1, 0, 0.1f}, {1, 0, 0.1f}, 1), {}, &viaObject));
    EXPECT_NEAR(viaObject.pos.y, 1, 1e-4f);
    ASSERT_TRUE(down.sweep(ZrPlaneXZ{-1}, {}, &viaObject));
    EXPECT_NEAR(viaObject.travel, 4, 1e-5f);
    EXPECT_EQ(down.sweep(triangle, {}, &viaObject),
              ZrCollision::castRayYTriangle(down.mRayY, triangle, nullptr, &direct, nullptr));
    // No overlap tests against round shapes and no contact tests at all.
    c = sentinelContact();
    EXPECT_FALSE(down.isHit(sphere));
    EXPECT_FALSE(down.hit(box, &c));
    EXPECT_FALSE(down.hit(ground, &c));
    EXPECT_TRUE(sameContact(c, sentinelContact()));
    // Never dispatched as the other shape.
    EXPECT_FALSE(makeGeomSphere({0, 0, 0}, 10).isHitGeometry(down));
}

namespace {

/// Records which overload the dispatchers call: the slot number of each.
class cSlotSpy : public ZrGeometry {
public:
    mutable int mSlot = -1;

    bool isHit(const ZrCylinder&) const override { return note(12); }
    bool isHit(const ZrTriangle&) const override { return note(13); }
    bool isHit(const ZrPlaneXZ&) const override { return note(14); }
    bool isHit(const ZrPlane&) const override { return note(15); }
    bool isHit(const ZrOBB&) const override { return note(16); }
    bool isHit(const ZrAABB&) const override { return note(17); }
    bool isHit(const ZrCapsule&) const override { return note(18); }
    bool isHit(const ZrSphere&) const override { return note(19); }
    bool isHit(const ZrLineSegment&) const override { return note(20); }
    bool isHit(const ZrRay&) const override { return note(21); }
    bool isHit(const ZrLine&) const override { return note(22); }
    bool isHit(const ZrVector3&) const override { return note(23); }
    bool hit(const ZrTriangle&, Contact*) const override { return note(24); }
    bool hit(const ZrPlaneXZ&, Contact*) const override { return note(25); }
    bool hit(const ZrPlane&, Contact*) const override { return note(26); }
    bool hit(const ZrOBB&, Contact*) const override { return note(27); }
    bool hit(const ZrAABB&, Contact*) const override { return note(28); }
    bool hit(const ZrCapsule&, Contact*) const override { return note(29); }
    bool hit(const ZrSphere&, Contact*) const override { return note(30); }
    bool hit(const ZrLineSegment&, Contact*) const override { return note(31); }
    bool hit(const ZrRay&, Contact*) const override { return note(32); }
    bool hit(const ZrLine&, Contact*) const override { return note(33); }
    bool hit(const ZrVector3&, Contact*) const override { return note(34); }
    bool sweep(const ZrTriangle&, const ZrVector3&, Contact*) const override { return note(39); }
    bool sweep(const ZrPlaneXZ&, const ZrVector3&, Contact*) const override { return note(40); }
    bool sweep(const ZrPlane&, const ZrVector3&, Contact*) const override { return note(41); }
    bool sweep(const ZrOBB&, const ZrVector3&, Contact*) const override { return note(42); }
    bool sweep(const ZrAABB&, const ZrVector3&, Contact*) const override { return note(43); }
    bool sweep(const ZrCapsule&, const ZrVector3&, Contact*) const override { return note(44); }
    bool sweep(const ZrSphere&, const ZrVector3&, Contact*) const override { return note(45); }
    bool sweep2(const ZrCapsule&, const ZrVector3&, const ZrVector3&, Contact*,
                Contact*) const override {
        return note(46);
    }
    bool sweep2(const ZrSphere&, const ZrVector3&, const ZrVector3&, Contact*,
                Contact*) const override {
        return note(47);
    }

private:
    bool note(int slot) const {
        mSlot = slot;
        return true;
    }
};

} // namespace

TEST(ZrGeomPath, DispatchersSelectTheSlotOfTheOthersKind) {
    // One object of each class the dispatchers take as the other shape, and
    // of those they never take; the expected slots of isHit, hit, sweep and
    // sweep2 (-1: false without a call; sweeps against paths exchange the
    // roles, which a shape of no kind cannot take).
    std::vector<std::unique_ptr<ZrGeometry>> others;
    others.push_back(std::make_unique<ZrGeomLine>());
    others.push_back(std::make_unique<ZrGeomLineSegment>());
    others.push_back(std::make_unique<ZrGeomRay>());
    others.push_back(std::make_unique<ZrGeomPlane>());
    others.push_back(std::make_unique<ZrGeomSphere>());
    others.push_back(std::make_unique<ZrGeomCapsule>());
    others.push_back(std::make_unique<ZrGeomAABB>());
    others.push_back(std::make_unique<ZrGeomOBB>());
    others.push_back(std::make_unique<ZrGeomCylinder>());
    others.push_back(std::make_unique<ZrGeomTriangle>());
    others.push_back(std::make_unique<ZrGeomLineSweptSphere>());
    others.push_back(std::make_unique<ZrGeomPlaneXZ>());
    others.push_back(std::make_unique<ZrGeomRayY>());
    others.push_back(std::make_unique<ZrGeomAABB4>());
    others.push_back(std::make_unique<ZrGeomLineSegment4>());
    struct Row {
        uint32_t kind;
        int isHit, hit, sweep, sweep2;
    };
    const Row rows[] = {{1, 22, 33, -1, -1},  {2, 20, 31, -1, -1},  {3, 21, 32, -1, -1},
                        {4, 15, 26, 41, -1},  {5, 19, 30, 45, 47},  {6, 18, 29, 44, 46},
                        {7, 17, 28, 43, -1},  {8, 16, 27, 42, -1},  {9, -1, -1, -1, -1},
                        {11, 13, 24, 39, -1}, {19, 18, 29, 44, 47}, {20, 14, 25, 40, -1},
                        {21, -1, -1, -1, -1}, {18, -1, -1, -1, -1}, {17, -1, -1, -1, -1}};
    ASSERT_EQ(std::size(rows), others.size());
    const cSlotSpy spy;
    for (size_t i = 0; i < others.size(); ++i) {
        const ZrGeometry& other = *others[i];
        const Row& row = rows[i];
        ASSERT_EQ(other.mType, row.kind);
        Contact a, b;
        spy.mSlot = -1;
        EXPECT_EQ(spy.isHitGeometry(other), row.isHit >= 0) << row.kind;
        EXPECT_EQ(spy.mSlot, row.isHit) << row.kind;
        spy.mSlot = -1;
        EXPECT_EQ(spy.hitGeometry(other, &a), row.hit >= 0) << row.kind;
        EXPECT_EQ(spy.mSlot, row.hit) << row.kind;
        spy.mSlot = -1;
        EXPECT_EQ(spy.sweepGeometry(other, {1, 0, 0}, &a), row.sweep >= 0) << row.kind;
        EXPECT_EQ(spy.mSlot, row.sweep) << row.kind;
        spy.mSlot = -1;
        EXPECT_EQ(spy.sweep2Geometry(other, {1, 0, 0}, {0, 1, 0}, &a, &b), row.sweep2 >= 0)
            << row.kind;
        EXPECT_EQ(spy.mSlot, row.sweep2) << row.kind;
    }
}

TEST(ZrGeomPath, SweepAgainstAPathExchangesTheRoles) {
    // This shape's value goes to the path's sweep overload of its kind; the
    // record is the path's, and the move given changes nothing.
    const ZrGeomRay ray = makeGeomRay({0, 5, 0}, {0, -1, 0});
    const ZrGeomLine line = makeGeomLine({0, 5, 0}, {0, -1, 0});
    ZrGeomPlane plane;
    plane.mPlane = ZrPlane({0, 1, 0}, -1);
    ZrGeomPlaneXZ planeXZ;
    planeXZ.mPlaneXZ.h = -1;
    const ZrGeomSphere sphere = makeGeomSphere({0, 0, 0}, 1);
    const ZrGeomAABB box(ZrAABB{{-1, -1, -1}, {1, 1, 1}});
    for (const ZrGeometry* path : {static_cast<const ZrGeometry*>(&ray),
                                   static_cast<const ZrGeometry*>(&line)}) {
        const char* name = path->getDTI()->getName();
        for (const ZrGeometry* shape : {static_cast<const ZrGeometry*>(&plane),
                                        static_cast<const ZrGeometry*>(&sphere),
                                        static_cast<const ZrGeometry*>(&box)}) {
            Contact c, d;
            ASSERT_TRUE(shape->sweepGeometry(*path, {0, 0, 0}, &c))
                << shape->getDTI()->getName() << " " << name;
            ASSERT_TRUE(shape->sweepGeometry(*path, {40, 2, 0}, &d));
            EXPECT_TRUE(sameContact(c, d));
            EXPECT_NEAR(c.travel, 4, 1e-4f) << shape->getDTI()->getName() << " " << name;
            EXPECT_LT(c.normal.y, -0.99f) << shape->getDTI()->getName() << " " << name;
        }
    }
    // The ray has a horizontal-plane cast, the line none.
    Contact c;
    ASSERT_TRUE(planeXZ.sweepGeometry(ray, {}, &c));
    EXPECT_NEAR(c.travel, 4, 1e-5f);
    EXPECT_FALSE(planeXZ.sweepGeometry(line, {}, &c));
    // Two paths have no sweep.
    EXPECT_FALSE(ray.sweepGeometry(line, {}, &c));
    EXPECT_FALSE(line.sweepGeometry(ray, {}, &c));
    EXPECT_FALSE(makeGeomSegment({1, 0, 0}, {-1, 0, 0}).sweepGeometry(ray, {}, &c));
}
