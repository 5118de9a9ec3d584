// The GJK and expanding-polytope queries on convex geometry objects.

#include "engine/core/ZrAllocator.h"
#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/ZrCollisionMpr.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomOBB.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "tests/engine/geometry/ZrGeomObjectTestUtil.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

using ZrCollision::Contact;

namespace {

ZrCollisionGjk makeSolver() {
    return ZrCollisionGjk(0.002f, 64, 0.001f, 0.001f);
}

} // namespace

TEST(ZrCollisionGjkConvex, SeparatedSpheresGiveTheirClosestPoints) {
    const ZrGeomSphere a = makeGeomSphere({0, 0, 0}, 1), b = makeGeomSphere({3, 0, 0}, 1);
    ZrCollisionGjk gjk = makeSolver();
    Contact ca = sentinelContact(), cb = sentinelContact();
    EXPECT_FALSE(gjk.hitConvex(a, b, &ca, &cb));
    EXPECT_VEC_NEAR(ca.pos, ZrVector3(1, 0, 0));
    EXPECT_VEC_NEAR(ca.normal, ZrVector3(1, 0, 0));
    EXPECT_NEAR(ca.dist, 1, 1e-5f);
    EXPECT_FALSE(ca.hit);
    EXPECT_VEC_NEAR(cb.pos, ZrVector3(2, 0, 0));
    EXPECT_VEC_NEAR(cb.normal, ZrVector3(-1, 0, 0));
    EXPECT_NEAR(cb.dist, 1, 1e-5f);
    EXPECT_FALSE(cb.hit);
    EXPECT_FALSE(gjk.hitConvex(a, b));
}

TEST(ZrCollisionGjkConvex, OverlappingSpheresGiveThePenetration) {
    const ZrGeomSphere a = makeGeomSphere({0, 0, 0}, 1), b = makeGeomSphere({1.5f, 0, 0}, 1);
    ZrCollisionGjk gjk = makeSolver();
    Contact ca, cb;
    ASSERT_TRUE(gjk.hitConvex(a, b, &ca, &cb));
    EXPECT_TRUE(ca.hit);
    EXPECT_TRUE(cb.hit);
    EXPECT_VEC_NEAR(ca.pos, ZrVector3(1, 0, 0), 0.02f);
    EXPECT_VEC_NEAR(cb.pos, ZrVector3(0.5f, 0, 0), 0.02f);
    EXPECT_VEC_NEAR(ca.normal, ZrVector3(1, 0, 0), 0.05f);
    EXPECT_VEC_NEAR(cb.normal, ZrVector3(-1, 0, 0), 0.05f);
    EXPECT_NEAR(ca.dist, -0.5f, 0.02f);
    EXPECT_EQ(ca.dist, cb.dist);
    EXPECT_TRUE(gjk.hitConvex(a, b));
}

TEST(ZrCollisionGjkConvex, AgreesWithTheSphereTestOnRandomPairs) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-3, 3), rad(0.2f, 1.5f);
    ZrCollisionGjk gjk = makeSolver();
    for (int i = 0; i < 300; ++i) {
        const ZrGeomSphere a = makeGeomSphere({pos(rng), pos(rng), pos(rng)}, rad(rng));
        const ZrGeomSphere b = makeGeomSphere({pos(rng), pos(rng), pos(rng)}, rad(rng));
        const float gap = (a.mSphere.pos() - b.mSphere.pos()).length() - a.mSphere.r - b.mSphere.r;
        // Away from the band of the margin and the hit tolerance (0.08 + sqrt(0.002))
        // the two answers must agree.
        if (gap > -0.01f && gap < 0.13f)
            continue;
        Contact ca, cb;
        const bool hit = gjk.hitConvex(a, b, &ca, &cb);
        EXPECT_EQ(hit, gap < 0) << i;
        EXPECT_EQ(gjk.hitConvex(a, b), hit) << i;
        EXPECT_NEAR(ca.dist, gap, 0.02f) << i;
    }
}

