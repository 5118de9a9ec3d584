#include "engine/geometry/ZrCollisionGjk.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

namespace {
using Simplex = ZrCollisionGjk::Simplex;

/// A simplex of the given Minkowski points; the support points are w itself
/// and a tagged point of B, so moved triples can be told apart.
Simplex makeSimplex(std::initializer_list<ZrVector3> points) {
    Simplex s;
    for (const ZrVector3& w : points) {
        s.mW[s.mCount] = w;
        s.mP[s.mCount] = w + ZrVector3(0, 0, float(s.mCount + 1));
        s.mQ[s.mCount] = ZrVector3(0, 0, float(s.mCount + 1));
        ++s.mCount;
    }
    s.mbNeedsUpdate = true;
    return s;
}
}  // namespace

TEST(ZrCollisionGjk, ConstructionAndFactory) {
    const ZrCollisionGjk gjk(0.75f, 32, 0.01f, 0.25f);
    EXPECT_EQ(gjk.mSimplex.mCount, 0);
    EXPECT_TRUE(gjk.mSimplex.mbNeedsUpdate);
    EXPECT_FALSE(gjk.mSimplex.mbValid);
    EXPECT_EQ(gjk.mSimplex.mLastPoint, ZrVector3(3.4028235e38f, 3.4028235e38f, 3.4028235e38f));
    EXPECT_EQ(gjk.mSimplex.mTolerance, 0.001f);
    EXPECT_EQ(gjk.mSimplexTolerance, 0.25f);
    EXPECT_EQ(gjk.mEps, 0.75f);
    EXPECT_EQ(gjk.mIterationLimit, 32u);
    EXPECT_EQ(gjk.mDirection, ZrVector3(0, 0, 1));
    EXPECT_EQ(gjk.getDTI(), &ZrCollisionGjk::DTI);
    EXPECT_TRUE(gjk.isKindOf(&ZrObject::DTI));

    ZrCollisionGjk* made = ZrCollisionGjk::create();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(made) % 16, 0u);
    EXPECT_EQ(made->mEps, 0.002f);
    EXPECT_EQ(made->mIterationLimit, 64u);
    EXPECT_EQ(made->mPolytopeTolerance, 0.001f);
    EXPECT_EQ(made->mSimplexTolerance, 0.001f);
    delete made;
}

