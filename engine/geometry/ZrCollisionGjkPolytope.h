#pragma once
// The GJK distance loop and the expanding polytope for any support pair: the
// template definitions behind the solver's pair forms, for callers that bring
// a pair of their own.

#include "engine/geometry/ZrCollisionEpa.h"
#include "engine/geometry/ZrCollisionGjk.h"

#include <cmath>
#include <new>
#include <type_traits>

namespace ZrCollision {

/// The margin by which a support pair grows the difference: the pair's own
/// `mMargin` where it has one, else GJK_MARGIN.
template <typename PairType> float getPairMargin(const PairType& pair) {
    if constexpr (requires { pair.mMargin; })
        return pair.mMargin;
    else
        return GJK_MARGIN;
}

/// Round shapes seen as a core and a radius around it: a sphere is its
/// centre, a capsule its axis. Other shapes are their own core, radius 0.
template <typename Shape>
inline constexpr bool IS_ROUND_SHAPE = std::is_same_v<Shape, ZrSphere> || std::is_same_v<Shape, ZrCapsule>;

template <typename Shape> float getCoreRadius(const Shape& shape) {
    if constexpr (IS_ROUND_SHAPE<Shape>)
        return shape.r;
    else
        return 0.0f;
}

/// The point of the core farthest along g (a capsule's p1 on a tie, as its support).
template <typename Shape> ZrVector3 getCoreSupport(const Shape& shape, const ZrVector3& g) {
    if constexpr (std::is_same_v<Shape, ZrSphere>)
        return shape.pos();
    else if constexpr (std::is_same_v<Shape, ZrCapsule>)
        return g.dot(shape.p0) > g.dot(shape.p1) ? shape.p0 : shape.p1;
    else
        return getSupportPoint(shape, g);
}

/// The support pair of the two cores, without a margin.
template <typename ShapeA, typename ShapeB> struct CorePair {
    const ShapeA* mpA = nullptr;
    const ShapeB* mpB = nullptr;
    ZrVector3 mSupportA;
    ZrVector3 mSupportB;
    float mMargin = 0;

    void getSupport(const ZrVector3& d) {
        const ZrVector3 g = xyz(d);
        mSupportA = xyz(getCoreSupport(*mpA, g));
        mSupportB = xyz(getCoreSupport(*mpB, -g));
    }
};

/// Which pairs `getPenetration` measures through their cores.
template <typename PairType> struct RoundPair {
    static constexpr bool VALUE = false;
    /// A pair of the engine's shapes without a radius.
    static constexpr bool FLAT = false;
};
template <typename ShapeA, typename ShapeB> struct RoundPair<ZrCollisionGjk::SupportPair<ShapeA, ShapeB>> {
    static constexpr bool VALUE = IS_ROUND_SHAPE<ShapeA> || IS_ROUND_SHAPE<ShapeB>;
    static constexpr bool FLAT = !VALUE;
};

/// The core pair of a support pair's two shapes, spelled out for compilers without
/// deduction of aggregate template arguments.
template <typename PairType>
using CorePairOf = CorePair<std::remove_cv_t<std::remove_pointer_t<decltype(PairType::mpA)>>,
                            std::remove_cv_t<std::remove_pointer_t<decltype(PairType::mpB)>>>;

}  // namespace ZrCollision

template <typename PairType> ZrVector3* ZrCollisionGjk::Polytope::addSupport(PairType& pair, const ZrVector3& d) {
    pair.getSupport(d);
    addVertex(pair.mSupportA - pair.mSupportB + d * ZrCollision::getPairMargin(pair), pair.mSupportA, pair.mSupportB);
    return &mpW[mVertexCount - 1];
}