TEST(ZrCollisionGjkConvex, AnswerWithoutRecordsMatchesAcrossTheToleranceBand) {
    // The test without records may stop as soon as a support point shows the
    // gap; pairs moved apart in small steps through the band where the answer
    // turns (the margin plus the hit tolerance, about 0.125) must answer as the
    // full loop does at every step: overlapping where the query with records
    // hits, or fails with its records as created (no polytope within the margin).
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1, 1), yaw(0, 3.1f);
    ZrCollisionGjk gjk = makeSolver();
    int hits = 0, misses = 0;
    for (int pair = 0; pair < 12; ++pair) {
        ZrVector3 dir(unit(rng), unit(rng), unit(rng));
        if (dir.lengthSq() < 0.01f) dir = ZrVector3(1, 0, 0);
        dir = dir.normalized();
        const ZrGeomOBB box = makeGeomOBB({0, 0, 0}, {0.5f, 0.3f, 0.7f}, yaw(rng));
        const ZrGeomCapsule capsule = makeGeomCapsule({0, -0.4f, 0}, {0, 0.4f, 0.2f}, 0.3f);
        const ZrGeomSphere sphere = makeGeomSphere({0, 0, 0}, 0.6f);
        const ZrGeomConvex* a = pair % 3 == 0 ? static_cast<const ZrGeomConvex*>(&box)
                                : pair % 3 == 1 ? static_cast<const ZrGeomConvex*>(&capsule)
                                                : static_cast<const ZrGeomConvex*>(&sphere);
        // Where the other shape first comes clear of A along dir, by bisection on
        // the full query, then steps of 0.005 around it.
        float lo = 0, hi = 4;
        for (int it = 0; it < 30; ++it) {
            const float mid = 0.5f * (lo + hi);
            const ZrGeomSphere b = makeGeomSphere(dir * mid, 0.4f);
            Contact ca;
            (gjk.hitConvex(*a, b) ? lo : hi) = mid;
        }
        for (int step = -20; step <= 20; ++step) {
            const ZrGeomSphere b = makeGeomSphere(dir * (lo + 0.005f * float(step)), 0.4f);
            Contact ca, cb;
            const bool full = gjk.hitConvex(*a, b, &ca, &cb) || ca.dist == ZrCollision::NO_CROSSING;
            EXPECT_EQ(gjk.hitConvex(*a, b), full) << pair << " step " << step;
            const bool back = gjk.hitConvex(b, *a, &cb, &ca) || cb.dist == ZrCollision::NO_CROSSING;
            EXPECT_EQ(gjk.hitConvex(b, *a), back) << pair << " step " << step;
            (full ? hits : misses) += 1;
        }
    }
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 100);
}

TEST(ZrCollisionGjkConvex, CapsuleIntoABoxAlongTheShallowAxis) {
    ZrGeomCapsule a;
    a.mCapsule.p0 = ZrVector3(0, -1, 0);
    a.mCapsule.p1 = ZrVector3(0, 1, 0);
    a.mCapsule.r = 0.5f;
    ZrGeomOBB b;
    b.mOBB.coord.m[3][0] = 0.8f;
    b.mOBB.extent = ZrVector3(0.5f, 0.5f, 0.5f);
    ZrCollisionGjk gjk = makeSolver();
    Contact ca, cb;
    ASSERT_TRUE(gjk.hitConvex(a, b, &ca, &cb));
    EXPECT_NEAR(ca.dist, -0.2f, 0.02f);
    EXPECT_VEC_NEAR(ca.normal, ZrVector3(1, 0, 0), 0.05f);
    EXPECT_NEAR(ca.pos.x, 0.5f, 0.02f);
    EXPECT_NEAR(cb.pos.x, 0.3f, 0.02f);
}

TEST(ZrCollisionGjkConvex, CoincidentOriginsStillEnd) {
    const ZrGeomSphere a = makeGeomSphere({1, 1, 1}, 1), b = makeGeomSphere({1, 1, 1}, 0.5f);
    ZrCollisionGjk gjk = makeSolver();
    EXPECT_TRUE(gjk.hitConvex(a, b));
    Contact ca;
    EXPECT_TRUE(gjk.hitConvex(a, b, &ca, nullptr));
    EXPECT_TRUE(ca.hit);
}

TEST(ZrCollisionGjkConvex, SweepFindsTheFirstContactEarlyByTheMargin) {
    const ZrGeomSphere a = makeGeomSphere({0, 0, 0}, 1), b = makeGeomSphere({5, 0, 0}, 1);
    ZrCollisionGjk gjk = makeSolver();
    Contact ca = sentinelContact(), cb = sentinelContact();
    ASSERT_TRUE(gjk.sweepConvex(a, b, {10, 0, 0}, &ca, &cb, true));
    EXPECT_NEAR(ca.travel, 0.292f, 1e-4f);
    EXPECT_NEAR(cb.travel, 0.292f, 1e-4f);
    EXPECT_VEC_NEAR(ca.pos, ZrVector3(3.92f, 0, 0), 1e-3f);
    EXPECT_VEC_NEAR(cb.pos, ZrVector3(4, 0, 0), 1e-3f);
    EXPECT_VEC_NEAR(ca.normal, ZrVector3(1, 0, 0), 1e-4f);
    EXPECT_VEC_NEAR(cb.normal, ZrVector3(-1, 0, 0), 1e-4f);
    EXPECT_TRUE(ca.hit);
    EXPECT_EQ(ca.dist, 0);
}

