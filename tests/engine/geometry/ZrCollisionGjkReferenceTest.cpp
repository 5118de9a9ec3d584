// The GJK queries on seeded random convex pairs against answers computed
// another way: closed forms for spheres and capsules (the segment distance is
// written here on its own), Bullet's GJK and EPA for boxes, oriented boxes,
// triangles and the mixed pairs.
#include "ZrGeomTestUtil.h"
#include "engine/geometry/ZrCollisionGjkPolytope.h"
#include "engine/geometry/ZrCollisionSweep.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using ZrCollision::Contact;
using ZrCollision::GJK_MARGIN;

// ---------------------------------------------------------------------------
// Closed forms, in double precision.

struct D3 {
    double x = 0, y = 0, z = 0;
    D3() = default;
    D3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    explicit D3(const ZrVector3& v) : x(v.x), y(v.y), z(v.z) {}
    D3 operator+(const D3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    D3 operator-(const D3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    D3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const D3& o) const { return x * o.x + y * o.y + z * o.z; }
};

double pointSegmentDistance(const D3& p, const D3& a, const D3& b) {
    const D3 ab = b - a;
    const double len2 = ab.dot(ab);
    const double t = len2 > 0 ? std::clamp((p - a).dot(ab) / len2, 0.0, 1.0) : 0.0;
    const D3 d = p - (a + ab * t);
    return std::sqrt(d.dot(d));
}

/// Distance of the segments p0-p1 and q0-q1: |p(s) - q(t)|^2 is a convex
/// quadratic over the unit square, so its minimum is the stationary point when
/// that lies inside, and otherwise lies on the square's border, where one
/// parameter is 0 or 1 and the distance is that of an end point to the other
/// segment.
double segmentSegmentDistance(const D3& p0, const D3& p1, const D3& q0, const D3& q1) {
    const D3 u = p1 - p0, v = q1 - q0, w = p0 - q0;
    const double a = u.dot(u), b = u.dot(v), c = v.dot(v), d = u.dot(w), e = v.dot(w);
    const double det = a * c - b * b;
    if (det > 1e-12 * a * c) {
        const double s = (b * e - c * d) / det, t = (a * e - b * d) / det;
        if (s >= 0 && s <= 1 && t >= 0 && t <= 1) {
            const D3 diff = (p0 + u * s) - (q0 + v * t);
            return std::sqrt(diff.dot(diff));
        }
    }
    return std::min({pointSegmentDistance(p0, q0, q1), pointSegmentDistance(p1, q0, q1),
                     pointSegmentDistance(q0, p0, p1), pointSegmentDistance(q1, p0, p1)});
}

// ---------------------------------------------------------------------------
// Random shapes of the five kinds the solver takes.

enum class Kind { Sphere, Capsule, Box, OrientedBox, Triangle };
constexpr Kind KINDS[] = {Kind::Sphere, Kind::Capsule, Kind::Box, Kind::OrientedBox, Kind::Triangle};

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Sphere: return "sphere";
        case Kind::Capsule: return "capsule";
        case Kind::Box: return "box";
        case Kind::OrientedBox: return "obb";
        case Kind::Triangle: return "triangle";
    }
    return "?";
}

struct Shape {
    Kind kind = Kind::Sphere;
    ZrSphere sphere;
    ZrCapsule capsule;
    ZrAABB box;
    ZrOBB obb;
    ZrTriangle triangle;

    /// Calls f with the shape's value.
    template <typename F>
    decltype(auto) visit(F&& f) const {
        switch (kind) {
            case Kind::Sphere: return f(sphere);
            case Kind::Capsule: return f(capsule);
            case Kind::Box: return f(box);
            case Kind::OrientedBox: return f(obb);
            case Kind::Triangle: break;
        }
        return f(triangle);
    }

    ZrVector3 centre() const {
        switch (kind) {
            case Kind::Sphere: return sphere.pos();
            case Kind::Capsule: return (capsule.p0 + capsule.p1) * 0.5f;
            case Kind::Box: return (box.minpos + box.maxpos) * 0.5f;
            case Kind::OrientedBox: return obb.coord.translation();
            case Kind::Triangle: break;
        }
        return (triangle.p0 + triangle.p1 + triangle.p2) / 3.0f;
    }

