// GJK queries: distance, penetration depth and sweeps of the engine's GJK
// solver against Bullet's GJK/EPA (btGjkEpaSolver2) and its sub-simplex
// convex cast, on the same seeded pairs.
//
// Groups:
//   gjk_distance/*   256 pairs of 26-vertex hulls (a sphere-like hull scaled
//                    by 0.6 to 1.2 and rotated), centres 2.5 to 3.5 apart.
//   penetration/*    the same hulls with centres 0.1 to 0.8 apart.
//   depth_exact/*    1,024 overlapping pairs whose depth is known in closed
//                    form (sphere/sphere, sphere/box, axis-aligned box/box).
//   sweep/*          1,024 capsules moved against boxes, oriented boxes,
//                    triangles and spheres (10 to 50 % touching): ours is the
//                    capsule sweep, Bullet the sub-simplex convex cast.
// Before the run a table gives, per group, the largest difference from
// Bullet (distance and hull depth), the largest error of the depth against
// the closed form (in % of the depth), and the hits each side found against
// a fine march of the exact distance.
#include "engine/geometry/ZrCollisionGjkPolytope.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "bench/ZrBenchHulls.h"

#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btSubSimplexConvexCast.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

using ZrCollision::Contact;

// ---------------------------------------------------------------------------
// Hulls.

/// A hull of the workload.
struct Hull {
    ZrVector3 points[HULL_POINTS];
    ZrVector3 centre;
};

Hull makeHull(const ZrVector3& centre) {
    Hull h;
    h.centre = centre;
    makeHullPoints(h.points, centre);
    return h;
}

ZrVector3 hullSupport(const Hull& h, const ZrVector3& d) {
    int best = 0;
    float bestDot = h.points[0].dot(d);
    for (int k = 1; k < HULL_POINTS; ++k) {
        const float s = h.points[k].dot(d);
        if (s > bestDot) bestDot = s, best = k;
    }
    return h.points[best];
}

/// A support pair of two hulls for the solver's templates.
struct HullPair {
    const Hull* mpA;
    const Hull* mpB;
    ZrVector3 mSupportA, mSupportB;
    void getSupport(const ZrVector3& d) {
        mSupportA = hullSupport(*mpA, d);
        mSupportB = hullSupport(*mpB, -d);
    }
};

std::unique_ptr<btConvexHullShape> bulletHull(const Hull& h) {
    auto s = std::make_unique<btConvexHullShape>();
    for (const ZrVector3& p : h.points) s->addPoint(bt(p - h.centre), false);
    s->recalcLocalAabb();
    s->setMargin(0);
    return s;
}

struct HullSet {
    std::vector<Hull> a, b;
    std::vector<std::unique_ptr<btConvexHullShape>> ba, bb;
};

HullSet makeHulls(float lo, float hi) {
    HullSet s;
    for (int i = 0; i < 256; ++i) {
        const ZrVector3 c(uniform(-5, 5), uniform(-5, 5), uniform(-5, 5));
        s.a.push_back(makeHull(c));
        s.b.push_back(makeHull(c + unit() * uniform(lo, hi)));
        s.ba.push_back(bulletHull(s.a.back()));
        s.bb.push_back(bulletHull(s.b.back()));
    }
    return s;
}

const HullSet& apartHulls() {
    static const HullSet s = makeHulls(2.5f, 3.5f);
    return s;
}
const HullSet& overlappingHulls() {
    static const HullSet s = makeHulls(0.1f, 0.8f);
    return s;
}

float oursHull(const Hull& a, const Hull& b) {
    ZrCollisionGjk gjk;
    HullPair pair{&a, &b, {}, {}};
    Contact c;
    gjk.getPenetration(pair, a.centre - b.centre, &c);
    return c.dist;
}

float bulletHull(const btConvexHullShape* a, const Hull& ha, const btConvexHullShape* b, const Hull& hb,
                 bool penetrating) {
    btGjkEpaSolver2::sResults r;
    const btTransform ta = at(ha.centre), tb = at(hb.centre);
    const btVector3 guess = bt(ha.centre - hb.centre);
    if (penetrating) return btGjkEpaSolver2::Penetration(a, ta, b, tb, guess, r) ? r.distance : NAN;
    return btGjkEpaSolver2::Distance(a, ta, b, tb, guess, r) ? r.distance : NAN;
}