TEST(ZrCollisionGjkConvex, SweepMissesClearTheRecords) {
    const ZrGeomSphere a = makeGeomSphere({0, 0, 0}, 1), b = makeGeomSphere({5, 0, 0}, 1);
    ZrCollisionGjk gjk = makeSolver();
    const ZrVector3 moves[] = {{-10, 0, 0}, {2, 0, 0}, {0, 10, 0}};
    for (const ZrVector3& move : moves) {
        Contact ca = sentinelContact(), cb = sentinelContact();
        EXPECT_FALSE(gjk.sweepConvex(a, b, move, &ca, &cb, true));
        EXPECT_TRUE(sameContact(ca, Contact({}, {}, 0, 1, false)));
        EXPECT_TRUE(sameContact(cb, Contact({}, {}, 0, 1, false)));
    }
}

TEST(ZrCollisionGjkConvex, SweepStartingInContact) {
    // Overlapping at the start: a hit at time 0 either way; with the overlap
    // test the records carry the penetration, without it the cast's records.
    const ZrGeomSphere a = makeGeomSphere({0, 0, 0}, 1), b = makeGeomSphere({1.5f, 0, 0}, 1);
    ZrCollisionGjk gjk = makeSolver();
    Contact ca;
    ASSERT_TRUE(gjk.sweepConvex(a, b, {1, 0, 0}, &ca, nullptr, true));
    EXPECT_NEAR(ca.dist, -0.5f, 0.02f);
    ASSERT_TRUE(gjk.sweepConvex(a, b, {1, 0, 0}, &ca, nullptr, false));
    EXPECT_EQ(ca.travel, 0);
    EXPECT_VEC_NEAR(ca.pos, ZrVector3());
    // Both moving: the overlap test's own answer.
    Contact cb;
    EXPECT_TRUE(gjk.sweep2Convex(a, b, {1, 0, 0}, {0, 0, 0}, &ca, &cb));
    EXPECT_NEAR(cb.dist, -0.5f, 0.02f);
}

TEST(ZrCollisionGjkConvex, SweepOfTwoMovingShapesMeetsOnTheWay) {
    // Closing at 10 per step from 3 apart (2.08 with the margin): λ = 0.292.
    const ZrGeomSphere a = makeGeomSphere({0, 0, 0}, 1), b = makeGeomSphere({5, 0, 0}, 1);
    ZrCollisionGjk gjk = makeSolver();
    Contact ca, cb;
    ASSERT_TRUE(gjk.sweep2Convex(a, b, {5, 0, 0}, {-5, 0, 0}, &ca, &cb));
    EXPECT_NEAR(ca.travel, 0.292f, 1e-4f);
    EXPECT_VEC_NEAR(ca.pos, ZrVector3(1 + 5 * 0.292f, 0, 0), 1e-3f);
    EXPECT_VEC_NEAR(cb.pos, ZrVector3(4 - 5 * 0.292f, 0, 0), 1e-3f);
    EXPECT_FALSE(gjk.sweep2Convex(a, b, {1, 0, 0}, {-1, 0, 0}, &ca, &cb));
    EXPECT_EQ(ca.travel, 1);
}

TEST(ZrCollisionGjkConvex, SolverObjectsFromTheirFactories) {
    ZrCollisionGjk* gjk = ZrCollisionGjk::create();
    ASSERT_NE(gjk, nullptr);
    EXPECT_EQ(gjk->mEps, 0.002f);
    EXPECT_EQ(gjk->mIterationLimit, 64u);
    EXPECT_EQ(gjk->mPolytopeTolerance, 0.001f);
    EXPECT_EQ(gjk->mSimplexTolerance, 0.001f);
    EXPECT_EQ(gjk->mSimplex.mTolerance, 0.001f);
    delete gjk;
    auto* mpr = static_cast<ZrCollisionMpr*>(ZrCollisionMpr::DTI.newInstance());
    ASSERT_NE(mpr, nullptr);
    EXPECT_EQ(mpr->mTolerance, 0.001f);
    EXPECT_EQ(mpr->mIterationLimit, 64u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mpr) % 16, 0u);
    delete mpr;
}

