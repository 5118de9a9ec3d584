#include "engine/geometry/ZrCollisionMpr.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace ZrCollision;

namespace {

ZrAABB moved(const ZrAABB& box, const ZrVector3& by) { return {box.minpos + by, box.maxpos + by}; }

ZrAABB unitBox(const ZrVector3& centre, float half = 0.5f) {
    const ZrVector3 e(half, half, half);
    return {centre - e, centre + e};
}

// Signed separation of the box from each obstacle kind (negative: overlap).
float separation(const ZrAABB& box, const ZrSphere& sphere) {
    return std::sqrt(getDistanceSqAABBPoint(box, sphere.pos())) - sphere.r;
}
float separation(const ZrAABB& box, const ZrCapsule& capsule) {
    return std::sqrt(getDistanceSqAABBSegment(box, capsule.axis())) - capsule.r;
}
float separation(const ZrAABB& box, const ZrAABB& other) {
    float gap = -NO_CROSSING;
    for (int k = 0; k < 3; ++k)
        gap = std::max(gap, std::max(other.minpos[k] - box.maxpos[k], box.minpos[k] - other.maxpos[k]));
    return gap;
}
float separation(const ZrAABB& box, const ZrOBB& obb) {
    Contact a, b;
    (void)hitAABBOBB(box, obb, &a, &b);
    return a.dist;
}

ZrVector3 centreOf(const ZrSphere& s) { return s.pos(); }
ZrVector3 centreOf(const ZrCapsule& c) { return (c.p0 + c.p1) * 0.5f; }
ZrVector3 centreOf(const ZrAABB& b) { return (b.minpos + b.maxpos) * 0.5f; }
ZrVector3 centreOf(const ZrOBB& b) { return b.coord.translation(); }

bool sweep(const ZrAABB& box, const ZrSphere& o, const ZrVector3& m, float* t, Contact* a, Contact* b) {
    return sweepAABBSphere(box, o, m, t, a, b);
}
bool sweep(const ZrAABB& box, const ZrCapsule& o, const ZrVector3& m, float* t, Contact* a, Contact* b) {
    return sweepAABBCapsule(box, o, m, t, a, b);
}
bool sweep(const ZrAABB& box, const ZrAABB& o, const ZrVector3& m, float* t, Contact* a, Contact* b) {
    return sweepAABBAABB(box, o, m, t, a, b);
}
bool sweep(const ZrAABB& box, const ZrOBB& o, const ZrVector3& m, float* t, Contact* a, Contact* b) {
    return sweepAABBOBB(box, o, m, t, a, b);
}

ZrOBB randomOBB(ZrRandomShapes& rng) {
    const ZrMatrix44 coord = ZrMatrix44::makeRotationXYZ(
        ZrVector3(rng.uniform(-3, 3), rng.uniform(-3, 3), rng.uniform(-3, 3)), rng.point());
    return makeOBB(coord, ZrVector3(rng.uniform(0.1f, 1.5f), rng.uniform(0.1f, 1.5f), rng.uniform(0.1f, 1.5f)));
}

}  // namespace

TEST(ZrCollisionSweepBoxShapes, StartInContactGivesTheContactTestsRecordsAndDistanceZero) {
    const ZrAABB box = unitBox({0, 0, 0});
    const ZrSphere sphere({0.5f, 0.9f, 0}, 0.5f);
    Contact expectBox, expectSphere;
    ASSERT_TRUE(hitSphereAABB(sphere, box, &expectSphere, &expectBox));

    float t = -1;
    Contact cb = sentinelContact(), cs = sentinelContact();
    EXPECT_TRUE(sweepAABBSphere(box, sphere, {5, 0, 0}, &t, &cb, &cs));
    EXPECT_EQ(t, 0.0f);
    EXPECT_TRUE(sameContact(cb, expectBox));
    EXPECT_TRUE(sameContact(cs, expectSphere));

    // Boxes sharing a face are in contact as well.
    t = -1;
    EXPECT_TRUE(sweepAABBAABB(box, unitBox({1, 0, 0}), {0, 3, 0}, &t, nullptr, nullptr));
    EXPECT_EQ(t, 0.0f);
}