    Shape moved(const ZrVector3& d) const {
        Shape s = *this;
        s.sphere = ZrSphere(sphere.pos() + d, sphere.r);
        s.capsule.p0 += d;
        s.capsule.p1 += d;
        s.box.minpos += d;
        s.box.maxpos += d;
        s.obb.coord.setRow(3, ZrVector4(obb.coord.translation() + d, 1));
        s.triangle = {triangle.p0 + d, triangle.p1 + d, triangle.p2 + d};
        return s;
    }

    std::string describe() const {
        char text[256];
        const ZrVector3 c = centre();
        std::snprintf(text, sizeof(text), "%s at (%.6g, %.6g, %.6g)", kindName(kind), c.x, c.y, c.z);
        return text;
    }
};

class ShapeMaker {
public:
    explicit ShapeMaker(uint32_t seed) : mRandom(seed) {}

    ZrRandomShapes& random() { return mRandom; }

    /// A shape of the kind around `centre`, sizes 0.2 to 1.2.
    Shape make(Kind kind, const ZrVector3& centre) {
        Shape s;
        s.kind = kind;
        switch (kind) {
            case Kind::Sphere: s.sphere = ZrSphere(centre, mRandom.uniform(0.2f, 1.0f)); break;
            case Kind::Capsule: {
                const ZrVector3 half = mRandom.unit() * mRandom.uniform(0.1f, 0.6f);
                s.capsule = {centre - half, centre + half, mRandom.uniform(0.1f, 0.6f)};
                break;
            }
            case Kind::Box: {
                const ZrVector3 e(mRandom.uniform(0.2f, 1), mRandom.uniform(0.2f, 1), mRandom.uniform(0.2f, 1));
                s.box = {centre - e, centre + e};
                break;
            }
            case Kind::OrientedBox: {
                const ZrVector3 angles(mRandom.uniform(-3.1f, 3.1f), mRandom.uniform(-3.1f, 3.1f),
                                       mRandom.uniform(-3.1f, 3.1f));
                const ZrVector3 e(mRandom.uniform(0.2f, 1), mRandom.uniform(0.2f, 1), mRandom.uniform(0.2f, 1));
                s.obb = makeOBB(ZrMatrix44::makeRotationXYZ(angles, centre), e);
                break;
            }
            case Kind::Triangle:
                for (;;) {
                    const ZrVector3 a = mRandom.point(1.2f), b = mRandom.point(1.2f), c = mRandom.point(1.2f);
                    if ((b - a).cross(c - a).length() < 0.3f) continue;
                    const ZrVector3 mid = (a + b + c) / 3.0f;
                    s.triangle = {centre + a - mid, centre + b - mid, centre + c - mid};
                    break;
                }
                break;
        }
        return s;
    }

private:
    ZrRandomShapes mRandom;
};

// ---------------------------------------------------------------------------
// The reference distance: closed forms where both shapes are round, Bullet's
// GJK with its EPA otherwise. Negative: the depth of penetration.

bool isRound(Kind k) { return k == Kind::Sphere || k == Kind::Capsule; }

/// Axis and radius of a round shape (a sphere is a capsule with one end).
void roundCore(const Shape& s, D3& p0, D3& p1, double& r) {
    if (s.kind == Kind::Sphere) {
        p0 = p1 = D3(s.sphere.pos());
        r = s.sphere.r;
    } else {
        p0 = D3(s.capsule.p0);
        p1 = D3(s.capsule.p1);
        r = s.capsule.r;
    }
}

btVector3 bt(const ZrVector3& v) { return btVector3(v.x, v.y, v.z); }

struct BulletShape {
    std::unique_ptr<btConvexShape> shape;
    btTransform transform;
};