template <bool PENETRATING>
void hullOurs(benchmark::State& state) {
    const HullSet& s = PENETRATING ? overlappingHulls() : apartHulls();
    for (auto _ : state)
        for (size_t i = 0; i < s.a.size(); ++i) benchmark::DoNotOptimize(oursHull(s.a[i], s.b[i]));
    state.SetItemsProcessed(int64_t(state.iterations() * s.a.size()));
}

template <bool PENETRATING>
void hullBullet(benchmark::State& state) {
    const HullSet& s = PENETRATING ? overlappingHulls() : apartHulls();
    for (auto _ : state)
        for (size_t i = 0; i < s.a.size(); ++i)
            benchmark::DoNotOptimize(bulletHull(s.ba[i].get(), s.a[i], s.bb[i].get(), s.b[i], PENETRATING));
    state.SetItemsProcessed(int64_t(state.iterations() * s.a.size()));
}

BENCHMARK(hullOurs<false>)->Name("gjk_distance/ours");
BENCHMARK(hullBullet<false>)->Name("gjk_distance/bullet");
BENCHMARK(hullOurs<true>)->Name("penetration/ours");
BENCHMARK(hullBullet<true>)->Name("penetration/bullet");

// ---------------------------------------------------------------------------
// Depths known in closed form.

struct ExactPair {
    int kind = 0;  // 0 sphere/sphere, 1 sphere/box, 2 box/box
    ZrSphere sa, sb;
    ZrAABB ba, bb;
    double depth = 0;  ///< exact, of the shapes as stored
    std::unique_ptr<btConvexShape> qa, qb;
    btTransform ta, tb;
};

/// The depth of the shapes as stored (their float corners, centres and
/// radii), in double: the values the pair was made from round on their way
/// into the shapes, by up to half a unit in the last place of the
/// coordinates, which on a shallow overlap is a sizeable part of the depth.
double exactDepth(const ExactPair& p) {
    auto coord = [](const ZrVector3& v, int axis) { return double((&v.x)[axis]); };
    if (p.kind == 0) {
        double sq = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const double d = coord(p.sb.pos(), axis) - coord(p.sa.pos(), axis);
            sq += d * d;
        }
        return double(p.sa.r) + double(p.sb.r) - std::sqrt(sq);
    }
    if (p.kind == 1) {
        // The centre lies outside the box: the depth is the radius less its distance.
        double sq = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const double x = coord(p.sa.pos(), axis);
            const double d = std::max({coord(p.ba.minpos, axis) - x, x - coord(p.ba.maxpos, axis), 0.0});
            sq += d * d;
        }
        return double(p.sa.r) - std::sqrt(sq);
    }
    // The smallest overlap of the three axes.
    double depth = INFINITY;
    for (int axis = 0; axis < 3; ++axis)
        depth = std::min({depth, coord(p.ba.maxpos, axis) - coord(p.bb.minpos, axis),
                          coord(p.bb.maxpos, axis) - coord(p.ba.minpos, axis)});
    return depth;
}