TEST(ZrCollisionGjk, AddRefusesPointsThatAddNothing) {
    Simplex s;
    EXPECT_TRUE(s.add({1, 2, 3}, {1, 2, 3}, {}));
    // The same point again, or one within the tolerance on every axis:
    // refused, but remembered as the last point.
    s.mbNeedsUpdate = false;
    EXPECT_FALSE(s.add({1, 2, 3}, {}, {}));
    EXPECT_FALSE(s.add({1.0009f, 2, 2.9995f}, {}, {}));
    EXPECT_EQ(s.mCount, 1);
    EXPECT_EQ(s.mLastPoint, ZrVector3(1.0009f, 2, 2.9995f));
    EXPECT_TRUE(s.mbNeedsUpdate);

    s = makeSimplex({{0, 0, 0}, {1, 0, 0}});
    // A distance below the tolerance off the segment is refused; 0.002 off,
    // or 0.03 off (a squared distance below the tolerance), is a new vertex.
    EXPECT_FALSE(s.add({0.5f, 0.0009f, 0}, {}, {}));
    EXPECT_FALSE(s.add({1.0005f, 0.0005f, 0}, {}, {}));
    EXPECT_TRUE(s.add({0.5f, 0.002f, 0}, {}, {}));
    s = makeSimplex({{0, 0, 0}, {1, 0, 0}});
    EXPECT_TRUE(s.add({0.5f, 0.03f, 0}, {}, {}));
    EXPECT_EQ(s.mCount, 3);

    s = makeSimplex({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_FALSE(s.add({0.2f, 0.2f, 0.0005f}, {}, {}));
    EXPECT_TRUE(s.add({0.2f, 0.2f, 0.002f}, {}, {}));
    EXPECT_EQ(s.mCount, 4);
    // A full simplex takes nothing more.
    EXPECT_TRUE(s.add({5, 5, 5}, {}, {}));
    EXPECT_TRUE(s.add({6, 5, 5}, {}, {}));
    EXPECT_FALSE(s.add({7, 5, 5}, {}, {}));
    EXPECT_EQ(s.mCount, Simplex::CAPACITY);
    ZrVector3 v;
    EXPECT_FALSE(s.closest(v));
    EXPECT_FALSE(s.mbValid);
}

TEST(ZrCollisionGjk, SegmentCase) {
    ZrVector3 v;
    // The origin projects beyond W1: slot 0 takes vertex 1 with its support points.
    Simplex s = makeSimplex({{-3, 1, 0}, {-1, 1, 0}});
    s.reduceSegment(v);
    EXPECT_EQ(s.mCount, 1);
    EXPECT_EQ(s.mW[0], ZrVector3(-1, 1, 0));
    EXPECT_EQ(s.mQ[0], ZrVector3(0, 0, 2));
    EXPECT_EQ(v, ZrVector3(-1, 1, 0));
    // Before W0.
    s = makeSimplex({{1, 1, 0}, {3, 1, 0}});
    s.reduceSegment(v);
    EXPECT_EQ(s.mCount, 1);
    EXPECT_EQ(v, ZrVector3(1, 1, 0));
    // Inside: the foot on the W segment, whatever the support points hold.
    s = makeSimplex({{-1, 1, 0}, {3, 1, 0}});
    s.mQ[0] = ZrVector3(7, 7, 7);
    s.reduceSegment(v);
    EXPECT_EQ(s.mCount, 2);
    EXPECT_VEC_NEAR(v, ZrVector3(0, 1, 0));
    // Coincident vertices: no division by zero.
    s = makeSimplex({{1, 1, 0}, {1, 1, 0}});
    s.reduceSegment(v);
    EXPECT_VEC_NEAR(v, ZrVector3(1, 1, 0));
}

TEST(ZrCollisionGjk, ClosestOverTriangles) {
    ZrVector3 v;
    Simplex s;
    EXPECT_FALSE(s.closest(v));
    EXPECT_FALSE(s.mbValid);

    s = makeSimplex({{2, 3, 4}});
    ASSERT_TRUE(s.closest(v));
    EXPECT_EQ(v, ZrVector3(2, 3, 4));
    EXPECT_EQ(s.mClosestPoint, v);
    // Without a new vertex the stored answer comes back.
    ZrVector3 again;
    EXPECT_TRUE(s.closest(again));
    EXPECT_EQ(again, v);

    // Corner a nearest: one vertex, slot 0 unchanged.
    s = makeSimplex({{1, 1, 0}, {3, 1, 0}, {1, 3, 0}});
    ASSERT_TRUE(s.closest(v));
    EXPECT_EQ(s.mCount, 1);
    EXPECT_EQ(v, ZrVector3(1, 1, 0));
    EXPECT_EQ(s.mQ[0], ZrVector3(0, 0, 1));
    // Edge bc nearest: slots 0 and 1 hold the old vertices 1 and 2, v is the foot.
    s = makeSimplex({{3, 3, 0}, {1, -1, 0}, {-1, 1, 0}});
    ASSERT_TRUE(s.closest(v));
    EXPECT_EQ(s.mCount, 2);
    EXPECT_EQ(s.mW[0], ZrVector3(1, -1, 0));
    EXPECT_EQ(s.mW[1], ZrVector3(-1, 1, 0));
    EXPECT_EQ(s.mQ[1], ZrVector3(0, 0, 3));
    EXPECT_VEC_NEAR(v, ZrVector3(0, 0, 0));
    s = makeSimplex({{4, 4, 1}, {2, 0, 1}, {0, 2, 1}});
    ASSERT_TRUE(s.closest(v));
    EXPECT_EQ(s.mCount, 2);
    EXPECT_VEC_NEAR(v, ZrVector3(1, 1, 1));
    // The origin over the inside: count 3, v on the plane along its normal.
    s = makeSimplex({{-1, -1, 2}, {3, -1, 2}, {-1, 3, 2}});
    ASSERT_TRUE(s.closest(v));
    EXPECT_EQ(s.mCount, 3);
    EXPECT_VEC_NEAR(v, ZrVector3(0, 0, 2));
    // Collinear corners never divide by zero.
    s = makeSimplex({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    ASSERT_TRUE(s.closest(v));
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

TEST(ZrCollisionGjk, ClosestOverTetrahedra) {
    ZrVector3 v;
    // The origin inside: zero, and all four vertices stay.
    Simplex s = makeSimplex({{-1, -1, -1}, {3, -1, -1}, {-1, 3, -1}, {-1, -1, 3}});
    ASSERT_TRUE(s.closest(v));
    EXPECT_EQ(v, ZrVector3());
    EXPECT_EQ(s.mCount, 4);
    // The origin below the face z = 1: reduced to that face (support points moved along).
    s = makeSimplex({{-1, -1, 1}, {3, -1, 1}, {-1, 3, 1}, {0, 0, 4}});
    ASSERT_TRUE(s.closest(v));
    EXPECT_VEC_NEAR(v, ZrVector3(0, 0, 1));
    EXPECT_EQ(s.mCount, 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(s.mW[k].z, 1);
    // Nearest to a vertex of the tetrahedron.
    s = makeSimplex({{1, 1, 1}, {3, 1, 1}, {1, 3, 1}, {1, 1, 3}});
    ASSERT_TRUE(s.closest(v));
    EXPECT_VEC_NEAR(v, ZrVector3(1, 1, 1));
    EXPECT_EQ(s.mCount, 1);
    EXPECT_EQ(s.mQ[0], ZrVector3(0, 0, 1));
    // A flat tetrahedron ends with a defined answer.
    s = makeSimplex({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    ASSERT_TRUE(s.closest(v));
    EXPECT_VEC_NEAR(v, ZrVector3(1, 0, 0));
}

TEST(ZrCollisionGjk, RandomSimplicesFindTheNearestHullPoint) {
    ZrRandomShapes rnd(28);
    for (int i = 0; i < 500; ++i) {
        const int n = 1 + rnd.pick(3);
        Simplex s;
        s.mTolerance = 0;
        for (int k = 0; k < n; ++k) s.add(rnd.point(3), {}, {});
        Simplex kept = s;
        ZrVector3 v;
        ASSERT_TRUE(s.closest(v));
        // No sampled hull point lies nearer the origin than v.
        for (int k = 0; k < 50; ++k) {
            float a = rnd.uniform(0, 1), b = rnd.uniform(0, 1);
            if (a + b > 1) {
                a = 1 - a;
                b = 1 - b;
            }
            ZrVector3 p = kept.mW[0];
            if (kept.mCount > 1) p += (kept.mW[1] - kept.mW[0]) * a;
            if (kept.mCount > 2) p += (kept.mW[2] - kept.mW[0]) * b;
            EXPECT_LE(v.length(), p.length() + 1e-4f) << i;
        }
    }
}