BulletShape toBullet(const Shape& s) {
    BulletShape b;
    b.transform.setIdentity();
    switch (s.kind) {
        case Kind::Sphere:
            b.shape = std::make_unique<btSphereShape>(s.sphere.r);
            b.transform.setOrigin(bt(s.sphere.pos()));
            break;
        case Kind::Capsule: {
            const ZrVector3 axis = s.capsule.p1 - s.capsule.p0;
            b.shape = std::make_unique<btCapsuleShape>(s.capsule.r, axis.length());
            b.transform.setRotation(shortestArcQuat(btVector3(0, 1, 0), bt(axis.normalized())));
            b.transform.setOrigin(bt(s.centre()));
            break;
        }
        case Kind::Box:
            b.shape = std::make_unique<btBoxShape>(bt((s.box.maxpos - s.box.minpos) * 0.5f));
            b.transform.setOrigin(bt(s.centre()));
            break;
        case Kind::OrientedBox: {
            b.shape = std::make_unique<btBoxShape>(bt(s.obb.extent));
            const ZrVector3 x = s.obb.coord.axis(0), y = s.obb.coord.axis(1), z = s.obb.coord.axis(2);
            // Our rows are the box's axes; Bullet's basis holds them as columns.
            b.transform.setBasis(btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z));
            b.transform.setOrigin(bt(s.centre()));
            break;
        }
        case Kind::Triangle:
            b.shape = std::make_unique<btTriangleShape>(bt(s.triangle.p0), bt(s.triangle.p1), bt(s.triangle.p2));
            break;
    }
    // Boxes and triangles carry no margin, so Bullet answers for the same shapes.
    if (!isRound(s.kind)) b.shape->setMargin(0);
    return b;
}

/// The signed distance of A and B; NaN when Bullet gives no answer.
double referenceDistance(const Shape& a, const Shape& b) {
    if (isRound(a.kind) && isRound(b.kind)) {
        D3 p0, p1, q0, q1;
        double ra, rb;
        roundCore(a, p0, p1, ra);
        roundCore(b, q0, q1, rb);
        return segmentSegmentDistance(p0, p1, q0, q1) - ra - rb;
    }
    const BulletShape ba = toBullet(a), bb = toBullet(b);
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector detector(ba.shape.get(), bb.shape.get(), &simplex, &epa);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = ba.transform;
    input.m_transformB = bb.transform;
    btPointCollector out;
    detector.getClosestPoints(input, out, nullptr);
    return out.m_hasResult ? out.m_distance : NAN;
}

// ---------------------------------------------------------------------------
// Our side.

/// Our GJK query of the pair from the centres, on a factory-set solver.
bool ourPenetration(const Shape& a, const Shape& b, Contact* ca, Contact* cb) {
    ZrCollisionGjk gjk;
    return a.visit([&](const auto& sa) {
        return b.visit([&](const auto& sb) {
            ZrCollisionGjk::SupportPair pair(&sa, &sb);
            return gjk.getPenetration(pair, a.centre() - b.centre(), ca, cb);
        });
    });
}

/// Centre distance that makes about half the pairs overlap.
Shape placeAgainst(ShapeMaker& maker, Kind kind, const Shape& a) {
    const ZrVector3 dir = maker.random().unit();
    return maker.make(kind, a.centre() + dir * maker.random().uniform(0.3f, 2.6f));
}

constexpr int PAIRS_PER_KIND = 120;
/// Beyond this the grown shapes cannot overlap within the solver's tolerance
/// (margin plus the root of eps 0.002, with room).
constexpr double APART = GJK_MARGIN + 0.06;
/// Distances: the loop stops within 1e-4 of |v|^2 and the simplex refuses
/// points within 0.001 of it.
constexpr double DISTANCE_TOLERANCE = 2e-3;
/// Depths: the expansion stops within its tolerance 0.001 on flat faces; on a
/// round shape deep inside another its 128 faces run out first, and the depth
/// is the reach along the normal reached by then.
constexpr double FLAT_DEPTH_TOLERANCE = 3e-3;
constexpr double ROUND_DEPTH_TOLERANCE = 1.5e-2;
/// Two spheres or capsules whose cores stay apart are measured through the
/// cores, exact to the float rounding.
constexpr double CORE_DEPTH_TOLERANCE = 2e-5;

struct Worst {
    double error = 0;
    std::string pair;
    void note(double e, const std::string& what) {
        if (std::fabs(e) > error) error = std::fabs(e), pair = what;
    }
};