std::vector<ExactPair> makeExactPairs() {
    std::vector<ExactPair> v(1024);
    for (size_t i = 0; i < v.size(); ++i) {
        ExactPair& p = v[i];
        p.kind = int(i % 3);
        const ZrVector3 c(uniform(-5, 5), uniform(-5, 5), uniform(-5, 5));
        const ZrVector3 ea(uniform(0.3f, 1), uniform(0.3f, 1), uniform(0.3f, 1));
        const ZrVector3 eb(uniform(0.3f, 1), uniform(0.3f, 1), uniform(0.3f, 1));
        const float ra = uniform(0.3f, 1), rb = uniform(0.3f, 1);
        p.ta.setIdentity();
        p.tb.setIdentity();
        if (p.kind == 0) {
            const ZrVector3 cb = c + unit() * uniform(0.1f, ra + rb - 0.05f);
            p.sa = ZrSphere(c, ra);
            p.sb = ZrSphere(cb, rb);
            p.qa = std::make_unique<btSphereShape>(ra);
            p.qb = std::make_unique<btSphereShape>(rb);
            p.tb.setOrigin(bt(cb));
        } else if (p.kind == 1) {
            // A sphere whose centre lies outside the box, nearest a face.
            p.ba = {c - eb, c + eb};
            const int axis = int(uniform(0, 2.999f));
            ZrVector3 s = c + ZrVector3(uniform(-0.9f, 0.9f) * eb.x, uniform(-0.9f, 0.9f) * eb.y,
                                        uniform(-0.9f, 0.9f) * eb.z);
            const float gap = uniform(0.05f, ra - 0.05f);
            (&s.x)[axis] = (&c.x)[axis] + (&eb.x)[axis] + gap;
            p.sa = ZrSphere(s, ra);
            p.qa = std::make_unique<btSphereShape>(ra);
            p.qb = std::make_unique<btBoxShape>(bt(eb));
            p.qb->setMargin(0);
            p.tb.setOrigin(bt(c));
        } else {
            // Boxes offset along mostly one axis: the depth is the smallest overlap of the three.
            const ZrVector3 off(uniform(-1, 1) * (ea.x + eb.x), uniform(-1, 1) * (ea.y + eb.y),
                                uniform(-1, 1) * (ea.z + eb.z));
            p.ba = {c - ea, c + ea};
            p.bb = {c + off - eb, c + off + eb};
            p.qa = std::make_unique<btBoxShape>(bt(ea));
            p.qb = std::make_unique<btBoxShape>(bt(eb));
            p.qa->setMargin(0);
            p.qb->setMargin(0);
            p.tb.setOrigin(bt(c + off));
        }
        p.ta.setOrigin(bt(p.kind == 0 ? c : p.kind == 1 ? p.sa.pos() : c));
        p.depth = exactDepth(p);
    }
    return v;
}

const std::vector<ExactPair>& exactPairs() {
    static const std::vector<ExactPair> v = makeExactPairs();
    return v;
}

float oursDepth(const ExactPair& p) {
    ZrCollisionGjk gjk;
    Contact c;
    auto run = [&](const auto& a, const auto& b, const ZrVector3& start) {
        ZrCollisionGjk::SupportPair pair(&a, &b);
        return gjk.getPenetration(pair, start, &c);
    };
    bool hit;
    if (p.kind == 0)
        hit = run(p.sa, p.sb, p.sa.pos() - p.sb.pos());
    else if (p.kind == 1)
        hit = run(p.sa, p.ba, p.sa.pos() - (p.ba.minpos + p.ba.maxpos) * 0.5f);
    else
        hit = run(p.ba, p.bb, (p.ba.minpos + p.ba.maxpos - p.bb.minpos - p.bb.maxpos) * 0.5f);
    return hit ? -c.dist : NAN;
}

float bulletDepth(const ExactPair& p) {
    btGjkEpaSolver2::sResults r;
    const btVector3 guess = p.ta.getOrigin() - p.tb.getOrigin();
    return btGjkEpaSolver2::Penetration(p.qa.get(), p.ta, p.qb.get(), p.tb, guess, r) ? -r.distance : NAN;
}

void depthOurs(benchmark::State& state) {
    for (auto _ : state)
        for (const ExactPair& p : exactPairs()) benchmark::DoNotOptimize(oursDepth(p));
    state.SetItemsProcessed(int64_t(state.iterations() * exactPairs().size()));
}
void depthBullet(benchmark::State& state) {
    for (auto _ : state)
        for (const ExactPair& p : exactPairs()) benchmark::DoNotOptimize(bulletDepth(p));
    state.SetItemsProcessed(int64_t(state.iterations() * exactPairs().size()));
}
BENCHMARK(depthOurs)->Name("depth_exact/ours");
BENCHMARK(depthBullet)->Name("depth_exact/bullet");

// ---------------------------------------------------------------------------
// Capsule sweeps.

struct SweepPair {
    int kind = 0;  // 0 box, 1 oriented box, 2 triangle, 3 sphere
    ZrCapsule capsule;
    ZrVector3 move;
    ZrAABB box;
    ZrOBB obb;
    ZrTriangle tri;
    ZrSphere sphere;
    std::unique_ptr<btCapsuleShape> qa;
    std::unique_ptr<btConvexShape> qb;
    btTransform fromA, toA, tb;
};