TEST(ZrCollisionSweepBoxShapes, MissesWriteNothing) {
    const ZrAABB box = unitBox({0, 0, 0});
    const ZrSphere sphere({3, 0, 0}, 0.5f);
    const ZrCapsule capsule{{3, -1, 0}, {3, 1, 0}, 0.5f};
    const ZrAABB other = unitBox({3, 0, 0});
    const ZrOBB obb = makeOBB(other);
    struct Case {
        const char* name;
        ZrVector3 move;
    } cases[] = {
        {"no move", {0, 0, 0}},
        {"move below the degenerate length", {2e-4f, 0, 0}},
        {"moving away", {-4, 0, 0}},
        {"moving past", {0, 4, 0}},
        {"stopping short", {1.9f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float t = -5;
        Contact a = sentinelContact(), b = sentinelContact();
        EXPECT_FALSE(sweepAABBSphere(box, sphere, c.move, &t, &a, &b));
        EXPECT_FALSE(sweepAABBCapsule(box, capsule, c.move, &t, &a, &b));
        EXPECT_FALSE(sweepAABBAABB(box, other, c.move, &t, &a, &b));
        EXPECT_FALSE(sweepAABBOBB(box, obb, c.move, &t, &a, &b));
        EXPECT_EQ(t, -5.0f);
        EXPECT_TRUE(sameContact(a, sentinelContact()));
        EXPECT_TRUE(sameContact(b, sentinelContact()));
    }
}

TEST(ZrCollisionSweepBoxShapes, BoxFallingOntoALargerBox) {
    const ZrAABB falling{{-0.5f, 3, -0.5f}, {0.5f, 4, 0.5f}};
    const ZrAABB ground{{-5, -1, -5}, {5, 0, 5}};
    float t = 42;
    Contact a = sentinelContact(), b = sentinelContact();
    ASSERT_TRUE(sweepAABBAABB(falling, ground, {0, -10, 0}, &t, &a, &b));
    EXPECT_EQ(t, 42.0f);  // the distance stands in the box's record
    EXPECT_NEAR(a.travel, 3.0f, 1e-3f);
    EXPECT_VEC_NEAR(a.normal, ZrVector3(0, -1, 0), 1e-5f);
    EXPECT_VEC_NEAR(b.normal, ZrVector3(0, 1, 0), 1e-5f);
    EXPECT_EQ(a.dist, 0.0f);
    EXPECT_EQ(b.dist, 0.0f);
    EXPECT_EQ(b.travel, 0.0f);
    EXPECT_TRUE(a.hit);
    EXPECT_TRUE(b.hit);
    EXPECT_NEAR(a.pos.y, 0.0f, 1e-3f);
    EXPECT_NEAR(b.pos.y, 0.0f, 1e-3f);
    EXPECT_EQ(a.pos.w, 0.0f);
    EXPECT_EQ(b.normal.w, 0.0f);
}

TEST(ZrCollisionSweepBoxShapes, ContactAtTheEndOfTheMoveHitsAndOneBeyondMisses) {
    const ZrAABB box = unitBox({0, 0, 0});
    const ZrAABB other = unitBox({3, 0, 0});
    Contact a;
    EXPECT_TRUE(sweepAABBAABB(box, other, {2, 0, 0}, nullptr, &a, nullptr));
    EXPECT_NEAR(a.travel, 2.0f, 1e-3f);
    EXPECT_FALSE(sweepAABBAABB(box, other, {1.99f, 0, 0}, nullptr, nullptr, nullptr));

    // A round obstacle is followed through chords of its surface, which lie up
    // to the solver's tolerance inside it: a contact is found a little before
    // the end of the move.
    const ZrSphere sphere({3, 0, 0}, 0.5f);
    EXPECT_TRUE(sweepAABBSphere(box, sphere, {2.01f, 0, 0}, nullptr, &a, nullptr));
    EXPECT_NEAR(a.travel, 2.0f, 2e-3f);
    EXPECT_FALSE(sweepAABBSphere(box, sphere, {1.99f, 0, 0}, nullptr, nullptr, nullptr));
}

TEST(ZrCollisionSweepBoxShapes, EachObstacleKindStopsTheBoxAtItsSurface) {
    const ZrAABB box = unitBox({0, 0, 0});
    const ZrVector3 move(6, 0, 0);
    Contact a, b;
    ASSERT_TRUE(sweepAABBSphere(box, ZrSphere({4, 0, 0}, 1), move, nullptr, &a, &b));
    EXPECT_NEAR(a.travel, 2.5f, 2e-3f);
    EXPECT_VEC_NEAR(a.normal, ZrVector3(1, 0, 0), 1e-2f);
    EXPECT_VEC_NEAR(b.pos, ZrVector3(3, 0, 0), 5e-2f);

    ASSERT_TRUE(sweepAABBCapsule(box, ZrCapsule{{4, 0, -3}, {4, 0, 3}, 1}, move, nullptr, &a, &b));
    EXPECT_NEAR(a.travel, 2.5f, 2e-3f);
    EXPECT_VEC_NEAR(b.normal, ZrVector3(-1, 0, 0), 1e-2f);

    // An oriented box turned 45 degrees about y meets the box with its edge.
    ZrMatrix44 coord = ZrMatrix44::makeRotationXYZ({0, 0.78539816f, 0}, {4, 0, 0});
    ASSERT_TRUE(sweepAABBOBB(box, makeOBB(coord, {1, 1, 1}), move, nullptr, &a, &b));
    EXPECT_NEAR(a.travel, 4 - std::sqrt(2.0f) - 0.5f, 2e-3f);
    EXPECT_VEC_NEAR(a.pos, ZrVector3(4 - std::sqrt(2.0f), 0, 0), 0.5f);
}

// The first contact of a sweep puts the shapes touching: at the reported
// distance they are apart by no more than the solver's tolerance, they do
// not overlap earlier in the move, and a miss never passes through.
template <typename Obstacle, typename Make>
void checkTouching(uint32_t seed, Make make) {
    ZrRandomShapes rng(seed);
    int hits = 0, misses = 0;
    for (int i = 0; i < 400; ++i) {
        const ZrAABB box = rng.aabb();
        const Obstacle obstacle = make(rng);
        // Half the moves head for the obstacle, the others anywhere.
        const ZrVector3 toward = centreOf(obstacle) - (box.minpos + box.maxpos) * 0.5f;
        const ZrVector3 move = (i % 2) ? rng.point(8) : toward * rng.uniform(0.3f, 2) + rng.point(1);
        if (separation(box, obstacle) <= 0.01f) continue;  // touching at the start: the contact test's case
        Contact a = sentinelContact(), b = sentinelContact();
        const bool hit = sweep(box, obstacle, move, nullptr, &a, &b);
        const float length = move.length();
        const float reach = hit ? a.travel / length : 1.0f;
        SCOPED_TRACE(testing::Message() << "case " << i << " hit " << hit << " fraction " << reach);
        if (hit) {
            ++hits;
            ASSERT_GE(a.travel, 0.0f);
            ASSERT_LE(a.travel, length * (1 + 1e-6f));
            EXPECT_NEAR(separation(moved(box, move * reach), obstacle), 0.0f, 5e-3f);
            EXPECT_NEAR(a.normal.length(), 1.0f, 1e-4f);
            EXPECT_TRUE(vecNear(a.normal, -b.normal, 0));
            EXPECT_EQ(a.dist, 0.0f);
            EXPECT_EQ(b.travel, 0.0f);
            // The normal points from the box into the obstacle: moving along it closes the gap.
            EXPECT_LT(separation(moved(box, move * reach + a.normal * 0.05f), obstacle),
                      separation(moved(box, move * reach - a.normal * 0.05f), obstacle));
        } else {
            ++misses;
            EXPECT_TRUE(sameContact(a, sentinelContact()));
        }
        for (int k = 0; k < 64; ++k) {
            const float f = reach * float(k) / 64.0f;
            ASSERT_GT(separation(moved(box, move * f), obstacle), -5e-3f) << "overlap at fraction " << f;
        }
    }
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 100);
}

TEST(ZrCollisionSweepBoxShapes, FirstContactPutsTheShapesTouching) {
    {
        SCOPED_TRACE("sphere");
        checkTouching<ZrSphere>(11, [](ZrRandomShapes& r) { return ZrSphere(r.point(), r.uniform(0.1f, 2)); });
    }
    {
        SCOPED_TRACE("capsule");
        checkTouching<ZrCapsule>(12, [](ZrRandomShapes& r) {
            ZrCapsule c = r.capsule();
            c.r = r.uniform(0.1f, 1.5f);
            return c;
        });
    }
    {
        SCOPED_TRACE("box");
        checkTouching<ZrAABB>(13, [](ZrRandomShapes& r) { return r.aabb(); });
    }
    {
        SCOPED_TRACE("oriented box");
        checkTouching<ZrOBB>(14, randomOBB);
    }
}

TEST(ZrCollisionSweepBoxShapes, SolverReportsFractionsAndMovesBothShapes) {
    const ZrCollisionMpr solver;
    EXPECT_EQ(solver.mTolerance, 0.001f);
    EXPECT_EQ(solver.mIterationLimit, 64u);
    EXPECT_EQ(solver.getDTI(), &ZrCollisionMpr::DTI);
    EXPECT_EQ(ZrCollisionMpr::DTI.getParent(), &ZrObject::DTI);

    // Both shapes move toward each other: they meet half way through.
    const ZrAABB box = unitBox({0, 0, 0});
    const ZrAABB other = unitBox({5, 0, 0});
    Contact a, b;
    ASSERT_TRUE(solver.sweepAABBAABB(box, other, {4, 0, 0}, {-4, 0, 0}, a, b));
    EXPECT_NEAR(a.travel, 0.5f, 1e-3f);
    EXPECT_EQ(b.travel, a.travel);
    EXPECT_NEAR(a.pos.x, 2.5f, 1e-2f);
    EXPECT_NEAR(b.pos.x, 2.5f, 1e-2f);

    // A miss leaves the records as they were.
    Contact ma = sentinelContact(), mb = sentinelContact();
    EXPECT_FALSE(solver.sweepAABBAABB(box, other, {-4, 0, 0}, {4, 0, 0}, ma, mb));
    EXPECT_TRUE(sameContact(ma, sentinelContact()));
    EXPECT_TRUE(sameContact(mb, sentinelContact()));
}

TEST(ZrCollisionSweepBoxShapes, IterationLimitWithoutConvergenceIsAMiss) {
    // A box meeting a sphere off centre needs a few advances: cut short, the
    // solver does not know the shapes touch and reports no contact.
    const ZrAABB box = unitBox({0, 0, 0});
    const ZrSphere sphere({4, 0.9f, 0}, 0.5f);
    Contact a = sentinelContact(), b = sentinelContact();
    EXPECT_FALSE(ZrCollisionMpr(0.001f, 2).sweepAABBSphere(box, sphere, {8, 0, 0}, {}, a, b));
    EXPECT_TRUE(sameContact(a, sentinelContact()));
    EXPECT_TRUE(sameContact(b, sentinelContact()));
    // With the full limit the same sweep converges.
    ASSERT_TRUE(ZrCollisionMpr().sweepAABBSphere(box, sphere, {8, 0, 0}, {}, a, b));
    EXPECT_NEAR(separation(moved(box, ZrVector3(8, 0, 0) * a.travel), sphere), 0.0f, 5e-3f);
}

TEST(ZrCollisionSweepBoxShapes, DegenerateShapesEnd) {
    const ZrAABB point{{0, 0, 0}, {0, 0, 0}};
    Contact a;
    // A box of no size against a sphere of no radius straight ahead.
    EXPECT_TRUE(sweepAABBSphere(point, ZrSphere({2, 0, 0}, 0), {3, 0, 0}, nullptr, &a, nullptr));
    EXPECT_NEAR(a.travel, 2.0f, 1e-3f);
    // A flat obstacle box, a capsule of no length, a singular oriented box.
    EXPECT_TRUE(sweepAABBAABB(unitBox({0, 0, 0}), ZrAABB{{2, -1, -1}, {2, 1, 1}}, {3, 0, 0}, nullptr, &a, nullptr));
    EXPECT_NEAR(a.travel, 1.5f, 1e-3f);
    EXPECT_TRUE(sweepAABBCapsule(unitBox({0, 0, 0}), ZrCapsule{{2, 0, 0}, {2, 0, 0}, 0.5f}, {3, 0, 0}, nullptr, &a,
                                 nullptr));
    EXPECT_NEAR(a.travel, 1.0f, 1e-3f);
    ZrMatrix44 singular;
    singular.setRow(0, ZrVector4(0, 0, 0, 0));
    singular.setRow(3, ZrVector4(2, 0, 0, 1));
    (void)sweepAABBOBB(unitBox({0, 0, 0}), makeOBB(singular, {1, 1, 1}), {3, 0, 0}, nullptr, &a, nullptr);
}