template <typename PairType> int ZrCollisionGjk::Polytope::encloseOrigin(PairType& pair, const Simplex& start) {
    // The GJK loop stopped within its tolerance of the origin, which can leave
    // a simplex that only grazes it (a shallow overlap). The loop carries on
    // here without that stop until a tetrahedron holds the origin: toward it
    // from the nearest point, or across the point or segment it lies on.
    Simplex s = start;
    s.mTolerance = 1e-6f;
    s.mbNeedsUpdate = true;
    const float margin = ZrCollision::getPairMargin(pair);
    // Five candidate corners: three (t0, t1, t2) and two more on either side.
    ZrVector3 cw[5], cp[5], cq[5];
    auto setSupport = [&](int k, const ZrVector3& d) {
        pair.getSupport(d);
        cw[k] = ZrCollision::xyz(pair.mSupportA - pair.mSupportB + d * margin);
        cp[k] = pair.mSupportA;
        cq[k] = pair.mSupportB;
    };
    auto setVertex = [&](int k, int from) {
        cw[k] = s.mW[from];
        cp[k] = s.mP[from];
        cq[k] = s.mQ[from];
    };
    // The hull of the five is one tetrahedron of four of them, or two sharing
    // a triangle that the segment between the other two passes through.
    auto enclose = [&]() -> int {
        auto emit = [&](const int* order, int count) {
            for (int k = 0; k < count; ++k) addVertex(cw[order[k]], cp[order[k]], cq[order[k]]);
            return count;
        };
        for (int skip = 4; skip >= 0; --skip) {
            int t[4], m = 0;
            for (int k = 0; k < 5; ++k)
                if (k != skip) t[m++] = k;
            if (containsOrigin(cw[t[0]], cw[t[1]], cw[t[2]], cw[t[3]])) return emit(t, 4);
        }
        for (int i = 0; i < 5; ++i)
            for (int j = i + 1; j < 5; ++j) {
                int t[5], m = 0;
                for (int k = 0; k < 5; ++k)
                    if (k != i && k != j) t[m++] = k;
                t[3] = i;
                t[4] = j;
                const ZrVector3 &a = cw[t[0]], &b = cw[t[1]], &c = cw[t[2]], &p = cw[i], &q = cw[j];
                const ZrVector3 m3 = (b - a).cross(c - a);
                const float sp = m3.dot(p - a), sq = m3.dot(q - a);
                if (!(sp * sq < 0)) continue;
                const ZrVector3 x = p + (q - p) * (sp / (sp - sq));
                if ((b - a).cross(x - a).dot(m3) > 0 && (c - b).cross(x - b).dot(m3) > 0 &&
                    (a - c).cross(x - c).dot(m3) > 0)
                    return emit(t, 5);
            }
        return 0;
    };
    // The origin on the segment of the vertices i and j: the support points
    // in three directions across it, 120 degrees apart, and two along it. (A
    // triangle over the segment itself would keep the origin on its edge,
    // where no tetrahedron over it holds the origin strictly: two boxes about
    // one centre end so.)
    auto encloseSegment = [&](int i, int j) {
        const ZrVector3 a = (s.mW[j] - s.mW[i]).normalized();
        if (a.lengthSq() == 0) return 0;
        const ZrVector3 d1 = a.cross(std::fabs(a.x) < 0.57f ? ZrCollision::AXIS_X : ZrCollision::AXIS_Y).normalized();
        const ZrVector3 d2 = a.cross(d1);
        setSupport(0, d1);
        setSupport(1, d1 * -0.5f + d2 * 0.8660254f);
        setSupport(2, d1 * -0.5f - d2 * 0.8660254f);
        // The extremes along the line first: an end of the segment can be the
        // origin itself (a support taken along the zero vector).
        setSupport(3, -a);
        setSupport(4, a);
        if (const int corners = enclose()) return corners;
        setVertex(3, i);
        setVertex(4, j);
        return enclose();
    };
    auto addAlong = [&](const ZrVector3& d) {
        pair.getSupport(d);
        return s.add(pair.mSupportA - pair.mSupportB + d * margin, pair.mSupportA, pair.mSupportB);
    };
    for (int i = 0; i < 32; ++i) {
        if (s.mCount == 4 && containsOrigin(s.mW[0], s.mW[1], s.mW[2], s.mW[3])) {
            for (int k = 0; k < 4; ++k) addVertex(s.mW[k], s.mP[k], s.mQ[k]);
            return 4;
        }
        ZrVector3 v;
        s.mbNeedsUpdate = true;
        if (!s.closest(v)) return 0;
        if (v.lengthSq() > 1e-12f) {
            if (!addAlong(-v.normalized())) return 0;
            continue;
        }
        if (s.mCount == 2) return encloseSegment(0, 1);
        if (s.mCount == 3 || s.mCount == 4) break;
        // On a point: any direction.
        if (!addAlong(ZrCollision::AXIS_X)) return 0;
    }
    if (s.mCount != 3) return 0;
    // The origin lies on the triangle: with the support points on both sides
    // of it, the five points hold it, unless it lies on an edge of the
    // triangle, which the segment case then takes.
    for (int k = 0; k < 3; ++k) setVertex(k, k);
    const ZrVector3 n = (cw[1] - cw[0]).cross(cw[2] - cw[0]).normalized();
    setSupport(3, n);
    setSupport(4, -n);
    if (const int corners = enclose()) return corners;
    for (int k = 0; k < 3; ++k)
        if (const int corners = encloseSegment(k, (k + 1) % 3)) return corners;
    return 0;
}