std::vector<SweepPair> makeSweeps() {
    std::vector<SweepPair> v(1024);
    for (size_t i = 0; i < v.size(); ++i) {
        SweepPair& p = v[i];
        p.kind = int(i % 4);
        const ZrVector3 c(uniform(-5, 5), uniform(-5, 5), uniform(-5, 5));
        p.tb.setIdentity();
        p.tb.setOrigin(bt(c));
        const ZrVector3 e(uniform(0.3f, 1), uniform(0.3f, 1), uniform(0.3f, 1));
        switch (p.kind) {
            case 0:
                p.box = {c - e, c + e};
                p.qb = std::make_unique<btBoxShape>(bt(e));
                break;
            case 1: {
                const ZrVector3 angles(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3));
                p.obb.coord = ZrMatrix44::makeRotationXYZ(angles, c);
                p.obb.extent = e;
                p.qb = std::make_unique<btBoxShape>(bt(e));
                const ZrVector3 x = p.obb.coord.axis(0), y = p.obb.coord.axis(1), z = p.obb.coord.axis(2);
                p.tb.setBasis(btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z));
                break;
            }
            case 2: {
                const ZrVector3 a = c + unit() * 1.2f, b = c + unit() * 1.2f, d = c + unit() * 1.2f;
                p.tri = {a, b, d};
                p.qb = std::make_unique<btTriangleShape>(bt(a - c), bt(b - c), bt(d - c));
                break;
            }
            default:
                p.sphere = ZrSphere(c, e.x);
                p.qb = std::make_unique<btSphereShape>(e.x);
                break;
        }
        if (p.kind != 3) p.qb->setMargin(0);
        const ZrVector3 dir = unit();
        const ZrVector3 aim = c + unit() * uniform(0, 2.2f);
        const ZrVector3 start = aim - dir * uniform(2.5f, 3.5f);
        const ZrVector3 half = unit() * uniform(0.2f, 0.6f);
        p.capsule = {start - half, start + half, uniform(0.2f, 0.5f)};
        p.move = dir * uniform(2.0f, 5.0f);
        p.qa = std::make_unique<btCapsuleShape>(p.capsule.r, 2 * half.length());
        p.fromA.setIdentity();
        p.fromA.setRotation(shortestArcQuat(btVector3(0, 1, 0), bt(half.normalized())));
        p.fromA.setOrigin(bt(start));
        p.toA = p.fromA;
        p.toA.setOrigin(bt(start + p.move));
    }
    return v;
}

const std::vector<SweepPair>& sweeps() {
    static const std::vector<SweepPair> v = makeSweeps();
    return v;
}

/// Our sweep: the fraction of the move at the first contact, or NaN.
float oursSweep(const SweepPair& p) {
    float t = 0;
    bool hit = false;
    switch (p.kind) {
        case 0: hit = ZrCollision::sweepCapsuleAABB(p.capsule, p.box, p.move, &t); break;
        case 1: hit = ZrCollision::sweepCapsuleOBB(p.capsule, p.obb, p.move, &t); break;
        case 2: hit = ZrCollision::sweepCapsuleTriangle(p.capsule, p.tri, p.move, &t); break;
        default: hit = ZrCollision::sweepCapsuleSphere(p.capsule, p.sphere, p.move, &t); break;
    }
    return hit ? t / p.move.length() : NAN;
}

float bulletSweep(const SweepPair& p) {
    btVoronoiSimplexSolver simplex;
    btSubsimplexConvexCast cast(p.qa.get(), p.qb.get(), &simplex);
    btConvexCast::CastResult r;
    return cast.calcTimeOfImpact(p.fromA, p.toA, p.tb, p.tb, r) ? r.m_fraction : NAN;
}

