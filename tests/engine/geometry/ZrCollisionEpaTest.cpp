// The expanding polytope of the convex queries through its own routines, and
// the overlap query `hitConvex` that hands it the final GJK simplex.

#include "engine/geometry/ZrCollisionEpa.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "tests/engine/geometry/ZrGeomObjectTestUtil.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

using ZrCollision::Contact;
using Face = ZrCollisionEpa::Face;

namespace {

/// A work object with its blocks and the given vertices (support points zero).
void fillVertices(ZrCollisionEpa& epa, std::initializer_list<ZrVector3> w) {
    ASSERT_TRUE(epa.allocate());
    for (const ZrVector3& p : w) epa.addVertex(p, {}, {});
}

/// Every face edge names a live face whose edge of that index runs the other way.
::testing::AssertionResult facesLinked(const ZrCollisionEpa& epa) {
    for (int i = 0; i < epa.mHeapCount; ++i) {
        const Face* f = epa.mHeap[i];
        for (int e = 0; e < 3; ++e) {
            const Face* g = f->neighbour[e];
            const int ge = f->neighbourEdge[e];
            if (!g || g->neighbour[ge] != f || g->neighbourEdge[ge] != e)
                return ::testing::AssertionFailure() << "face " << i << " edge " << e << " is not linked back";
            if (g->vertex[ge] != f->vertex[(e + 1) % 3] || g->vertex[(ge + 1) % 3] != f->vertex[e])
                return ::testing::AssertionFailure() << "face " << i << " edge " << e << " is not shared";
        }
    }
    return ::testing::AssertionSuccess();
}

/// The final simplex of `hitConvex` without records on an overlapping pair.
ZrCollisionGjk::Simplex finalSimplex(const ZrGeomConvex& a, const ZrGeomConvex& b) {
    ZrCollisionGjk gjk;
    EXPECT_TRUE(gjk.hitConvex(a, b));
    return gjk.mSimplex;
}

} // namespace