template <typename PairType> bool ZrCollisionGjk::Polytope::build(PairType& pair, const Simplex& simplex) {
    mVertexCount = 0;
    mFaceSlotsUsed = 0;
    mHeapCount = 0;
    mRemovedCount = 0;
    mHorizonCount = 0;
    mbOverflow = false;
    auto takeSimplex = [&](int k) { addVertex(simplex.mW[k], simplex.mP[k], simplex.mQ[k]); };
    // The tetrahedron over the final simplex, when it holds the origin strictly.
    auto buildOverSimplex = [&]() -> bool {
        switch (simplex.mCount) {
        case 2: {
            // Three supports across the segment, 120 degrees apart about it,
            // then the end of the segment on the far side of their triangle.
            const ZrVector3 a = (simplex.mW[1] - simplex.mW[0]).normalized();
            const float ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
            ZrVector3 e;
            if (ay > ax)
                e = az > ax ? ZrCollision::AXIS_X : ZrCollision::AXIS_Z;
            else
                e = az > ay ? ZrCollision::AXIS_Y : ZrCollision::AXIS_Z;
            const ZrVector3 d1 = a.cross(e);
            const double angle = 1.0471975803375244;
            const ZrQuaternion r(float(a.x * std::sin(angle)), float(a.y * std::sin(angle)),
                                 float(a.z * std::sin(angle)), float(std::cos(angle)));
            const ZrVector3 d2 = r.rotate(d1), d3 = r.rotate(d2);
            addSupport(pair, d1);
            addSupport(pair, d2);
            addSupport(pair, d3);
            for (int k = 0; k < 2; ++k)
                if (containsOrigin(mpW[0], mpW[1], mpW[2], simplex.mW[k])) {
                    takeSimplex(k);
                    return true;
                }
            return false;
        }
        case 3: {
            // The triangle and the support on the origin's side of its plane.
            for (int k = 0; k < 3; ++k) takeSimplex(k);
            ZrVector3 n = (mpW[1] - mpW[0]).cross(mpW[2] - mpW[0]).normalized();
            if (!(-n.dot(mpW[0]) > 0)) n = -n;
            pair.getSupport(n);
            const ZrVector3 w = pair.mSupportA - pair.mSupportB + n * ZrCollision::getPairMargin(pair);
            if (!containsOrigin(mpW[0], mpW[1], mpW[2], w)) return false;
            addVertex(w, pair.mSupportA, pair.mSupportB);
            return true;
        }
        case 4:
            for (int k = 0; k < 4; ++k) takeSimplex(k);
            return containsOrigin(mpW[0], mpW[1], mpW[2], mpW[3]);
        default: return false;
        }
    };
    if (!buildOverSimplex()) {
        // The tetrahedron over the simplex misses the origin when the simplex
        // ends through it (GJK stops within its tolerance of the origin: on a
        // segment or triangle through it, or at one vertex after a start from
        // the zero vector). The shapes overlap all the same; the GJK loop run
        // on without that stop finds the corners around it.
        mVertexCount = 0;
        const int corners = encloseOrigin(pair, simplex);
        if (corners == 0) return false;
        if (corners == 5) return linkDoublePyramid();
    }
    Face* f012 = createFace(0, 1, 2);
    Face* f031 = createFace(0, 3, 1);
    Face* f023 = createFace(0, 2, 3);
    Face* f132 = createFace(1, 3, 2);
    if (!f012 || !f031 || !f023 || !f132) return false;
    link(f012, 0, f031, 2);
    link(f012, 1, f132, 2);
    link(f012, 2, f023, 0);
    link(f031, 0, f023, 2);
    link(f031, 1, f132, 0);
    link(f023, 1, f132, 1);
    return true;
}

