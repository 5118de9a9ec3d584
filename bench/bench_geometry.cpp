// Geometry pairs: the engine's contact tests, overlap predicates and ray casts
// against the same queries in Bullet and FCL, on 1,024 seeded random pairs per
// pair kind (spheres, capsules, axis-aligned boxes, triangles) placed so that
// about 30 % of them touch, and 1,024 rays per target of which about 30 % hit.
//
// Groups (every pair of the four shapes):
//   <a>_<b>          contact test with the depth: ours (the hit... test, one
//                    record), Bullet (the algorithm its dispatcher picks for the
//                    pair, contacts caught before its manifold), FCL (collide
//                    with one contact asked for).
//   <a>_triangle     our triangle contact tests answer more: the depth of a
//                    touching pair and, for a pair apart, the distance and the
//                    closest points (triangle pairs: the distance and closest
//                    points only). Their anchors answer the same: FCL's distance
//                    query with nearest points and, for a pair that touches,
//                    its collision with one contact ("fcl", "fcl_indep": FCL's
//                    own signed distance does this for a mesh, but fails on
//                    spheres), and "fcl_direct" its routines for
//                    the pair without the dispatch: sphere-triangle the closed-form
//                    closest-point distance, then, for a touching pair, the
//                    closed-form contact with depth; triangle-triangle the
//                    closed-form triangle distance with both closest points;
//                    box and capsule against a triangle its GJK solver's
//                    shape-triangle distance with points, then for a touching
//                    pair the solver's intersection with contact. Bullet's
//                    algorithms stop at the edge of their contact threshold, so
//                    its closest-point routines run here without that limit:
//                    the sphere-triangle detector, and GJK with EPA for the
//                    others (the algorithms its dispatcher picks for them).
//                    triangle_triangle also times "ours_floor": only the nine
//                    edge-pair distances that our test must measure for a pair
//                    apart, so the anchors can be set against that floor.
//   <a>_<b>_overlap  boolean answer only: ours (the isHit... predicate; the
//                    box pair, which has none, the contact test without
//                    records), Bullet (it has nothing lighter than its contact
//                    algorithm), FCL (collide without contacts; "fcl_direct"
//                    its boolean routine of the pair without the dispatch:
//                    closed-form sphere-triangle and triangle-triangle tests,
//                    the solver's shape-triangle intersection for boxes and
//                    capsules).
//   ray_<target>     first crossing of a ray: ours (the cast with the ray's
//                    record) against Bullet's ray tests (btRayAabb,
//                    btTriangleRaycastCallback, rayTestSingle). FCL offers no
//                    ray query. ray_triangle also times "ours_crossing_only":
//                    our cast's work before its edge test (the unit normal and
//                    the plane crossing with its record), which bounds the cast.
// FCL runs its default libccd solver ("fcl") and, for the pairs it answers by
// GJK rather than in closed form, also its own GJK/EPA ("fcl_indep").
//
// What the round pairs (spheres, capsules, a box with either) compare, and
// what ours does on top of the anchor:
//   sphere_sphere    ours: hitSphereSphere, one record (point, unit normal,
//                    signed distance) for every pair. Bullet: its sphere-sphere
//                    algorithm, one contact (point, normal, depth) for pairs
//                    within its contact threshold. FCL direct: its closed-form
//                    routine, one contact for touching pairs.
//   sphere_capsule   ours: hitCapsuleSphere, one record for every pair; ours
//                    also normalises the capsule axis (the capsule is two
//                    points) where Bullet reads the axis from its transform.
//                    Bullet: the convex-convex algorithm's closed-form
//                    capsule-sphere branch, one contact within the threshold.
//                    FCL direct: its sphere-capsule routine.
//   capsule_capsule  ours: hitCapsuleCapsule, one record for every pair and
//                    both axes normalised. Bullet: the closed-form
//                    capsule-capsule branch (distance, normal and point on B,
//                    within the threshold only). FCL direct: its distance
//                    routine with both witness points (no normal).
//                    "ours_floor" in these two groups and in
//                    capsule_capsule_overlap: only the steps every answer
//                    needs (unit axes, the closest points, the roots and the
//                    normal's division; see floorCapsuleCapsule), so an
//                    anchor's ratio to it is the most any routine of these
//                    steps could show.
//   sphere_box       ours: hitSphereAABB, one record for every pair. Bullet:
//                    the dispatcher's GJK pair ("bullet") and its closed-form
//                    sphere-box algorithm ("bullet_sbox", one contact within
//                    the threshold). FCL direct: its sphere-box routine.
//   capsule_box      ours: hitAABBCapsule, the box's record for every pair.
//                    Bullet and FCL: GJK with penetration depth (neither has a
//                    closed form for the pair).
// In the overlap groups ours answers the boolean only (isHit...). FCL's
// boolean is collide() without contacts, and for the closed forms the routine
// called without a contact list; FCL has no boolean capsule-capsule routine,
// so "fcl_direct" there is its distance routine. Bullet has no boolean query
// for these shapes: its overlap figures are the contact algorithms above.
//
// Before the run a table gives, per group and library, the fraction of pairs
// on which the boolean answer equals ours and the largest difference of
// penetration depth (or cast distance) where both report one, and of the
// distance between shapes apart where both report one. Bullet and FCL
// shapes carry no collision margin, so all three answer for the same shapes.
#include "engine/geometry/ZrCollision.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"

#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionDispatch/SphereTriangleDetector.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btStaticPlaneShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <LinearMath/btAabbUtil2.h>

#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/geometry/shape/box.h>
#include <fcl/geometry/shape/capsule.h>
#include <fcl/geometry/shape/sphere.h>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/detail/gjk_solver_libccd.h>
#include <fcl/narrowphase/detail/primitive_shape_algorithm/triangle_distance.h>
#include <fcl/narrowphase/detail/traversal/collision/intersect.h>
#include <fcl/narrowphase/distance.h>
#include <fcl/narrowphase/detail/primitive_shape_algorithm/box_box.h>
#include <fcl/narrowphase/detail/primitive_shape_algorithm/capsule_capsule.h>
#include <fcl/narrowphase/detail/primitive_shape_algorithm/sphere_box.h>
#include <fcl/narrowphase/detail/primitive_shape_algorithm/sphere_capsule.h>
#include <fcl/narrowphase/detail/primitive_shape_algorithm/sphere_sphere.h>
#include <fcl/narrowphase/detail/primitive_shape_algorithm/sphere_triangle.h>

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