TEST(ZrCollisionGjkConvex, PolytopeBlocksHoldTheirRecordsOn64Bit) {
    // The face records hold three neighbour pointers: their block is sized by
    // the record, not by a 32-bit layout of 64 bytes per face.
    ZrCollisionGjk::Polytope poly;
    ASSERT_TRUE(poly.allocate());
    ZrAllocator* heap = gZrAllocatorTable[ZrAllocator::CATEGORY_COLLISION];
    EXPECT_GE(heap->getSize(poly.mpFaces),
              ZrCollisionGjk::Polytope::MAX_FACES * sizeof(ZrCollisionGjk::Polytope::Face));
    EXPECT_GE(heap->getSize(poly.mpW),
              3u * ZrCollisionGjk::Polytope::MAX_VERTICES * sizeof(ZrVector3));
    // The last face record is writable whole.
    poly.mpFaces[ZrCollisionGjk::Polytope::MAX_FACES - 1] = ZrCollisionGjk::Polytope::Face();
}

TEST(ZrCollisionGjkConvex, OverlappingBoxesGiveTheirDepth) {
    // Axis-aligned boxes: the depth is the smallest overlap of the three axes.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1, 1), half(0.3f, 1.0f);
    ZrCollisionGjk gjk = makeSolver();
    int checked = 0;
    for (int i = 0; i < 400; ++i) {
        const ZrVector3 c(unit(rng) * 4, unit(rng) * 4, unit(rng) * 4);
        const ZrVector3 ea(half(rng), half(rng), half(rng));
        ZrVector3 eb(half(rng), half(rng), half(rng));
        ZrVector3 off(unit(rng) * (ea.x + eb.x), unit(rng) * (ea.y + eb.y), unit(rng) * (ea.z + eb.z));
        // Offsets along one or two axes only, and boxes of equal size, put
        // the origin on the difference's planes of symmetry.
        for (int k = 0; k < 3; ++k)
            if (i % 4 == k) off[k] = 0;
        if (i % 8 == 7) eb = ea;
        const float depth = std::min({ea.x + eb.x - std::fabs(off.x), ea.y + eb.y - std::fabs(off.y),
                                      ea.z + eb.z - std::fabs(off.z)});
        if (depth < 0.02f) continue;
        const ZrGeomAABB a(ZrAABB{c - ea, c + ea}), b(ZrAABB{c + off - eb, c + off + eb});
        Contact ca, cb;
        ASSERT_TRUE(gjk.hitConvex(a, b, &ca, &cb)) << i;
        EXPECT_NEAR(ca.dist, -depth, 1e-3f) << i;
        EXPECT_EQ(ca.dist, cb.dist) << i;
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

TEST(ZrCollisionGjkConvex, BoxesOnTheirPlanesOfSymmetryGiveTheirDepth) {
    // Boxes about one centre start GJK from the zero vector, and offsets
    // along the axes keep the origin on the difference's planes of symmetry:
    // the simplex ends through the origin, where a polytope over it has to
    // be found around it, not on it.
    ZrCollisionGjk gjk = makeSolver();
    for (float sx : {0.5f, 1.0f})
        for (float sy : {0.5f, 1.0f})
            for (float sz : {0.5f, 1.0f})
                for (const ZrVector3& off : {ZrVector3(0, 0, 0), ZrVector3(0.5f, 0, 0), ZrVector3(0, 0.75f, 0),
                                             ZrVector3(0.25f, 0, 0.5f)}) {
                    const ZrVector3 ea(1, 1, 1), eb(sx, sy, sz);
                    const float depth = std::min({ea.x + eb.x - std::fabs(off.x), ea.y + eb.y - std::fabs(off.y),
                                                  ea.z + eb.z - std::fabs(off.z)});
                    const ZrGeomAABB a(ZrAABB{-ea, ea}), b(ZrAABB{off - eb, off + eb});
                    Contact ca, cb;
                    const std::string what = "size " + std::to_string(sx) + " " + std::to_string(sy) + " " +
                                             std::to_string(sz) + " offset " + std::to_string(off.x) + " " +
                                             std::to_string(off.y) + " " + std::to_string(off.z);
                    ASSERT_TRUE(gjk.hitConvex(a, b, &ca, &cb)) << what;
                    EXPECT_NEAR(ca.dist, -depth, 1e-3f) << what;
                    EXPECT_TRUE(ca.hit && cb.hit) << what;
                    EXPECT_EQ(ca.dist, cb.dist) << what;
                }
}