template <typename PairType>
bool ZrCollisionGjk::Polytope::expand(PairType& pair, const Simplex& simplex, ZrCollision::Contact* contactA,
                                      ZrCollision::Contact* contactB) {
    if (!mpW && !allocate()) return false;
    if (!build(pair, simplex)) return false;
    ZrVector3 prev(ZrCollision::NO_CROSSING, ZrCollision::NO_CROSSING, ZrCollision::NO_CROSSING);
    // The face selected last, kept by value: after a stop that follows its
    // removal (no room for faces or horizon, 1024 steps) its heap slot holds
    // another face (the heap's last entry, or one of the half-rebuilt
    // polytope), and face creation may have reused its record.
    Face nearest;
    bool haveNearest = false;
    for (int step = 0; step < MAX_STEPS && mHeapCount > 0; ++step) {
        const int k = findNearestFace();
        if (mHeapCount == 0) break;
        Face* f = mHeap[k];
        nearest = *f;
        haveNearest = true;
        const ZrVector3 d = f->d > 0 ? -f->normal : f->normal;
        pair.getSupport(d);
        const ZrVector3 w = ZrCollision::xyz(pair.mSupportA - pair.mSupportB + d * ZrCollision::getPairMargin(pair));
        const ZrVector3 change = w - prev;
        if (std::fabs(change.x) <= ZrCollision::EPSILON && std::fabs(change.y) <= ZrCollision::EPSILON &&
            std::fabs(change.z) <= ZrCollision::EPSILON)
            break;
        prev = w;
        if (mTolerance > w.dot(d) - f->nearest.length()) break;
        mHeap[k] = mHeap[--mHeapCount];
        f->removed = true;
        if (mRemovedCount < MAX_FACES) mRemoved[mRemovedCount++] = f;
        if (mVertexCount >= MAX_VERTICES) return false;
        const int n = mVertexCount;
        addVertex(w, pair.mSupportA, pair.mSupportB);
        mHorizonCount = 0;
        for (int e = 0; e < 3 && !mbOverflow; ++e) findHorizon(f, e, w);
        if (mbOverflow || mHorizonCount == 0) break;
        Face* first = nullptr;
        Face* previous = nullptr;
        bool created = true;
        for (int h = 0; h < mHorizonCount; ++h) {
            Face* g = mHorizon[h].face;
            const int e = mHorizon[h].edge;
            Face* nf = createFace(g->vertex[(e + 1) % 3], g->vertex[e], n);
            if (!nf) {
                created = false;
                break;
            }
            link(g, e, nf, 0);
            if (previous) link(nf, 2, previous, 1);
            if (!first) first = nf;
            previous = nf;
        }
        if (!created) break;
        link(previous, 1, first, 2);
    }
    if (!haveNearest) return false;
    const Face* f = &nearest;
    const int a = f->vertex[0], b = f->vertex[1], c = f->vertex[2];
    const ZrVector3 e1 = mpW[b] - mpW[a], e2 = mpW[c] - mpW[a], q = f->nearest - mpW[a];
    const ZrVector3 n2 = f->normal.cross(e2), n1 = f->normal.cross(e1);
    const float den1 = n2.dot(e1), den2 = n1.dot(e2);
    if (std::fabs(den1) < ZrCollision::EPSILON || std::fabs(den2) < ZrCollision::EPSILON) return false;
    const float l1 = n2.dot(q) / den1, l2 = n1.dot(q) / den2;
    const ZrVector3 pa = mpP[a] + (mpP[b] - mpP[a]) * l1 + (mpP[c] - mpP[a]) * l2;
    const ZrVector3 pb = mpQ[a] + (mpQ[b] - mpQ[a]) * l1 + (mpQ[c] - mpQ[a]) * l2;
    // The normal is the face's, turned away from the origin: the direction
    // from A toward B. Taken from pB - pA instead, it turns to noise as the
    // depth goes to 0, and for shapes that lie apart but within the margin
    // (the grown difference holds the origin, the shapes do not touch) it
    // points from B back toward A, with a negative distance for the gap.
    const ZrVector3 m = ZrCollision::xyz(f->d > 0 ? -f->normal : f->normal);
    // The depth is the reach of the ungrown difference along that normal,
    // signed: moving B by it along m leaves the shapes just touching.
    pair.getSupport(m);
    const float depth = (pair.mSupportA - pair.mSupportB).dot(m);
    ZrCollision::writeContact(contactA, pa, m, -depth, 0, true);
    ZrCollision::writeContact(contactB, pb, -m, -depth, 0, true);
    return true;
}