constexpr size_t kPairs = 1024;
constexpr float kTouchingTarget = 0.3f;
/// Length of the segment Bullet casts for a ray (ours are half-lines); every
/// crossing of the workload lies well within it.
constexpr float kBulletRayLength = 1000.0f;

enum class Kind { Sphere, Capsule, Box, Triangle };
const char* kindName(Kind k) {
    switch (k) {
        case Kind::Sphere: return "sphere";
        case Kind::Capsule: return "capsule";
        case Kind::Box: return "box";
        case Kind::Triangle: return "triangle";
    }
    return "?";
}

/// One random shape: its size and form relative to the centre are drawn once;
/// the centre is `unit * scale`, so the workload is spread by one number.
struct Shape {
    Kind kind = Kind::Sphere;
    ZrSphere sphere;
    ZrCapsule capsule;
    ZrAABB box;
    ZrTriangle tri;
};

/// The answer of one query: touching (or hit) and, when known, the depth of
/// penetration (or the distance of the cast); NaN when the query gives none.
/// The two floats lead so that a returned answer travels in one vector
/// register and the flag in a general one, and the flag fills its word: with
/// a one-byte flag the answer was gathered through the stack and read back
/// wider than it was written, a store-forwarding stall that cost more than
/// the cheapest pair tests themselves and varied with the caller's inlining.
struct Answer {
    float value = NAN;
    /// The distance between shapes apart, when the query gives one.
    float gap = NAN;
    /// 1 when the shapes touch (or the ray hits), else 0.
    int hit = 0;
};

ZrVector3 randomUnit(std::mt19937& rng) {
    std::normal_distribution<float> n(0.0f, 1.0f);
    for (;;) {
        const ZrVector3 v(n(rng), n(rng), n(rng));
        const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (len > 1e-3f) return v / len;
    }
}

ZrVector3 randomInBall(std::mt19937& rng, float radius) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (;;) {
        const ZrVector3 v(u(rng), u(rng), u(rng));
        if (v.x * v.x + v.y * v.y + v.z * v.z <= 1.0f) return v * radius;
    }
}