TEST(ZrCollisionEpa, OriginInTetrahedronOnlyStrictlyInside) {
    const ZrVector3 a(-1, -1, -1), b(3, -1, -1), c(-1, 3, -1), d(-1, -1, 3);
    struct Case {
        const char* what;
        ZrVector3 p0, p1, p2, p3;
        bool inside;
    };
    const Case cases[] = {
        {"around the origin", a, b, c, d, true},
        {"corners in another order", d, b, a, c, true},
        {"beside the origin", {1, 1, 1}, {3, 1, 1}, {1, 3, 1}, {1, 1, 3}, false},
        {"origin on a face", {0, -1, -1}, {0, 3, -1}, {0, -1, 3}, {2, 0, 0}, false},
        {"origin on an edge", {-1, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, 1, -1}, false},
        {"flat", {-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}, {1, 1, 0}, false},
    };
    for (const Case& k : cases) EXPECT_EQ(ZrCollisionEpa::isOriginInTetrahedron(k.p0, k.p1, k.p2, k.p3), k.inside) << k.what;
    // The side test alone: q and the origin on one side, on opposite sides,
    // q on the plane, and the origin on it.
    EXPECT_TRUE(ZrCollisionEpa::isSameSide({0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {5, 5, -2}));
    EXPECT_FALSE(ZrCollisionEpa::isSameSide({0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {5, 5, 2}));
    EXPECT_FALSE(ZrCollisionEpa::isSameSide({0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {5, 5, 1}));
    EXPECT_FALSE(ZrCollisionEpa::isSameSide({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}));
    // A tiny tetrahedron keeps its answer: the sign does not hang on the scale.
    EXPECT_TRUE(ZrCollisionEpa::isOriginInTetrahedron(a * 1e-3f, b * 1e-3f, c * 1e-3f, d * 1e-3f));
}

TEST(ZrCollisionEpa, NewFaceRecordsItsPlaneAndRecyclesFreedFaces) {
    ZrCollisionEpa epa;
    fillVertices(epa, {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {2, 0, 2}, {0, 0, -1}, {1, 0, -1}, {0, 1, -1}});
    // Collinear corners make no face.
    EXPECT_EQ(epa.newFace(0, 1, 3), nullptr);
    Face* far = epa.newFace(0, 1, 2);
    ASSERT_NE(far, nullptr);
    EXPECT_VEC_NEAR(far->normal, ZrVector3(0, 0, 1));
    EXPECT_FLOAT_EQ(far->d, -2);
    EXPECT_VEC_NEAR(far->nearest, ZrVector3(0, 0, 2));
    EXPECT_FLOAT_EQ(far->distanceSq, 4);
    EXPECT_TRUE(far->originBehind);
    EXPECT_FALSE(far->removed);
    EXPECT_EQ(far->vertex[0], 0);
    EXPECT_EQ(far->vertex[1], 1);
    EXPECT_EQ(far->vertex[2], 2);
    // The plane z = -1, wound the same way, has the origin on its other side.
    Face* near = epa.newFace(4, 5, 6);
    ASSERT_NE(near, nullptr);
    EXPECT_FALSE(near->originBehind);
    EXPECT_GT(near->d, 0);
    EXPECT_EQ(epa.mHeapCount, 2);

    // The pool spent: a face marked obsolete goes to the free list when the
    // search for the nearest face passes it, and is handed out again; with
    // the free list empty too, creation fails.
    epa.mFaceSlotsUsed = ZrCollisionEpa::MAX_FACES;
    EXPECT_EQ(epa.newFace(0, 1, 2), nullptr);
    near->removed = true;
    EXPECT_EQ(epa.findClosestFace(), far);
    EXPECT_EQ(epa.mHeapCount, 1);
    EXPECT_EQ(epa.mRemovedCount, 1);
    EXPECT_EQ(epa.newFace(0, 1, 2), near);
    EXPECT_EQ(epa.newFace(0, 1, 2), nullptr);
}

TEST(ZrCollisionEpa, ClosestFaceTakesTheEarlierOfEqualFaces) {
    ZrCollisionEpa epa;
    // Two faces one unit from the origin (above and below), one two units off.
    fillVertices(epa, {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {0, 0, -1}, {1, 0, -1},
                       {0, 1, -1}});
    EXPECT_EQ(epa.findClosestFace(), nullptr);
    Face* two = epa.newFace(0, 1, 2);
    Face* above = epa.newFace(3, 4, 5);
    Face* below = epa.newFace(6, 8, 7);
    EXPECT_EQ(epa.findClosestFace(), above);
    above->removed = true;
    EXPECT_EQ(epa.findClosestFace(), below);
    below->removed = true;
    EXPECT_EQ(epa.findClosestFace(), two);
    two->removed = true;
    EXPECT_EQ(epa.findClosestFace(), nullptr);
    EXPECT_EQ(epa.mRemovedCount, 3);
}

TEST(ZrCollisionEpa, AddSupportVertexTakesTheDirectionAsGiven) {
    const ZrGeomAABB a(ZrAABB{{-1, -1, -1}, {1, 1, 1}}), b(ZrAABB{{0, -1, -1}, {2, 1, 1}});
    ZrCollisionGjk::Pair pair(&a, &b);
    ZrCollisionEpa epa;
    ASSERT_TRUE(epa.allocate());
    // Along (0, 2, 0): A's support (-1, 1, -1) (the smaller x and z where the
    // direction is not above 0), B's along -y (0, -1, -1), and a margin term
    // of twice 0.08.
    const ZrVector3* w = epa.addSupportVertex(pair, {0, 2, 0});
    ASSERT_EQ(epa.mVertexCount, 1);
    EXPECT_EQ(w, &epa.mpW[0]);
    EXPECT_VEC_NEAR(*w, ZrVector3(-1, 2.16f, 0));
    EXPECT_VEC_NEAR(epa.mpP[0], ZrVector3(-1, 1, -1));
    EXPECT_VEC_NEAR(epa.mpQ[0], ZrVector3(0, -1, -1));
}

TEST(ZrCollisionEpa, InitialPolytopeFromEachSimplexSize) {
    // Simplices of two, three and four vertices around the origin; the
    // polytope is a tetrahedron around it with its faces linked both ways.
    const ZrGeomAABB box(ZrAABB{{-1, -1, -1}, {1, 1, 1}});
    const ZrGeomSphere ball = makeGeomSphere({0.3f, 0.2f, 0.1f}, 0.5f);
    ZrCollisionGjk::Pair pair(&box, &ball);
    ZrCollisionGjk::Simplex s;
    auto put = [&](std::initializer_list<ZrVector3> w) {
        s.reset();
        for (const ZrVector3& p : w) {
            s.mW[s.mCount] = p;
            s.mP[s.mCount] = p;
            s.mQ[s.mCount] = ZrVector3();
            ++s.mCount;
        }
    };
    const struct {
        const char* what;
        std::initializer_list<ZrVector3> w;
    } cases[] = {
        {"segment", {{-1, -0.9f, -0.5f}, {1, 1.1f, 0.5f}}},
        {"triangle", {{-1, -1, 0.1f}, {2, -1, 0.1f}, {-1, 2, 0.1f}}},
        {"tetrahedron", {{-1, -1, -1}, {3, -1, -1}, {-1, 3, -1}, {-1, -1, 3}}},
    };
    for (const auto& k : cases) {
        put(k.w);
        ZrCollisionEpa epa;
        ASSERT_TRUE(epa.allocate());
        ASSERT_TRUE(epa.buildInitialPolytope(pair, s)) << k.what;
        EXPECT_EQ(epa.mVertexCount, 4) << k.what;
        EXPECT_EQ(epa.mHeapCount, 4) << k.what;
        EXPECT_TRUE(ZrCollisionEpa::isOriginInTetrahedron(epa.mpW[0], epa.mpW[1], epa.mpW[2], epa.mpW[3])) << k.what;
        EXPECT_TRUE(facesLinked(epa)) << k.what;
    }
    // The segment case takes three supports around the segment first: the
    // first along cross(axis, e) as it stands, e the axis of the segment's
    // smallest component (here z), so the margin term is 0.08 times its length.
    put({{-1, -0.9f, -0.5f}, {1, 1.1f, 0.5f}});
    ZrCollisionEpa epa;
    ASSERT_TRUE(epa.allocate());
    ASSERT_TRUE(epa.buildInitialPolytope(pair, s));
    const ZrVector3 axis = (s.mW[1] - s.mW[0]).normalized();
    const ZrVector3 d1 = axis.cross(ZrVector3(0, 0, 1));
    EXPECT_LT(d1.length(), 0.95f);
    pair.getSupport(d1);
    EXPECT_VEC_NEAR(epa.mpW[0], pair.mSupportA - pair.mSupportB + d1 * 0.08f);
    // A single vertex within the margin of the origin (the spheres' surfaces
    // 0.1 apart): no tetrahedron holds the origin, so no polytope.
    const ZrGeomSphere u = makeGeomSphere({0, 0, 0}, 1), v = makeGeomSphere({2.1f, 0, 0}, 1);
    ZrCollisionGjk::Pair touching(&u, &v);
    const ZrCollisionGjk::Simplex one = finalSimplex(u, v);
    ASSERT_EQ(one.mCount, 1);
    ZrCollisionEpa none;
    ASSERT_TRUE(none.allocate());
    EXPECT_FALSE(none.buildInitialPolytope(touching, one));
}

TEST(ZrCollisionEpa, SilhouetteOfAPointBeyondOneFace) {
    // The tetrahedron around the origin; a point far beyond the face (0, 1, 2)
    // sees that face only, so the horizon is its three edges, each named from
    // the neighbouring face across it.
    ZrCollisionEpa epa;
    fillVertices(epa, {{-1, -1, -1}, {3, -1, -1}, {-1, 3, -1}, {-1, -1, 3}});
    ZrCollisionGjk::Simplex s;
    s.reset();
    for (int k = 0; k < 4; ++k) {
        s.mW[k] = epa.mpW[k];
        ++s.mCount;
    }
    const ZrGeomSphere a = makeGeomSphere({0, 0, 0}, 1);
    ZrCollisionGjk::Pair pair(&a, &a);
    ASSERT_TRUE(epa.buildInitialPolytope(pair, s));
    Face* f = epa.mHeap[0];
    ASSERT_EQ(f->vertex[0], 0);
    const ZrVector3 w = ZrVector3(0.3f, 0.3f, -5);
    epa.mHorizonCount = 0;
    for (int e = 0; e < 3; ++e) epa.silhouette(f, e, w);
    ASSERT_EQ(epa.mHorizonCount, 3);
    for (int h = 0; h < 3; ++h) {
        const auto& edge = epa.mHorizon[h];
        EXPECT_EQ(edge.face, f->neighbour[h]);
        EXPECT_EQ(edge.edge, f->neighbourEdge[h]);
        EXPECT_FALSE(edge.face->removed);
    }
    // A point beyond the planes x = -1 (face 2) and y = -1 (face 1): from
    // face 2, the walk marks face 1 obsolete and the horizon is the outline
    // of the two, four edges on the faces that stay.
    for (int i = 0; i < 4; ++i) ASSERT_FALSE(epa.mHeap[i]->removed);
    const ZrVector3 beyond(-3, -3, 0.2f);
    epa.mHorizonCount = 0;
    for (int e = 0; e < 3; ++e) epa.silhouette(epa.mHeap[2], e, beyond);
    EXPECT_EQ(epa.mHorizonCount, 4);
    EXPECT_TRUE(epa.mHeap[1]->removed);
    EXPECT_FALSE(epa.mHeap[0]->removed || epa.mHeap[2]->removed || epa.mHeap[3]->removed);
    for (int h = 0; h < epa.mHorizonCount; ++h)
        EXPECT_TRUE(epa.mHorizon[h].face == epa.mHeap[0] || epa.mHorizon[h].face == epa.mHeap[3]) << h;
}

TEST(ZrCollisionEpa, OverlappingSpheresGiveTheirPenetration) {
    // Unit spheres 1.5 apart: points near (1, 0, 0) on A and (0.5, 0, 0) on
    // B, A's normal along +x, distance near -0.5, through `getPenetration` on
    // the final GJK simplex as through `hitConvex`.
    const ZrGeomSphere a = makeGeomSphere({0, 0, 0}, 1), b = makeGeomSphere({1.5f, 0, 0}, 1);
    ZrCollisionGjk::Pair pair(&a, &b);
    ZrCollisionEpa epa;
    Contact ca, cb;
    ASSERT_TRUE(epa.getPenetration(pair, finalSimplex(a, b), &ca, &cb));
    EXPECT_TRUE(ca.hit && cb.hit);
    EXPECT_VEC_NEAR(ca.pos, ZrVector3(1, 0, 0), 0.02f);
    EXPECT_VEC_NEAR(cb.pos, ZrVector3(0.5f, 0, 0), 0.02f);
    EXPECT_VEC_NEAR(ca.normal, ZrVector3(1, 0, 0), 0.05f);
    EXPECT_VEC_NEAR(cb.normal, -ca.normal, 0);
    EXPECT_NEAR(ca.dist, -0.5f, 0.005f);
    EXPECT_EQ(ca.dist, cb.dist);
    EXPECT_EQ(ca.travel, 0);
    epa.release();
    EXPECT_EQ(epa.mpW, nullptr);

    ZrCollisionGjk gjk;
    Contact ha, hb;
    ASSERT_TRUE(gjk.hitConvex(a, b, &ha, &hb));
    EXPECT_TRUE(sameContact(ha, ca));
    EXPECT_TRUE(sameContact(hb, cb));
}

TEST(ZrCollisionEpa, TouchingWithinTheMarginFailsWithRecords) {
    // Surfaces 0.1 apart: the first Minkowski point lies within the tolerance
    // of the origin, the simplex keeps one vertex, and no polytope holds the
    // origin. The answer alone is true; with records the query fails and the
    // records stay as created (only the given one written).
    const ZrGeomSphere a = makeGeomSphere({0, 0, 0}, 1), b = makeGeomSphere({2.1f, 0, 0}, 1);
    ZrCollisionGjk gjk;
    EXPECT_TRUE(gjk.hitConvex(a, b));
    Contact ca = sentinelContact(), cb = sentinelContact();
    EXPECT_FALSE(gjk.hitConvex(a, b, &ca, &cb));
    for (const Contact* c : {&ca, &cb}) {
        EXPECT_FALSE(c->hit);
        EXPECT_EQ(c->dist, ZrCollision::NO_CROSSING);
    }
    Contact only = sentinelContact();
    EXPECT_FALSE(gjk.hitConvex(a, b, &only, nullptr));
    EXPECT_EQ(only.dist, ZrCollision::NO_CROSSING);
}

TEST(ZrCollisionEpa, ApartWithinTheMarginGivesAGapAlongTheNormalTowardB) {
    // Surfaces 0.05 apart: the grown shapes overlap, so the polytope runs.
    // The final face's nearest point lies 0.03 out along +x; the points of
    // the shapes behind it lie 0.05 apart with B's farther along +x, so the
    // direction from A's point to B's turns back toward A beyond it. The
    // normal is the face's (A toward B) and the distance the positive gap.
    const ZrGeomSphere a = makeGeomSphere({0, 0, 0}, 1), b = makeGeomSphere({2.05f, 0, 0}, 1);
    ZrCollisionGjk gjk;
    Contact ca, cb;
    ASSERT_TRUE(gjk.hitConvex(a, b, &ca, &cb));
    EXPECT_VEC_NEAR(ca.normal, ZrVector3(1, 0, 0), 0.05f);
    EXPECT_VEC_NEAR(cb.normal, -ca.normal, 0);
    EXPECT_NEAR(ca.dist, 0.05f, 1e-3f);
    EXPECT_VEC_NEAR(ca.pos, ZrVector3(1, 0, 0), 2e-3f);
    EXPECT_VEC_NEAR(cb.pos, ZrVector3(1.05f, 0, 0), 2e-3f);
    // Just touching: the normal stays along x where pB - pA has no length.
    const ZrGeomSphere c = makeGeomSphere({2, 0, 0}, 1);
    ASSERT_TRUE(gjk.hitConvex(a, c, &ca, &cb));
    EXPECT_VEC_NEAR(ca.normal, ZrVector3(1, 0, 0), 0.05f);
    EXPECT_NEAR(ca.dist, 0, 1e-3f);
}

TEST(ZrCollisionEpa, ShapesAboutOneOriginGetTheirPenetration) {
    // One origin: GJK starts from the zero vector, whose support points make
    // a single vertex at the origin, and stops there. The shapes overlap
    // through and through; the polytope is grown from that vertex.
    const ZrGeomSphere big = makeGeomSphere({1, 1, 1}, 1), small = makeGeomSphere({1, 1, 1}, 0.5f);
    ZrCollisionGjk gjk;
    ASSERT_EQ(finalSimplex(big, small).mCount, 1);
    Contact ca, cb;
    ASSERT_TRUE(gjk.hitConvex(big, small, &ca, &cb));
    EXPECT_TRUE(ca.hit);
    EXPECT_NEAR(ca.dist, -1.5f, 0.02f);
    EXPECT_NEAR(ca.normal.length(), 1, 1e-4f);
    const ZrGeomAABB box(ZrAABB{{-1, -2, -3}, {1, 2, 3}});
    ASSERT_TRUE(gjk.hitConvex(box, box, &ca, &cb));
    EXPECT_NEAR(ca.dist, -2, 1e-3f);
    EXPECT_NEAR(std::fabs(ca.normal.x), 1, 1e-3f);
}

TEST(ZrCollisionEpa, OutOfFaceRoomAnswersWithTheFaceSelectedLast) {
    // A small sphere near the centre of a large one: around a round
    // difference the polytope spends its 128 face records before its nearest
    // face settles. Face creation then fails and the query answers from the
    // face it selected last: a unit normal, and a depth no less than the true
    // one (1.5 less the centres' distance), the reach along a normal a little off.
    const ZrVector3 centre(0.05f, 0.02f, 0);
    const ZrGeomSphere big = makeGeomSphere({0, 0, 0}, 1), small = makeGeomSphere(centre, 0.5f);
    ZrCollisionGjk::Pair pair(&big, &small);
    ZrCollisionEpa epa;
    Contact ca, cb;
    ASSERT_TRUE(epa.getPenetration(pair, finalSimplex(big, small), &ca, &cb));
    EXPECT_EQ(epa.mFaceSlotsUsed, ZrCollisionEpa::MAX_FACES);
    EXPECT_TRUE(ca.hit && cb.hit);
    EXPECT_NEAR(ca.normal.length(), 1, 1e-5f);
    EXPECT_GE(-ca.dist, 1.5f - centre.length() - 1e-4f);
    EXPECT_EQ(ca.dist, cb.dist);
}