/// The exact distance along the move by a fine march (Bullet's GJK/EPA at
/// each step): the first fraction at which the shapes touch, or NaN.
float referenceSweep(const SweepPair& p) {
    auto dist = [&](float f) {
        btTransform ta = p.fromA;
        ta.setOrigin(p.fromA.getOrigin() + bt(p.move) * f);
        btGjkEpaSolver2::sResults r;
        // The solver measures the shapes' cores: the capsule's and the
        // sphere's radii are their margins.
        if (btGjkEpaSolver2::Distance(p.qa.get(), ta, p.qb.get(), p.tb, btVector3(1, 0, 0), r))
            return r.distance - p.qa->getMargin() - p.qb->getMargin();
        return btScalar(-1);
    };
    constexpr int STEPS = 400;
    for (int k = 0; k <= STEPS; ++k)
        if (dist(float(k) / STEPS) <= 0) {
            float lo = float(std::max(k - 1, 0)) / STEPS, hi = float(k) / STEPS;
            for (int it = 0; it < 24; ++it) {
                const float mid = (lo + hi) / 2;
                (dist(mid) <= 0 ? hi : lo) = mid;
            }
            return hi;
        }
    return NAN;
}

void sweepOurs(benchmark::State& state) {
    for (auto _ : state)
        for (const SweepPair& p : sweeps()) benchmark::DoNotOptimize(oursSweep(p));
    state.SetItemsProcessed(int64_t(state.iterations() * sweeps().size()));
}
void sweepBullet(benchmark::State& state) {
    for (auto _ : state)
        for (const SweepPair& p : sweeps()) benchmark::DoNotOptimize(bulletSweep(p));
    state.SetItemsProcessed(int64_t(state.iterations() * sweeps().size()));
}
BENCHMARK(sweepOurs)->Name("sweep/ours");
BENCHMARK(sweepBullet)->Name("sweep/bullet");

// ---------------------------------------------------------------------------
// Agreement, printed before the timings.

struct Agreement {
    Agreement() {
        double hullDistance = 0, hullDepth = 0;
        for (int pen = 0; pen < 2; ++pen) {
            const HullSet& s = pen ? overlappingHulls() : apartHulls();
            for (size_t i = 0; i < s.a.size(); ++i) {
                const float ours = oursHull(s.a[i], s.b[i]);
                const float ref = bulletHull(s.ba[i].get(), s.a[i], s.bb[i].get(), s.b[i], pen);
                if (std::isnan(ref)) continue;
                double& worst = pen ? hullDepth : hullDistance;
                worst = std::max(worst, double(std::fabs(ours - ref)));
            }
        }
        std::printf("hulls: largest difference from Bullet: distance %.3g, depth %.3g\n", hullDistance, hullDepth);
        const char* names[3] = {"sphere/sphere", "sphere/box", "box/box"};
        double ours[3] = {}, bullet[3] = {};
        for (const ExactPair& p : exactPairs()) {
            ours[p.kind] = std::max(ours[p.kind], double(std::fabs(oursDepth(p) - p.depth) / p.depth));
            bullet[p.kind] = std::max(bullet[p.kind], double(std::fabs(bulletDepth(p) - p.depth) / p.depth));
        }
        for (int k = 0; k < 3; ++k)
            std::printf("depth %-14s largest error: ours %.3g %%, bullet %.3g %%\n", names[k], 100 * ours[k],
                        100 * bullet[k]);
        int truth = 0, oursFound = 0, bulletFound = 0, oursFalse = 0, bulletFalse = 0;
        double oursTime = 0, bulletTime = 0;
        for (const SweepPair& p : sweeps()) {
            const float ref = referenceSweep(p), o = oursSweep(p), b = bulletSweep(p);
            if (!std::isnan(ref) && ref > 0) {
                ++truth;
                if (!std::isnan(o)) ++oursFound, oursTime = std::max(oursTime, double(std::fabs(o - ref)) * p.move.length());
                if (!std::isnan(b)) ++bulletFound, bulletTime = std::max(bulletTime, double(std::fabs(b - ref)) * p.move.length());
            } else if (std::isnan(ref)) {
                oursFalse += !std::isnan(o);
                bulletFalse += !std::isnan(b);
            }
        }
        std::printf("sweeps: %d true hits; found by ours %d (largest error %.3g along the move, %d false), by "
                    "bullet %d (largest error %.3g, %d false)\n",
                    truth, oursFound, oursTime, oursFalse, bulletFound, bulletTime, bulletFalse);
    }
};
const Agreement gAgreement;

}  // namespace