TEST(ZrCollisionGjkReference, DistanceAndPenetrationOfRandomPairs) {
    ShapeMaker maker(20240611u);
    Worst distance, flatDepth, roundDepth;
    int apart = 0, overlapping = 0, withinMargin = 0;
    for (Kind ka : KINDS)
        for (Kind kb : KINDS)
            for (int i = 0; i < PAIRS_PER_KIND; ++i) {
                const Shape a = maker.make(ka, maker.random().point(2));
                const Shape b = placeAgainst(maker, kb, a);
                const double ref = referenceDistance(a, b);
                if (std::isnan(ref)) continue;
                const std::string what = a.describe() + " / " + b.describe() + " #" + std::to_string(i);
                Contact ca = sentinelContact(), cb = sentinelContact();
                const bool hit = ourPenetration(a, b, &ca, &cb);
                const bool overlap = ourPenetration(a, b, nullptr, nullptr);
                if (ref > APART) {
                    ++apart;
                    ASSERT_FALSE(overlap) << what << " ref " << ref;
                    ASSERT_FALSE(hit) << what << " ref " << ref;
                    EXPECT_TRUE(mirroredContacts(ca, cb)) << what;
                    // The closest points lie on the shapes: their gap is an upper bound.
                    const double err = ca.dist - ref;
                    EXPECT_GE(err, -1e-4) << what << " ours " << ca.dist << " ref " << ref;
                    EXPECT_LE(err, DISTANCE_TOLERANCE) << what << " ours " << ca.dist << " ref " << ref;
                    distance.note(err, what);
                    EXPECT_NEAR((cb.pos - ca.pos).length(), ca.dist, 1e-4) << what;
                    EXPECT_NEAR(ca.normal.dot(cb.pos - ca.pos), ca.dist, 1e-4) << what;
                    continue;
                }
                // Within the margin the grown shapes overlap, and the
                // penetration of the shapes themselves is signed: a pair still
                // apart gets its gap as a positive `dist`, or no record when
                // the expansion finds no polytope around the origin (just
                // outside the grown shapes the loop still calls them
                // overlapping, within its tolerance).
                if (ref > 0 && !hit) continue;
                ASSERT_TRUE(overlap) << what << " ref " << ref;
                ASSERT_TRUE(hit) << what << " ref " << ref;
                ref < 0 ? ++overlapping : ++withinMargin;
                EXPECT_TRUE(mirroredContacts(ca, cb)) << what;
                EXPECT_NEAR(ca.normal.length(), 1, 1e-5) << what;
                const double depth = -ca.dist;
                const bool round = isRound(ka) || isRound(kb);
                double tolerance = round ? ROUND_DEPTH_TOLERANCE : FLAT_DEPTH_TOLERANCE;
                if (isRound(ka) && isRound(kb)) {
                    D3 p0, p1, q0, q1;
                    double ra, rb;
                    roundCore(a, p0, p1, ra);
                    roundCore(b, q0, q1, rb);
                    if (segmentSegmentDistance(p0, p1, q0, q1) > 1e-3) tolerance = CORE_DEPTH_TOLERANCE;
                }
                EXPECT_NEAR(depth, -ref, tolerance) << what;
                (round ? roundDepth : flatDepth).note(depth + ref, what);
                // Undone along the normal (plus a hair), the shapes no longer overlap.
                const Shape freed = b.moved(ca.normal * float(depth + 2e-3));
                EXPECT_GE(referenceDistance(a, freed), -1e-4) << what << " depth " << depth;
            }
    std::printf("apart %d: largest distance error %.3g (%s)\n", apart, distance.error, distance.pair.c_str());
    std::printf("overlapping %d, within the margin %d: largest depth error %.3g flat (%s), %.3g round (%s)\n",
                overlapping, withinMargin, flatDepth.error, flatDepth.pair.c_str(), roundDepth.error,
                roundDepth.pair.c_str());
}

// ---------------------------------------------------------------------------
// Sweeps and casts: the moment of first contact against the reference
// distance along the move.

/// The reference distance of A moved by f times `move` and B.
double distanceAt(const Shape& a, const Shape& b, const ZrVector3& move, double f) {
    return referenceDistance(a.moved(move * float(f)), b);
}