template <typename PairType>
bool ZrCollisionGjk::getPenetration(PairType& pair, const ZrVector3& start, ZrCollision::Contact* contactA,
                                    ZrCollision::Contact* contactB) {
    if constexpr (ZrCollision::RoundPair<PairType>::VALUE) {
        bool hit = false;
        if (getPenetrationOfCores(pair, start, contactA, contactB, hit)) return hit;
    }
    if constexpr (ZrCollision::RoundPair<PairType>::FLAT) {
        return getPenetration(pair, start, contactA, contactB,
                              [&](Polytope& polytope, const Simplex& simplex, ZrCollision::Contact* ca,
                                  ZrCollision::Contact* cb) {
                                  // Grown by the margin, the difference of two polytopes has
                                  // rounded corners that the expansion only nears, and the
                                  // face it stops on leans off the true one. Without it the
                                  // faces are the difference's own; shapes apart but within
                                  // the margin have no such polytope and take the grown one.
                                  ZrCollision::CorePairOf<PairType> bare{pair.mpA, pair.mpB, {}, {}, 0.0f};
                                  Simplex bareSimplex = simplex;
                                  for (int k = 0; k < bareSimplex.mCount; ++k)
                                      bareSimplex.mW[k] = ZrCollision::xyz(simplex.mP[k] - simplex.mQ[k]);
                                  if (polytope.expand(bare, bareSimplex, ca, cb)) return true;
                                  return polytope.expand(pair, simplex, ca, cb);
                              });
    }
    return getPenetration(pair, start, contactA, contactB,
                          [&](Polytope& polytope, const Simplex& simplex, ZrCollision::Contact* ca,
                              ZrCollision::Contact* cb) { return polytope.expand(pair, simplex, ca, cb); });
}