float dot(const ZrVector3& a, const ZrVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
ZrVector3 cross(const ZrVector3& a, const ZrVector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float length(const ZrVector3& v) { return std::sqrt(dot(v, v)); }

/// Form of a shape around the origin (sizes 0.2 to 1.2).
struct Form {
    Kind kind = Kind::Sphere;
    float r = 0;
    ZrVector3 axis, half, v0, v1, v2;
};

Form randomForm(Kind kind, std::mt19937& rng) {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    Form f;
    f.kind = kind;
    switch (kind) {
        case Kind::Sphere: f.r = 0.3f + 0.7f * u(rng); break;
        case Kind::Capsule:
            f.r = 0.2f + 0.3f * u(rng);
            f.axis = randomUnit(rng) * (0.3f + 0.7f * u(rng));
            break;
        case Kind::Box: f.half = ZrVector3(0.3f + 0.7f * u(rng), 0.3f + 0.7f * u(rng), 0.3f + 0.7f * u(rng)); break;
        case Kind::Triangle:
            do {
                f.v0 = randomInBall(rng, 1.2f);
                f.v1 = randomInBall(rng, 1.2f);
                f.v2 = randomInBall(rng, 1.2f);
            } while (length(cross(f.v1 - f.v0, f.v2 - f.v0)) < 0.2f);
            break;
    }
    return f;
}

Shape place(const Form& f, const ZrVector3& c) {
    Shape s;
    s.kind = f.kind;
    switch (f.kind) {
        case Kind::Sphere: s.sphere = ZrSphere(c, f.r); break;
        case Kind::Capsule:
            s.capsule.p0 = c - f.axis;
            s.capsule.p1 = c + f.axis;
            s.capsule.r = f.r;
            break;
        case Kind::Box:
            s.box.minpos = c - f.half;
            s.box.maxpos = c + f.half;
            break;
        case Kind::Triangle: s.tri = {c + f.v0, c + f.v1, c + f.v2}; break;
    }
    return s;
}

// ---------------------------------------------------------------------------
// Ours.

/// Our contact test of a pair (depth from the first record), or our predicate
/// when `predicate` is set.
Answer oursPair(const Shape& a, const Shape& b, bool predicate) {
    using namespace ZrCollision;
    Contact c;
    Contact* rec = predicate ? nullptr : &c;
    Answer ans;
    auto depth = [&] { return rec && c.dist < 0 ? -c.dist : (rec ? 0.0f : NAN); };
    switch (static_cast<int>(a.kind) * 4 + static_cast<int>(b.kind)) {
        case 0:  // sphere, sphere
            ans.hit = predicate ? isHitSphereSphere(a.sphere, b.sphere) : hitSphereSphere(a.sphere, b.sphere, rec);
            break;
        case 1:  // sphere, capsule
            ans.hit = predicate ? isHitCapsuleSphere(b.capsule, a.sphere)
                                : hitCapsuleSphere(b.capsule, a.sphere, rec);
            break;
        case 2:  // sphere, box
            ans.hit = predicate ? isHitAABBSphere(b.box, a.sphere) : hitSphereAABB(a.sphere, b.box, rec);
            break;
        case 3:  // sphere, triangle
            ans.hit = predicate ? isHitTriangleSphere(b.tri, a.sphere) : hitTriangleSphere(b.tri, a.sphere, rec);
            break;
        case 5:  // capsule, capsule
            ans.hit = predicate ? isHitCapsuleCapsule(a.capsule, b.capsule)
                                : hitCapsuleCapsule(a.capsule, b.capsule, rec);
            break;
        case 6:  // capsule, box
            ans.hit = predicate ? isHitCapsuleAABB(a.capsule, b.box) : hitAABBCapsule(b.box, a.capsule, rec);
            break;
        case 7:  // capsule, triangle
            ans.hit = predicate ? isHitTriangleCapsule(b.tri, a.capsule) : hitTriangleCapsule(b.tri, a.capsule, rec);
            break;
        case 10:  // box, box
            ans.hit = hitAABBAABB(a.box, b.box, rec, nullptr, !predicate, !predicate);
            break;
        case 11:  // box, triangle
            ans.hit = predicate ? isHitTriangleAABB(b.tri, a.box) : hitTriangleAABB(b.tri, a.box, rec);
            break;
        case 15:  // triangle, triangle (the contact test gives the distance: no depth)
            ans.hit = predicate ? isHitTriangleTriangle(a.tri, b.tri) : hitTriangleTriangle(a.tri, b.tri, rec);
            if (rec && !ans.hit) ans.gap = c.dist;
            return ans;
        default: return ans;
    }
    ans.value = ans.hit ? depth() : NAN;
    // The triangle contact tests also give the distance of a pair apart.
    if (rec && !ans.hit && b.kind == Kind::Triangle) ans.gap = c.dist;
    return ans;
}

/// The capsule pairs' floor ("ours_floor"): only the steps every answer of
/// the pair needs, in their order, without the dispatch of short axes, the
/// fallback normals or the bounds test that lets a predicate answer early.
/// Capsule pair: two unit axes (a root and a division each), the segment pair
/// distance with them, the rebuilt closest points, the root of the distance
/// and the normal's division; its predicate the axes, the distance and the
/// comparison with the squared radius sum. Sphere and capsule: the unit axis,
/// the segment-point distance, the rebuilt axis point, the root of the
/// distance and the normal's root and division. Kept out of line with the
/// record written through a pointer, as our tests are.
[[gnu::noinline]] bool floorCapsuleCapsule(const ZrCapsule& a, const ZrCapsule& b, ZrCollision::Contact* rec) {
    using namespace ZrCollision;
    const SegmentFrame fa = getSegmentFrame(a.p0, a.p1), fb = getSegmentFrame(b.p0, b.p1);
    const float reach = a.r + b.r;
    if (!rec)
        return reach * reach >= getDistanceSqSegmentSegment(a.axis(), fa, b.axis(), fb, nullptr, nullptr, TOLERANCE);
    float sa = 0, sb = 0;
    const float d2 = getDistanceSqSegmentSegment(a.axis(), fa, b.axis(), fb, &sa, &sb, TOLERANCE);
    const ZrVector3 ca = a.p0 + fa.u * sa, cb = b.p0 + fb.u * sb;
    const float e = std::sqrt(d2);
    const ZrVector3 n = (cb - ca) * (1.0f / e);
    const bool hit = isRootWithin(d2, reach);
    writeContact(rec, ca + n * a.r, n, e - reach, 0, hit);
    return hit;
}

[[gnu::noinline]] bool floorCapsuleSphere(const ZrCapsule& capsule, const ZrSphere& sphere, ZrCollision::Contact* rec) {
    using namespace ZrCollision;
    const SegmentFrame f = getSegmentFrame(capsule.p0, capsule.p1);
    float s = 0;
    const float d2 = getDistanceSqSegmentPoint(capsule.axis(), f, sphere.pos(), &s);
    const ZrVector3 ca = capsule.p0 + f.u * s;
    const ZrVector3 v = sphere.pos() - ca;
    const ZrVector3 n = v * (1.0f / v.length());
    const float e = std::sqrt(d2);
    const float reach = capsule.r + sphere.r;
    const bool hit = isRootWithin(d2, reach);
    writeContact(rec, ca + n * capsule.r, n, e - reach, 0, hit);
    return hit;
}

/// The floor of a capsule pair kind, answered as `oursPair` answers.
Answer floorPair(const Shape& a, const Shape& b, bool predicate) {
    ZrCollision::Contact c;
    Answer ans;
    ans.hit = a.kind == Kind::Sphere ? floorCapsuleSphere(b.capsule, a.sphere, predicate ? nullptr : &c)
                                     : floorCapsuleCapsule(a.capsule, b.capsule, predicate ? nullptr : &c);
    if (ans.hit && !predicate) ans.value = c.dist < 0 ? -c.dist : 0.0f;
    return ans;
}

/// The floor of our triangle pair contact test: the nine distances between
/// the edges of the two triangles (with the six unit edge frames they are
/// measured through), which the test's closest-pair search must take for a
/// pair apart, and the two closest points of the nearest. No corner against
/// a face, no crossing test, no record.
Answer oursTriangleEdgePairs(const ZrTriangle& a, const ZrTriangle& b) {
    using namespace ZrCollision;
    const ZrLineSegment ea[3] = {{a.p0, a.p1}, {a.p1, a.p2}, {a.p2, a.p0}};
    const ZrLineSegment eb[3] = {{b.p0, b.p1}, {b.p1, b.p2}, {b.p2, b.p0}};
    SegmentFrame fa[3], fb[3];
    for (int i = 0; i < 3; ++i) {
        fa[i] = getSegmentFrame(ea[i]);
        fb[i] = getSegmentFrame(eb[i]);
    }
    float best = NO_CROSSING, bestA = 0, bestB = 0;
    int bi = 0, bj = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float sa = 0, sb = 0;
            const float d2 = getDistanceSqSegmentSegment(ea[i], fa[i], eb[j], fb[j], &sa, &sb, TOLERANCE);
            if (d2 < best) best = d2, bestA = sa, bestB = sb, bi = i, bj = j;
        }
    const ZrVector3 pa = ea[bi].p0 + fa[bi].u * bestA, pb = eb[bj].p0 + fb[bj].u * bestB;
    const float gap = length(pb - pa);
    return {.value = NAN, .gap = gap, .hit = gap < EPSILON};
}

/// Touching as FCL's exact mesh-mesh test answers it: the reference that
/// spreads triangle pairs (ours answers them from closest features only).
bool fclTouching(const Shape& a, const Shape& b);

// ---------------------------------------------------------------------------
// Bullet.

btVector3 bt(const ZrVector3& v) { return {v.x, v.y, v.z}; }

/// A rotation carrying `from` (unit) onto `to` (unit), also when they are opposite.
btQuaternion btArc(const btVector3& from, const btVector3& to) {
    if (from.dot(to) < -0.9999f) {
        btVector3 p, q;
        btPlaneSpace1(from, p, q);
        return btQuaternion(p, SIMD_PI);
    }
    return shortestArcQuat(from, to);
}

struct BulletWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDispatcherInfo info;
};
BulletWorld& bulletWorld() {
    static BulletWorld* world = new BulletWorld;
    return *world;
}

struct BulletShape {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;
};