/// The first fraction of the move at which the reference distance falls to
/// `level`, or a negative value when it stays above; `nearest` receives the
/// smallest distance met on the way (from 65 samples and a refinement).
double firstReach(const Shape& a, const Shape& b, const ZrVector3& move, double level, double& nearest) {
    constexpr int SAMPLES = 64;
    nearest = distanceAt(a, b, move, 0);
    if (nearest <= level) return 0;
    int best = 0;
    for (int k = 1; k <= SAMPLES; ++k) {
        const double d = distanceAt(a, b, move, double(k) / SAMPLES);
        if (d <= level) {
            // The distance falls below the level in this interval: bisect.
            double lo = double(k - 1) / SAMPLES, hi = double(k) / SAMPLES;
            for (int it = 0; it < 30; ++it) {
                const double mid = (lo + hi) / 2;
                (distanceAt(a, b, move, mid) <= level ? hi : lo) = mid;
            }
            nearest = std::min(nearest, d);
            return hi;
        }
        if (d < nearest) nearest = d, best = k;
    }
    // Apart at every sample: the distance along a straight move is convex,
    // so its minimum lies next to the smallest sample.
    double lo = std::max(0, best - 1) / double(SAMPLES), hi = std::min(SAMPLES, best + 1) / double(SAMPLES);
    for (int it = 0; it < 40; ++it) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (distanceAt(a, b, move, m1) < distanceAt(a, b, move, m2))
            hi = m2;
        else
            lo = m1;
    }
    nearest = std::min(nearest, distanceAt(a, b, move, (lo + hi) / 2));
    return nearest <= level ? (lo + hi) / 2 : -1;
}

bool ourCapsuleSweep(const ZrCapsule& c, const Shape& o, const ZrVector3& move, float* t) {
    switch (o.kind) {
        case Kind::Sphere: return ZrCollision::sweepCapsuleSphere(c, o.sphere, move, t);
        case Kind::Capsule: return ZrCollision::sweepCapsuleCapsule(c, o.capsule, move, t);
        case Kind::Box: return ZrCollision::sweepCapsuleAABB(c, o.box, move, t);
        case Kind::OrientedBox: return ZrCollision::sweepCapsuleOBB(c, o.obb, move, t);
        case Kind::Triangle: break;
    }
    return ZrCollision::sweepCapsuleTriangle(c, o.triangle, move, t);
}

/// The GJK cast of the pair with a factory-set solver; the fraction in `f`.
bool ourCast(const Shape& a, const Shape& b, const ZrVector3& move, float& f) {
    const ZrCollisionGjk gjk;
    Contact c = sentinelContact();
    bool hit = false;
    if (a.kind == Kind::Box) {
        ZrCollisionGjk::AABBTrianglePair pair(&a.box, &b.triangle);
        ZrCollisionGjk::Simplex simplex;
        hit = gjk.castAABBTriangle(pair, -move, simplex, &c);
    } else {
        hit = b.visit([&](const auto& sb) -> bool {
            using B = std::decay_t<decltype(sb)>;
            ZrCollisionGjk::SupportPair<ZrCapsule, B> pair(&a.capsule, &sb);
            if constexpr (std::is_same_v<B, ZrSphere>) return gjk.castCapsuleSphere(pair, -move, &c);
            if constexpr (std::is_same_v<B, ZrCapsule>) return gjk.castCapsuleCapsule(pair, -move, &c);
            if constexpr (std::is_same_v<B, ZrAABB>) return gjk.castCapsuleAABB(pair, -move, &c);
            if constexpr (std::is_same_v<B, ZrOBB>) return gjk.castCapsuleOBB(pair, -move, &c);
            if constexpr (std::is_same_v<B, ZrTriangle>) return gjk.castCapsuleTriangle(pair, -move, &c);
            return false;
        });
    }
    f = c.travel;
    return hit;
}

/// A mover and an obstacle placed so that the mover starts apart and its
/// straight move passes near the obstacle (about half of them touch it).
struct SweepCase {
    Shape mover, obstacle;
    ZrVector3 move;
};

SweepCase makeSweepCase(ShapeMaker& maker, Kind moverKind, Kind obstacleKind) {
    ZrRandomShapes& r = maker.random();
    SweepCase c;
    c.obstacle = maker.make(obstacleKind, r.point(1));
    const ZrVector3 dir = r.unit();
    const ZrVector3 aim = c.obstacle.centre() + r.unit() * r.uniform(0, 1.6f);
    c.mover = maker.make(moverKind, aim - dir * r.uniform(2.5f, 3.5f));
    c.move = dir * r.uniform(1.5f, 4.0f);
    return c;
}

constexpr int SWEEPS_PER_KIND = 80;
/// Grazing moves and contacts this close to the end of the move may go either way.
constexpr double TIME_TOLERANCE = 2e-3;
/// The capsule sweeps stop within this distance of the true moment (along the move).
constexpr double SWEEP_TOLERANCE = 2e-3;