template <typename PairType>
bool ZrCollisionGjk::getPenetrationOfCores(PairType& pair, const ZrVector3& start, ZrCollision::Contact* contactA,
                                           ZrCollision::Contact* contactB, bool& hit) {
    // The radii of round shapes act as a margin: while their cores (a centre,
    // an axis) lie apart, the closest points of the cores, set out by the
    // radii along the line between them, are the contact of the shapes, exact
    // however deep they overlap. A polytope around a round shape only comes
    // near its surface with many faces.
    ZrCollision::CorePairOf<PairType> core{pair.mpA, pair.mpB, {}, {}, 0.0f};
    bool coresMeet = false;
    ZrCollision::Contact ca, cb;
    (void)getPenetration(
        core, start, &ca, &cb,
        [&](Polytope&, const Simplex&, ZrCollision::Contact*, ZrCollision::Contact*) {
            coresMeet = true;
            return false;
        },
        CORE_EPS);
    // Cores that meet (or nearly: no normal between them) leave the pair to
    // the polytope around the shapes themselves.
    if (coresMeet || !(ca.dist * ca.dist >= CORE_EPS)) return false;
    const float ra = ZrCollision::getCoreRadius(*pair.mpA), rb = ZrCollision::getCoreRadius(*pair.mpB);
    const float dist = ca.dist - ra - rb;
    // The answer of the loop on the shapes grown by the margin: their gap
    // within the root of the tolerance counts as overlap.
    const float grown = dist - ZrCollision::GJK_MARGIN;
    hit = grown <= 0 || mEps > grown * grown;
    if (contactA || contactB) {
        ZrCollision::writeContact(contactA, ca.pos + ca.normal * ra, ca.normal, dist, 0, hit);
        ZrCollision::writeContact(contactB, cb.pos + cb.normal * rb, cb.normal, dist, 0, hit);
    }
    return true;
}

template <typename PairType, typename Expand>
bool ZrCollisionGjk::getPenetration(PairType& pair, const ZrVector3& start, ZrCollision::Contact* contactA,
                                    ZrCollision::Contact* contactB, Expand expand, float eps) {
    if (eps < 0) eps = mEps;
    Simplex& simplex = mSimplex;
    simplex.reset();
    ZrVector3 v = ZrCollision::xyz(start);
    ZrVector3 u = v.normalized();
    // The Minkowski point along -u: A's support along -u less B's along u, less the margin.
    auto query = [&] {
        pair.getSupport(-u);
        return ZrCollision::xyz(pair.mSupportA - pair.mSupportB - u * ZrCollision::getPairMargin(pair));
    };
    ZrVector3 w = query();
    const bool wantsRecord = contactA || contactB;
    for (uint32_t i = 0; i < mIterationLimit; ++i) {
        // Without records only the answer counts: every point of the difference
        // lies at least u.w from the origin along u, and the loop's v is such a
        // point (the start is A's point less B's), so once u.w is past the
        // tolerance the pair cannot come out touching.
        const float gap = u.dot(w);
        if (!wantsRecord && gap > 0 && gap * gap > eps) return false;
        if (1e-4f * v.lengthSq() >= v.lengthSq() - v.dot(w)) {
            if (i == 0) (void)simplex.add(w, pair.mSupportA, pair.mSupportB);
            break;
        }
        if (!simplex.add(w, pair.mSupportA, pair.mSupportB)) break;
        if (!simplex.closest(v)) return false;
        if (eps > v.lengthSq()) break;
        u = v.normalized();
        w = query();
    }
    if (eps > v.lengthSq()) {
        if (!wantsRecord) return true;
        ZrCollisionEpa polytope;
        polytope.mTolerance = mPolytopeTolerance;
        ZrCollision::Contact la, lb;
        const bool hit = expand(polytope, simplex, &la, &lb);
        if (contactA) *contactA = la;
        if (contactB) *contactB = lb;
        return hit;
    }
    if (!wantsRecord) return false;
    ZrVector3 pa, pb, ab, ba;
    simplex.getClosestPoints(pa, pb, ab, ba, ZrVector3(), ZrVector3());
    const float dist = ab.length();
    ZrCollision::writeContact(contactA, pa, ab.normalized(), dist, 0, false);
    ZrCollision::writeContact(contactB, pb, ba.normalized(), dist, 0, false);
    return false;
}