BulletShape bulletShape(const Shape& s) {
    BulletShape b;
    btTransform tf;
    tf.setIdentity();
    switch (s.kind) {
        case Kind::Sphere:
            b.shape = std::make_unique<btSphereShape>(s.sphere.r);
            tf.setOrigin(bt(s.sphere.pos()));
            break;
        case Kind::Capsule: {
            const btVector3 p0 = bt(s.capsule.p0), p1 = bt(s.capsule.p1);
            const btScalar len = (p1 - p0).length();
            b.shape = std::make_unique<btCapsuleShape>(s.capsule.r, len);
            tf.setOrigin((p0 + p1) * 0.5f);
            tf.setRotation(btArc(btVector3(0, 1, 0), (p1 - p0) / len));
            break;
        }
        case Kind::Box:
            b.shape = std::make_unique<btBoxShape>(bt((s.box.maxpos - s.box.minpos) * 0.5f));
            b.shape->setMargin(0);
            tf.setOrigin(bt((s.box.maxpos + s.box.minpos) * 0.5f));
            break;
        case Kind::Triangle:
            b.shape = std::make_unique<btTriangleShape>(bt(s.tri.p0), bt(s.tri.p1), bt(s.tri.p2));
            b.shape->setMargin(0);
            break;
    }
    b.object = std::make_unique<btCollisionObject>();
    b.object->setCollisionShape(b.shape.get());
    b.object->setWorldTransform(tf);
    return b;
}

/// Takes the contacts an algorithm reports (the deepest counts) instead of
/// adding them to a manifold.
class DeepestContact : public btManifoldResult {
public:
    DeepestContact(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) {
        m_body0Wrap = a;
        m_body1Wrap = b;
    }
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
        mDepth = std::min(mDepth, depth);
    }
    btScalar mDepth = BT_LARGE_FLOAT;
};

struct BulletPairs {
    std::vector<BulletShape> a, b;
    btCollisionAlgorithm* algorithm = nullptr;
};