// Among these seeded moves a capsule-capsule sweep touches at 0.914 of the
// move (capsule at (2.66885, 0.526734, -1.86037) against one at (0.54729,
// -0.749755, 0.236319), #26), where the axis point nearest the obstacle at
// the cast's moment is not the one that touches; the sweeps against spheres
// showed the same as contacts 2 to 5 mm late.
TEST(ZrCollisionGjkReference, CapsuleSweepsStopAtFirstContact) {
    ShapeMaker maker(777u);
    double worst = 0;
    int hits = 0, misses = 0;
    for (Kind kind : KINDS)
        for (int i = 0; i < SWEEPS_PER_KIND; ++i) {
            const SweepCase c = makeSweepCase(maker, Kind::Capsule, kind);
            double nearest;
            const double ref = firstReach(c.mover, c.obstacle, c.move, 0, nearest);
            if (ref == 0) continue;  // touching at the start
            const std::string what = c.mover.describe() + " / " + c.obstacle.describe() + " #" + std::to_string(i);
            const double length = c.move.length();
            float t = -1;
            const bool hit = ourCapsuleSweep(c.mover.capsule, c.obstacle, c.move, &t);
            // Grazing moves and contacts at the very end may go either way.
            if (std::fabs(nearest) < TIME_TOLERANCE || (ref > 0 && (1 - ref) * length < TIME_TOLERANCE)) continue;
            if (ref < 0) {
                ++misses;
                EXPECT_FALSE(hit) << what << " nearest " << nearest;
                continue;
            }
            ++hits;
            ASSERT_TRUE(hit) << what << " at " << ref;
            const double f = t / length;
            // At our moment the shapes touch; a little before it they are apart.
            EXPECT_NEAR(distanceAt(c.mover, c.obstacle, c.move, f), 0, SWEEP_TOLERANCE) << what;
            EXPECT_GE(distanceAt(c.mover, c.obstacle, c.move, f - SWEEP_TOLERANCE / length), -1e-4) << what;
            EXPECT_NEAR(f * length, ref * length, SWEEP_TOLERANCE) << what;
            worst = std::max(worst, std::fabs(f - ref) * length);
        }
    std::printf("capsule sweeps: %d hits, %d misses, largest error of the contact moment %.3g\n", hits, misses,
                worst);
}

TEST(ZrCollisionGjkReference, CastsStopAtTheMargin) {
    // The casts report when the mover first comes within the margin; the
    // factory solver's eps 0.002 lets them stop up to its root short of it.
    ShapeMaker maker(4242u);
    const double slack = std::sqrt(0.002) + 1e-3;
    int hits = 0;
    std::vector<std::pair<Kind, Kind>> pairs;
    for (Kind kind : KINDS) pairs.push_back({Kind::Capsule, kind});
    pairs.push_back({Kind::Box, Kind::Triangle});
    for (const auto& [moverKind, obstacleKind] : pairs)
        for (int i = 0; i < SWEEPS_PER_KIND; ++i) {
            const SweepCase c = makeSweepCase(maker, moverKind, obstacleKind);
            double nearest;
            const double ref = firstReach(c.mover, c.obstacle, c.move, GJK_MARGIN, nearest);
            if (ref == 0) continue;
            const std::string what = c.mover.describe() + " / " + c.obstacle.describe() + " #" + std::to_string(i);
            float f = -1;
            const bool hit = ourCast(c.mover, c.obstacle, c.move, f);
            if (hit) {
                // Never past the margin, and not far short of it.
                const double d = distanceAt(c.mover, c.obstacle, c.move, f);
                EXPECT_GE(d, GJK_MARGIN - 1e-3) << what << " at " << f;
                EXPECT_LE(d, GJK_MARGIN + slack) << what << " at " << f;
                EXPECT_LE(f, 1.0f) << what;
            }
            if (std::fabs(nearest - GJK_MARGIN) < slack || (ref > 0 && (1 - ref) * c.move.length() < slack))
                continue;
            EXPECT_EQ(hit, ref > 0) << what << " ref " << ref << " nearest " << nearest;
            hits += hit;
        }
    EXPECT_GT(hits, 0);
}

}  // namespace