Answer bulletPair(BulletPairs& p, size_t i) {
    const btCollisionObject* oa = p.a[i].object.get();
    const btCollisionObject* ob = p.b[i].object.get();
    btCollisionObjectWrapper wa(nullptr, oa->getCollisionShape(), oa, oa->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper wb(nullptr, ob->getCollisionShape(), ob, ob->getWorldTransform(), -1, -1);
    DeepestContact result(&wa, &wb);
    p.algorithm->processCollision(&wa, &wb, bulletWorld().info, &result);
    Answer ans;
    ans.hit = result.mDepth <= 0;
    if (ans.hit) ans.value = -result.mDepth;
    return ans;
}

/// Bullet's closest points of a pair with a triangle second, with no limit on
/// the distance: the signed distance of the nearest pair (negative: depth).
Answer bulletClosest(BulletPairs& p, size_t i) {
    const btCollisionObject* oa = p.a[i].object.get();
    const btCollisionObject* ob = p.b[i].object.get();
    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
    input.m_transformA = oa->getWorldTransform();
    input.m_transformB = ob->getWorldTransform();
    input.m_maximumDistanceSquared = BT_LARGE_FLOAT;
    btPointCollector result;
    auto* triangle = static_cast<btTriangleShape*>(p.b[i].shape.get());
    if (p.a[i].shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        // Its reach past the radius bounds what it measures: far beyond the workload.
        SphereTriangleDetector detector(static_cast<btSphereShape*>(p.a[i].shape.get()), triangle, 1e6f);
        detector.getClosestPoints(input, result, nullptr);
    } else {
        static btVoronoiSimplexSolver simplex;
        static btGjkEpaPenetrationDepthSolver epa;
        btGjkPairDetector gjk(static_cast<const btConvexShape*>(p.a[i].shape.get()), triangle, &simplex, &epa);
        gjk.getClosestPoints(input, result, nullptr);
    }
    Answer ans;
    ans.hit = result.m_hasResult && result.m_distance <= 0;
    if (ans.hit && p.a[i].shape->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE) ans.value = -result.m_distance;
    if (result.m_hasResult && !ans.hit) ans.gap = result.m_distance;
    return ans;
}

// ---------------------------------------------------------------------------
// FCL.

struct FclShape {
    std::unique_ptr<fcl::CollisionGeometryd> geom;
    fcl::Transform3d tf = fcl::Transform3d::Identity();
    fcl::Vector3d corners[3];  // a triangle's, for FCL's direct triangle routines
};

fcl::Vector3d fv(const ZrVector3& v) { return {v.x, v.y, v.z}; }

FclShape fclShape(const Shape& s) {
    FclShape f;
    switch (s.kind) {
        case Kind::Sphere:
            f.geom = std::make_unique<fcl::Sphered>(s.sphere.r);
            f.tf.translation() = fv(s.sphere.pos());
            break;
        case Kind::Capsule: {
            const fcl::Vector3d p0 = fv(s.capsule.p0), p1 = fv(s.capsule.p1);
            f.geom = std::make_unique<fcl::Capsuled>(s.capsule.r, (p1 - p0).norm());
            f.tf.linear() = fcl::Quaterniond::FromTwoVectors(fcl::Vector3d::UnitZ(), p1 - p0).toRotationMatrix();
            f.tf.translation() = (p0 + p1) * 0.5;
            break;
        }
        case Kind::Box:
            f.geom = std::make_unique<fcl::Boxd>(fv(s.box.maxpos - s.box.minpos));
            f.tf.translation() = fv((s.box.maxpos + s.box.minpos) * 0.5f);
            break;
        case Kind::Triangle: {
            // FCL's triangle shape has no collision functions: a triangle is a
            // mesh of one, as FCL users hold triangles.
            auto mesh = std::make_unique<fcl::BVHModel<fcl::OBBRSSd>>();
            mesh->beginModel(1, 3);
            mesh->addTriangle(fv(s.tri.p0), fv(s.tri.p1), fv(s.tri.p2));
            mesh->endModel();
            f.geom = std::move(mesh);
            f.corners[0] = fv(s.tri.p0);
            f.corners[1] = fv(s.tri.p1);
            f.corners[2] = fv(s.tri.p2);
            break;
        }
    }
    f.geom->computeLocalAABB();
    return f;
}

bool fclTouching(const Shape& a, const Shape& b) {
    const FclShape fa = fclShape(a), fb = fclShape(b);
    fcl::CollisionRequestd request;
    fcl::CollisionResultd result;
    fcl::collide(fa.geom.get(), fa.tf, fb.geom.get(), fb.tf, request, result);
    return result.isCollision();
}

// FCL's sphere-triangle routine gives its depth as a negative number (the
// distance minus the radius); depths are compared by magnitude.
struct FclPairs {
    std::vector<FclShape> a, b;
    fcl::CollisionRequestd request;
    fcl::CollisionResultd result;
    std::vector<fcl::ContactPoint<double>> contacts;
    /// Set for the triangle contact groups: the distance query instead of collide.
    bool useDistance = false;
    fcl::DistanceRequestd distanceRequest{true};  // with the nearest points
    fcl::DistanceResultd distanceResult;
    fcl::detail::GJKSolver_libccd<double> solver;
};

/// True for the pairs whose routines the "fcl_direct" runs call without
/// collide()'s dispatch: FCL's closed forms, and its solver's shape-triangle
/// queries.
bool fclHasDirect(Kind a, Kind b) {
    return (a == Kind::Sphere) || (a == Kind::Capsule && b == Kind::Capsule) || (a == Kind::Box && b == Kind::Box) ||
           b == Kind::Triangle;
}

/// Touching as FCL's triangle distance reports it (0 for triangles that meet).
constexpr double kFclTouching = 1.1920929e-7;

/// FCL's direct query of a pair with a triangle second: the closest points
/// and the distance of a pair apart, and the contact with its depth of a pair
/// that touches (contact groups), or the boolean answer (overlap groups).
Answer fclDirectTriangle(FclPairs& p, size_t i) {
    using namespace fcl::detail;
    const FclShape& a = p.a[i];
    const fcl::Vector3d* t = p.b[i].corners;
    const bool contact = p.request.enable_contact;
    Answer ans;
    fcl::Vector3d pa, pb, normal;
    double dist = 0, depth = 0;
    switch (a.geom->getNodeType()) {
        case fcl::GEOM_SPHERE: {
            const auto& sphere = static_cast<const fcl::Sphered&>(*a.geom);
            if (!contact)
                return {.hit = sphereTriangleIntersect<double>(sphere, a.tf, t[0], t[1], t[2], nullptr, nullptr, nullptr)};
            if (sphereTriangleDistance(sphere, a.tf, t[0], t[1], t[2], &dist, &pa, &pb)) {
                ans.gap = static_cast<float>(dist);
                return ans;
            }
            ans.hit = sphereTriangleIntersect(sphere, a.tf, t[0], t[1], t[2], &pa, &depth, &normal);
            break;
        }
        case fcl::BV_OBBRSS: {
            const fcl::Vector3d* u = a.corners;
            if (!contact) return {.hit = Intersect<double>::intersect_Triangle(u[0], u[1], u[2], t[0], t[1], t[2])};
            dist = TriangleDistance<double>::triDistance(u, t, pa, pb);
            ans.hit = dist < kFclTouching;
            if (!ans.hit) ans.gap = static_cast<float>(dist);
            return ans;
        }
        default: {
            // A box or a capsule: the solver's GJK distance, then its contact.
            auto run = [&](const auto& shape) {
                if (!contact) return p.solver.shapeTriangleIntersect(shape, a.tf, t[0], t[1], t[2]);
                if (p.solver.shapeTriangleDistance(shape, a.tf, t[0], t[1], t[2], &dist, &pa, &pb)) {
                    ans.gap = static_cast<float>(dist);
                    return false;
                }
                return p.solver.shapeTriangleIntersect(shape, a.tf, t[0], t[1], t[2], &pa, &depth, &normal);
            };
            ans.hit = a.geom->getNodeType() == fcl::GEOM_BOX ? run(static_cast<const fcl::Boxd&>(*a.geom))
                                                             : run(static_cast<const fcl::Capsuled&>(*a.geom));
            if (!contact) return ans;
            break;
        }
    }
    if (ans.hit) ans.value = static_cast<float>(std::fabs(depth));
    return ans;
}

/// FCL's closed-form routine of the pair, called directly (contacts when the request asks for them).
Answer fclDirect(FclPairs& p, size_t i) {
    using namespace fcl::detail;
    const FclShape& a = p.a[i];
    const FclShape& b = p.b[i];
    if (b.geom->getNodeType() == fcl::BV_OBBRSS) return fclDirectTriangle(p, i);
    std::vector<fcl::ContactPoint<double>>* contacts = p.request.enable_contact ? &p.contacts : nullptr;
    p.contacts.clear();
    Answer ans;
    double depth = -1;
    const auto& sphere = static_cast<const fcl::Sphered&>(*a.geom);
    switch (b.geom->getNodeType()) {
        case fcl::GEOM_SPHERE:
            ans.hit = sphereSphereIntersect(sphere, a.tf, static_cast<const fcl::Sphered&>(*b.geom), b.tf, contacts);
            break;
        case fcl::GEOM_CAPSULE:
            if (a.geom->getNodeType() == fcl::GEOM_CAPSULE) {
                double dist = 0;
                fcl::Vector3d wa, wb;  // witness points, required
                capsuleCapsuleDistance(static_cast<const fcl::Capsuled&>(*a.geom), a.tf,
                                       static_cast<const fcl::Capsuled&>(*b.geom), b.tf, &dist, &wa, &wb);
                ans.hit = dist <= 0;
                depth = -dist;
            } else {
                ans.hit = sphereCapsuleIntersect(sphere, a.tf, static_cast<const fcl::Capsuled&>(*b.geom), b.tf,
                                                 contacts);
            }
            break;
        case fcl::GEOM_BOX:
            if (a.geom->getNodeType() == fcl::GEOM_BOX)
                ans.hit = boxBoxIntersect(static_cast<const fcl::Boxd&>(*a.geom), a.tf,
                                          static_cast<const fcl::Boxd&>(*b.geom), b.tf, contacts);
            else
                ans.hit = sphereBoxIntersect(sphere, a.tf, static_cast<const fcl::Boxd&>(*b.geom), b.tf, contacts);
            break;
        default: break;
    }
    for (const auto& c : p.contacts) depth = std::max(depth, c.penetration_depth);
    if (ans.hit && p.request.enable_contact) ans.value = static_cast<float>(std::fabs(depth));
    return ans;
}

Answer fclPair(FclPairs& p, size_t i) {
    if (p.useDistance) {
        p.distanceResult.clear();
        fcl::distance(p.a[i].geom.get(), p.a[i].tf, p.b[i].geom.get(), p.b[i].tf, p.distanceRequest, p.distanceResult);
        const double d = p.distanceResult.min_distance;
        Answer ans;
        ans.hit = d < kFclTouching;
        if (!ans.hit) {
            ans.gap = static_cast<float>(d);
            return ans;
        }
        // Triangle pairs: no depth, as ours. Other pairs that touch take the
        // collision with its contact for the depth: what FCL's signed distance
        // does itself (its own form of it fails on the negative depths of its
        // sphere-triangle contacts).
        if (p.a[i].geom->getNodeType() == fcl::BV_OBBRSS) return ans;
    }
    p.result.clear();
    fcl::collide(p.a[i].geom.get(), p.a[i].tf, p.b[i].geom.get(), p.b[i].tf, p.request, p.result);
    Answer ans;
    ans.hit = p.result.isCollision();
    if (ans.hit && p.request.enable_contact && p.result.numContacts() > 0)
        ans.value = static_cast<float>(std::fabs(p.result.getContact(0).penetration_depth));
    return ans;
}

// ---------------------------------------------------------------------------
// Running and comparing.

template <class F>
void runAll(benchmark::State& state, F f) {
    for (auto _ : state) {
        float sum = 0;
        for (size_t i = 0; i < kPairs; ++i) {
            const Answer a = f(i);
            sum += a.hit ? 1.0f : 0.0f;
            if (a.value == a.value) sum += a.value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPairs));
}

struct Agreement {
    size_t same = 0;
    size_t hits = 0;
    float largest = 0;
    size_t compared = 0;
    float largestGap = 0;
    size_t gapsCompared = 0;
};

/// Registers `<group>/<impl>` running `f` over the pairs and, for an anchor,
/// prints how its answers compare with ours.
template <class F>
void add(const std::string& group, const char* impl, F f, const std::vector<Answer>& ours) {
    if (!ours.empty()) {
        Agreement g;
        for (size_t i = 0; i < kPairs; ++i) {
            const Answer a = f(i);
            g.same += a.hit == ours[i].hit;
            g.hits += a.hit;
            if (a.hit && ours[i].hit && a.value == a.value && ours[i].value == ours[i].value) {
                g.largest = std::max(g.largest, std::fabs(a.value - ours[i].value));
                ++g.compared;
            }
            if (a.gap == a.gap && ours[i].gap == ours[i].gap) {
                g.largestGap = std::max(g.largestGap, std::fabs(a.gap - ours[i].gap));
                ++g.gapsCompared;
            }
        }
        std::printf("  %-24s %-10s agreement %6.2f %%  (its hits %4zu)", group.c_str(), impl,
                    100.0 * static_cast<double>(g.same) / kPairs, g.hits);
        if (g.compared)
            std::printf("  largest %s difference %.3g over %zu pairs", group.rfind("ray_", 0) == 0 ? "distance" : "depth",
                        static_cast<double>(g.largest), g.compared);
        if (g.gapsCompared)
            std::printf("  largest distance difference %.3g over %zu pairs apart", static_cast<double>(g.largestGap),
                        g.gapsCompared);
        std::printf("\n");
    }
    benchmark::RegisterBenchmark((group + "/" + impl).c_str(), [f](benchmark::State& state) { runAll(state, f); })
        ->MinTime(0.2);
}

std::vector<Answer> answers(auto f) {
    std::vector<Answer> v(kPairs);
    for (size_t i = 0; i < kPairs; ++i) v[i] = f(i);
    return v;
}

/// Finds by bisection the spread at which `touching(spread)` is nearest the
/// target fraction (it falls as the spread grows).
float calibrate(auto touching) {
    float lo = 0.1f, hi = 40.0f;
    for (int i = 0; i < 40; ++i) {
        const float mid = 0.5f * (lo + hi);
        (touching(mid) > kTouchingTarget ? lo : hi) = mid;
    }
    return 0.5f * (lo + hi);
}

bool needsIndependentGjk(Kind a, Kind b) {
    // FCL answers sphere-sphere, sphere-capsule, sphere-box and box-box in closed form.
    const bool closed = (a == Kind::Sphere && b != Kind::Triangle) || (a == Kind::Box && b == Kind::Box);
    return !closed;
}

void registerPairKind(Kind ka, Kind kb, uint32_t seed) {
    // Forms and unit positions are drawn once; the spread scales the positions.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    std::vector<Form> fa, fb;
    std::vector<ZrVector3> ua, ub;
    for (size_t i = 0; i < kPairs; ++i) {
        fa.push_back(randomForm(ka, rng));
        fb.push_back(randomForm(kb, rng));
        ua.emplace_back(u(rng), u(rng), u(rng));
        ub.emplace_back(u(rng), u(rng), u(rng));
    }
    auto build = [&](float spread, std::vector<Shape>& a, std::vector<Shape>& b) {
        a.clear();
        b.clear();
        for (size_t i = 0; i < kPairs; ++i) {
            a.push_back(place(fa[i], ua[i] * spread));
            b.push_back(place(fb[i], ub[i] * spread));
        }
    };
    auto* sa = new std::vector<Shape>;
    auto* sb = new std::vector<Shape>;
    const float spread = calibrate([&](float s) {
        build(s, *sa, *sb);
        size_t n = 0;
        const bool triangles = ka == Kind::Triangle && kb == Kind::Triangle;
        for (size_t i = 0; i < kPairs; ++i)
            n += triangles ? fclTouching((*sa)[i], (*sb)[i]) : oursPair((*sa)[i], (*sb)[i], true).hit;
        return static_cast<float>(n) / kPairs;
    });
    build(spread, *sa, *sb);

    auto* bp = new BulletPairs;
    auto* bpAnalytic = new BulletPairs;
    auto* fp = new FclPairs;
    auto* fpBool = new FclPairs;
    auto* fpIndep = new FclPairs;
    auto* fpIndepBool = new FclPairs;
    for (size_t i = 0; i < kPairs; ++i) {
        bp->a.push_back(bulletShape((*sa)[i]));
        bp->b.push_back(bulletShape((*sb)[i]));
        for (FclPairs* f : {fp, fpBool, fpIndep, fpIndepBool}) {
            f->a.push_back(fclShape((*sa)[i]));
            f->b.push_back(fclShape((*sb)[i]));
        }
    }
    {
        const btCollisionObject* oa = bp->a[0].object.get();
        const btCollisionObject* ob = bp->b[0].object.get();
        btCollisionObjectWrapper wa(nullptr, oa->getCollisionShape(), oa, oa->getWorldTransform(), -1, -1);
        btCollisionObjectWrapper wb(nullptr, ob->getCollisionShape(), ob, ob->getWorldTransform(), -1, -1);
        bp->algorithm = bulletWorld().dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
        if (ka == Kind::Sphere && kb == Kind::Box) {
            // The dispatcher gives sphere-box pairs to GJK; its closed-form
            // algorithm is built directly.
            btCollisionAlgorithmConstructionInfo ci;
            ci.m_dispatcher1 = &bulletWorld().dispatcher;
            bpAnalytic->algorithm = new btSphereBoxCollisionAlgorithm(nullptr, ci, &wa, &wb, false);
        }
    }
    fp->request.enable_contact = true;
    fpIndep->request.enable_contact = true;
    fpIndep->request.gjk_solver_type = fcl::GST_INDEP;
    // Our triangle contact tests give distances and closest points: FCL's distance query answers the same.
    fp->useDistance = fpIndep->useDistance = kb == Kind::Triangle;
    fpIndep->distanceRequest.gjk_solver_type = fcl::GST_INDEP;
    fpIndepBool->request.gjk_solver_type = fcl::GST_INDEP;

    const std::string pair = std::string(kindName(ka)) + "_" + kindName(kb);
    const bool indep = needsIndependentGjk(ka, kb);
    auto bullet = [bp](size_t i) { return bulletPair(*bp, i); };
    auto bulletContact = [bp, kb](size_t i) {
        return kb == Kind::Triangle ? bulletClosest(*bp, i) : bulletPair(*bp, i);
    };
    // The analytic sphere-box algorithm shares the shapes of the dispatcher's pairs.
    auto bulletSphereBox = [bp, bpAnalytic](size_t i) {
        btCollisionAlgorithm* algorithm = bp->algorithm;
        bp->algorithm = bpAnalytic->algorithm;
        const Answer a = bulletPair(*bp, i);
        bp->algorithm = algorithm;
        return a;
    };

    const std::vector<Answer> oursOverlap = answers([sa, sb](size_t i) { return oursPair((*sa)[i], (*sb)[i], true); });
    size_t touching = 0;
    for (const Answer& a : oursOverlap) touching += a.hit;
    int status = 0;
    char* algorithm = abi::__cxa_demangle(typeid(*bp->algorithm).name(), nullptr, nullptr, &status);
    std::printf("%s: spread %.2f, %zu of %zu pairs touching (ours); Bullet's dispatcher picks %s\n", pair.c_str(),
                static_cast<double>(spread), touching, kPairs, status == 0 ? algorithm : "?");
    std::free(algorithm);

    {
        auto ours = [sa, sb](size_t i) { return oursPair((*sa)[i], (*sb)[i], false); };
        const std::vector<Answer> oursContact = answers(ours);
        add(pair, "ours", ours, {});
        // The capsule pairs' floor: anchor time over it is the most the pair's steps allow.
        const bool capsulePair = kb == Kind::Capsule && (ka == Kind::Sphere || ka == Kind::Capsule);
        if (capsulePair)
            add(pair, "ours_floor", [sa, sb](size_t i) { return floorPair((*sa)[i], (*sb)[i], false); }, oursContact);
        if (ka == Kind::Triangle && kb == Kind::Triangle)
            add(pair, "ours_floor", [sa, sb](size_t i) { return oursTriangleEdgePairs((*sa)[i].tri, (*sb)[i].tri); }, {});
        add(pair, "bullet", bulletContact, oursContact);
        if (bpAnalytic->algorithm) add(pair, "bullet_sbox", bulletSphereBox, oursContact);
        add(pair, "fcl", [fp](size_t i) { return fclPair(*fp, i); }, oursContact);
        if (indep) add(pair, "fcl_indep", [fpIndep](size_t i) { return fclPair(*fpIndep, i); }, oursContact);
        if (fclHasDirect(ka, kb)) add(pair, "fcl_direct", [fp](size_t i) { return fclDirect(*fp, i); }, oursContact);
    }
    const std::string overlap = pair + "_overlap";
    add(overlap, "ours", [sa, sb](size_t i) { return oursPair((*sa)[i], (*sb)[i], true); }, {});
    if (ka == Kind::Capsule && kb == Kind::Capsule)
        add(overlap, "ours_floor", [sa, sb](size_t i) { return floorPair((*sa)[i], (*sb)[i], true); }, oursOverlap);
    add(overlap, "bullet", bullet, oursOverlap);
    if (bpAnalytic->algorithm) add(overlap, "bullet_sbox", bulletSphereBox, oursOverlap);
    add(overlap, "fcl", [fpBool](size_t i) { return fclPair(*fpBool, i); }, oursOverlap);
    if (indep) add(overlap, "fcl_indep", [fpIndepBool](size_t i) { return fclPair(*fpIndepBool, i); }, oursOverlap);
    if (fclHasDirect(ka, kb))
        add(overlap, "fcl_direct", [fpBool](size_t i) { return fclDirect(*fpBool, i); }, oursOverlap);
}

// ---------------------------------------------------------------------------
// Rays.

struct Rays {
    std::vector<ZrRay> rays;
    std::vector<Shape> targets;
    std::vector<ZrPlane> planes;
};

/// Ours: the first crossing distance of the ray with its target.
[[gnu::always_inline]] inline Answer oursRay(const Rays& r, size_t i, Kind kind, bool plane) {
    using namespace ZrCollision;
    Contact c;
    float t = NAN;
    Answer ans;
    const ZrRay& ray = r.rays[i];
    if (plane)
        ans.hit = castRayPlane(ray, r.planes[i], &t, &c);
    else
        switch (kind) {
            case Kind::Sphere: ans.hit = castRaySphere(ray, r.targets[i].sphere, &t, &c); break;
            case Kind::Capsule: ans.hit = castRayCapsule(ray, r.targets[i].capsule, &t, &c); break;
            case Kind::Box: ans.hit = intersectAABBRay(r.targets[i].box, ray, &t); break;
            case Kind::Triangle: ans.hit = castRayTriangle(ray, r.targets[i].tri, &t, &c); break;
        }
    if (ans.hit) ans.value = t;
    return ans;
}

/// Ours, the triangle cast's work before its edge test alone: the unit normal
/// (a root and a division) and the crossing with the triangle's plane with its
/// distance and record, as the cast makes them. What a cast that follows the
/// algorithm cannot skip, timed beside the anchor.
[[gnu::always_inline]] inline Answer oursRayTrianglePlane(const Rays& r, size_t i) {
    const ZrTriangle& tri = r.targets[i].tri;
    const ZrVector3 n = (tri.p1 - tri.p0).cross(tri.p2 - tri.p0).normalized();
    ZrCollision::Contact c;
    float t = NAN;
    Answer ans;
    ans.hit = ZrCollision::castRayPlane(r.rays[i], ZrPlane(n, -n.dot(tri.p0)), &t, &c);
    if (ans.hit) ans.value = t;
    return ans;
}

class TriangleRayHit : public btTriangleRaycastCallback {
public:
    using btTriangleRaycastCallback::btTriangleRaycastCallback;
    btScalar reportHit(const btVector3& normal, btScalar fraction, int, int) override {
        mNormal = normal;
        mFraction = fraction;
        return fraction;
    }
    btVector3 mNormal{0, 0, 0};
    btScalar mFraction = -1;
};

struct BulletRays {
    std::vector<btVector3> from, to;
    std::vector<BulletShape> targets;
    std::vector<ZrAABB> boxes;
    /// Bullet's triangles in its own vector type, made once: converted on each
    /// call they were written to the stack in pieces and read back whole.
    std::vector<std::array<btVector3, 3>> triangles;
};

[[gnu::always_inline]] inline Answer bulletRay(const BulletRays& r, size_t i, Kind kind, bool plane) {
    Answer ans;
    const btVector3& from = r.from[i];
    const btVector3& to = r.to[i];
    if (!plane && kind == Kind::Box) {
        btScalar param = 1;
        btVector3 normal;
        ans.hit = btRayAabb(from, to, bt(r.boxes[i].minpos), bt(r.boxes[i].maxpos), param, normal);
        if (ans.hit) ans.value = param * kBulletRayLength;
    } else if (!plane && kind == Kind::Triangle) {
        // Bullet takes a triangle it does not change through a pointer to non-const.
        btVector3* v = const_cast<btVector3*>(r.triangles[i].data());
        TriangleRayHit cb(from, to);
        cb.processTriangle(v, 0, 0);
        ans.hit = cb.mFraction >= 0;
        if (ans.hit) ans.value = cb.mFraction * kBulletRayLength;
    } else {
        btTransform tf0, tf1;
        tf0.setIdentity();
        tf1.setIdentity();
        tf0.setOrigin(from);
        tf1.setOrigin(to);
        btCollisionObject* obj = r.targets[i].object.get();
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        btCollisionWorld::rayTestSingle(tf0, tf1, obj, obj->getCollisionShape(), obj->getWorldTransform(), cb);
        ans.hit = cb.hasHit();
        if (ans.hit) ans.value = cb.m_closestHitFraction * kBulletRayLength;
    }
    return ans;
}

void registerRays(Kind kind, bool plane, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    auto* r = new Rays;
    std::vector<Form> forms;
    std::vector<ZrVector3> starts, aims;
    for (size_t i = 0; i < kPairs; ++i) {
        if (plane) {
            // Random plane near the origin; the start 0.5 to 5 from it; the
            // direction leans toward the plane for 30 % of the rays, never
            // closer than 3 degrees to parallel.
            const ZrVector3 n = randomUnit(rng);
            const ZrPlane p(n, -1.0f + 2.0f * u(rng));
            const float side = u(rng) < 0.5f ? 1.0f : -1.0f;
            const ZrVector3 foot = n * -p.d + cross(n, randomUnit(rng)) * (3.0f * u(rng));
            const ZrVector3 from = foot + n * (side * (0.5f + 4.5f * u(rng)));
            ZrVector3 dir;
            do dir = randomUnit(rng);
            while (std::fabs(dot(dir, n)) < 0.05f);
            const bool toward = u(rng) < kTouchingTarget;
            if ((dot(dir, n) * side < 0) != toward) dir = -dir;
            r->planes.push_back(p);
            r->rays.push_back({from, dir});
        } else {
            forms.push_back(randomForm(kind, rng));
            starts.push_back(randomUnit(rng) * 5.0f);
            aims.push_back(randomInBall(rng, 1.0f));
        }
    }
    const std::string group = std::string("ray_") + (plane ? "plane" : kindName(kind));
    if (!plane) {
        // Targets at the origin, rays from 5 away aimed into a ball whose radius sets the hit rate.
        auto build = [&](float spread) {
            r->rays.clear();
            r->targets.clear();
            for (size_t i = 0; i < kPairs; ++i) {
                r->targets.push_back(place(forms[i], ZrVector3(0, 0, 0)));
                const ZrVector3 d = aims[i] * spread - starts[i];
                r->rays.push_back({starts[i], d / length(d)});
            }
        };
        const float spread = calibrate([&](float s) {
            build(s);
            size_t n = 0;
            for (size_t i = 0; i < kPairs; ++i) n += oursRay(*r, i, kind, false).hit;
            return static_cast<float>(n) / kPairs;
        });
        build(spread);
    }
    auto* b = new BulletRays;
    for (size_t i = 0; i < kPairs; ++i) {
        const ZrRay& ray = r->rays[i];
        b->from.push_back(bt(ray.from));
        b->to.push_back(bt(ray.from + ray.dir * kBulletRayLength));
        if (plane) {
            BulletShape s;
            s.shape = std::make_unique<btStaticPlaneShape>(bt(r->planes[i].normal()), -r->planes[i].d);
            s.object = std::make_unique<btCollisionObject>();
            s.object->setCollisionShape(s.shape.get());
            b->targets.push_back(std::move(s));
        } else if (kind == Kind::Box) {
            b->boxes.push_back(r->targets[i].box);
        } else if (kind == Kind::Triangle) {
            const ZrTriangle& t = r->targets[i].tri;
            b->triangles.push_back({bt(t.p0), bt(t.p1), bt(t.p2)});
        } else {
            b->targets.push_back(bulletShape(r->targets[i]));
        }
    }
    // Both sides' casts are inlined into the timing loop: returned from a call,
    // the answer was gathered through the stack and read back wider than it
    // was written (a failed store forwarding on every ray for Bullet's side,
    // on every hit for ours).
    auto ours = [r, kind, plane](size_t i) __attribute__((always_inline)) { return oursRay(*r, i, kind, plane); };
    const std::vector<Answer> oursAnswers = answers(ours);
    size_t hits = 0;
    for (const Answer& a : oursAnswers) hits += a.hit;
    std::printf("%s: %zu of %zu rays hit (ours)\n", group.c_str(), hits, kPairs);
    add(group, "ours", ours, {});
    if (kind == Kind::Triangle && !plane)
        add(group, "ours_crossing_only", [r](size_t i) __attribute__((always_inline)) { return oursRayTrianglePlane(*r, i); },
            {});
    add(group, "bullet", [b, kind, plane](size_t i) __attribute__((always_inline)) { return bulletRay(*b, i, kind, plane); },
        oursAnswers);
}

bool registerAll() {
    std::printf("Geometry pairs: %zu per kind; agreement of each library's boolean answer with ours\n", kPairs);
    const Kind kinds[] = {Kind::Sphere, Kind::Capsule, Kind::Box, Kind::Triangle};
    uint32_t seed = 1;
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = i; j < 4; ++j) {
            registerPairKind(kinds[i], kinds[j], seed++);
        }
    for (Kind k : kinds) registerRays(k, false, seed++);
    registerRays(Kind::Sphere, true, seed++);
    std::printf("\n");
    std::fflush(stdout);
    return true;
}

const bool sRegistered = registerAll();

}  // namespace
