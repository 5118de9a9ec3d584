// Geometry objects: the queries of the engine's geometry objects, called
// through the base class (`ZrGeometry::isHitGeometry` and `hitGeometry`, so the
// kind dispatch and the virtual support maps are paid as a caller pays them),
// against libccd, Bullet and FCL on the same seeded pairs.
//
// Groups:
//   hull_overlap/*      512 pairs of 26-vertex hulls (a sphere-like hull
//                       scaled by 0.6 to 1.2 and rotated), half of them with
//                       centres 2.5 to 3.5 apart, half 0.1 to 0.8 apart;
//                       yes or no only. Ours: `isHitGeometry` of two hull
//                       objects (GJK); libccd: MPR ("ccd_mpr") and GJK
//                       ("ccd_gjk"); Bullet: GJK distance ("bullet"); FCL:
//                       collide() on its convex shape (libccd inside).
//   hull_distance/*     the 256 apart pairs: ours `hitGeometry` with a
//                       record (the closest points and their distance);
//                       Bullet GJK distance; FCL distance().
//   hull_penetration/*  the 256 overlapping pairs: ours `hitGeometry` with a
//                       record (the expanding polytope); Bullet EPA; libccd
//                       MPR and GJK/EPA penetration; FCL collide() with one
//                       contact.
//   prim_overlap/*      1,024 pairs of primitive objects (sphere, capsule,
//                       box, triangle; every kind pair in turn) of which
//                       about 30 % touch: ours `isHitGeometry` (the pair's
//                       closed-form test behind the dispatch); libccd MPR on
//                       support functions of the same shapes; FCL collide().
//   prim_contact/*      the same pairs with a contact record: ours
//                       `hitGeometry`; Bullet GJK distance, then EPA for the
//                       touching pairs; FCL collide() with one contact.
// Our convex queries grow both shapes by the margin (0.04 each), so a pair
// closer than 0.08 counts as touching; the anchors answer for the bare shapes.
// Before the run a table gives, per group and library, the agreement of the
// yes-or-no answers with ours and the largest difference of distance or depth.
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomConvex.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/geometry/object/ZrGeomTriangle.h"
#include "bench/ZrBenchHulls.h"

#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <LinearMath/btConvexHullComputer.h>

#include <ccd/ccd.h>

#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/geometry/shape/box.h>
#include <fcl/geometry/shape/capsule.h>
#include <fcl/geometry/shape/convex.h>
#include <fcl/geometry/shape/sphere.h>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/distance.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using ZrCollision::Contact;

fcl::Vector3d fv(const ZrVector3& v) { return {v.x, v.y, v.z}; }

/// The answer of one query: touching and, when known, the distance (apart,
/// positive) or the depth (touching, positive); NaN when the query gives none.
struct Answer {
    bool hit = false;
    float value = NAN;
};

// ---------------------------------------------------------------------------
// Hulls.

/// A convex hull object as a caller defines one: its points and a support map
/// that scans them.
class cBenchHull : public ZrGeomConvex {
public:
    cBenchHull() { mType = KIND_CONVEX_HULL; }
    ZrVector3* getSupport(ZrVector3* out, const ZrVector3& d) const override {
        // The first point of the largest dot, chosen without branches (the
        // directions are random, so a branch per point is a guess).
        int best = 0;
        float bestDot = mPoints[0].dot(d);
        for (int k = 1; k < HULL_POINTS; ++k) {
            const float s = mPoints[k].dot(d);
            const bool better = s > bestDot;
            best = better ? k : best;
            bestDot = better ? s : bestDot;
        }
        *out = mPoints[best];
        return out;
    }
    ZrVector3* getOrigin(ZrVector3* out) const override {
        *out = mCentre;
        return out;
    }

    ZrVector3 mPoints[HULL_POINTS];
    ZrVector3 mCentre;
};

void makeHull(cBenchHull& h, const ZrVector3& centre) {
    h.mCentre = centre;
    makeHullPoints(h.mPoints, centre);
}

// libccd's view of a hull: support and centre in double precision.
void ccdHullSupport(const void* obj, const ccd_vec3_t* dir, ccd_vec3_t* out) {
    const cBenchHull& h = *static_cast<const cBenchHull*>(obj);
    int best = 0;
    double bestDot = -HUGE_VAL;
    for (int k = 0; k < HULL_POINTS; ++k) {
        const ZrVector3& p = h.mPoints[k];
        const double s = p.x * dir->v[0] + p.y * dir->v[1] + p.z * dir->v[2];
        const bool better = s > bestDot;
        best = better ? k : best;
        bestDot = better ? s : bestDot;
    }
    ccdVec3Set(out, h.mPoints[best].x, h.mPoints[best].y, h.mPoints[best].z);
}
void ccdHullCentre(const void* obj, ccd_vec3_t* out) {
    const ZrVector3& c = static_cast<const cBenchHull*>(obj)->mCentre;
    ccdVec3Set(out, c.x, c.y, c.z);
}

std::unique_ptr<btConvexHullShape> bulletHull(const cBenchHull& h) {
    auto s = std::make_unique<btConvexHullShape>();
    for (const ZrVector3& p : h.mPoints) s->addPoint(bt(p - h.mCentre), false);
    s->recalcLocalAabb();
    s->setMargin(0);
    return s;
}

/// FCL's convex shape of a hull, with the faces Bullet's hull computer finds.
std::shared_ptr<fcl::Convexd> fclHull(const cBenchHull& h) {
    float coords[HULL_POINTS * 3];
    for (int k = 0; k < HULL_POINTS; ++k) {
        const ZrVector3 p = h.mPoints[k] - h.mCentre;
        coords[k * 3] = p.x, coords[k * 3 + 1] = p.y, coords[k * 3 + 2] = p.z;
    }
    btConvexHullComputer hull;
    hull.compute(coords, int(3 * sizeof(float)), HULL_POINTS, 0, 0);
    auto vertices = std::make_shared<std::vector<fcl::Vector3d>>();
    for (int k = 0; k < hull.vertices.size(); ++k)
        vertices->emplace_back(hull.vertices[k].x(), hull.vertices[k].y(), hull.vertices[k].z());
    auto faces = std::make_shared<std::vector<int>>();
    for (int f = 0; f < hull.faces.size(); ++f) {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        std::vector<int> loop;
        for (const btConvexHullComputer::Edge* e = first;;) {
            loop.push_back(e->getSourceVertex());
            e = e->getNextEdgeOfFace();
            if (e == first) break;
        }
        faces->push_back(int(loop.size()));
        faces->insert(faces->end(), loop.begin(), loop.end());
    }
    return std::make_shared<fcl::Convexd>(vertices, hull.faces.size(), faces);
}

struct HullSet {
    cBenchHull* a = nullptr;
    cBenchHull* b = nullptr;
    size_t count = 0;
    std::vector<std::unique_ptr<btConvexHullShape>> ba, bb;
    std::vector<std::shared_ptr<fcl::Convexd>> fa, fb;
};

HullSet* makeHulls(float lo, float hi) {
    auto* s = new HullSet;
    s->count = 256;
    s->a = new cBenchHull[s->count];
    s->b = new cBenchHull[s->count];
    for (size_t i = 0; i < s->count; ++i) {
        const ZrVector3 c(uniform(-5, 5), uniform(-5, 5), uniform(-5, 5));
        makeHull(s->a[i], c);
        makeHull(s->b[i], c + unit() * uniform(lo, hi));
        s->ba.push_back(bulletHull(s->a[i]));
        s->bb.push_back(bulletHull(s->b[i]));
        s->fa.push_back(fclHull(s->a[i]));
        s->fb.push_back(fclHull(s->b[i]));
    }
    return s;
}

const HullSet& apartHulls() {
    static const HullSet* s = makeHulls(2.5f, 3.5f);
    return *s;
}
const HullSet& overlappingHulls() {
    static const HullSet* s = makeHulls(0.1f, 0.8f);
    return *s;
}

/// Ours through the base class: the dispatch picks the convex solver by kind.
Answer oursHull(const ZrGeometry& a, const ZrGeometry& b, bool record) {
    Answer ans;
    if (!record) {
        ans.hit = a.isHitGeometry(b);
        return ans;
    }
    Contact c;
    ans.hit = a.hitGeometry(b, &c);
    ans.value = ans.hit ? -c.dist : c.dist;
    return ans;
}

ccd_t ccdSettings(ccd_support_fn support, ccd_center_fn centre) {
    ccd_t ccd;
    CCD_INIT(&ccd);
    ccd.support1 = ccd.support2 = support;
    ccd.center1 = ccd.center2 = centre;
    ccd.max_iterations = 100;
    return ccd;
}

enum class Ccd { MprOverlap, GjkOverlap, MprDepth, GjkDepth };

Answer ccdQuery(const void* a, const void* b, const ccd_t& ccd, Ccd kind) {
    Answer ans;
    ccd_real_t depth = 0;
    ccd_vec3_t dir, pos;
    switch (kind) {
        case Ccd::MprOverlap: ans.hit = ccdMPRIntersect(a, b, &ccd) != 0; return ans;
        case Ccd::GjkOverlap: ans.hit = ccdGJKIntersect(a, b, &ccd) != 0; return ans;
        case Ccd::MprDepth: ans.hit = ccdMPRPenetration(a, b, &ccd, &depth, &dir, &pos) == 0; break;
        case Ccd::GjkDepth: ans.hit = ccdGJKPenetration(a, b, &ccd, &depth, &dir, &pos) == 0; break;
    }
    if (ans.hit) ans.value = float(depth);
    return ans;
}

/// Bullet's GJK distance; with `depth`, its EPA for the pairs the distance finds touching.
/// The distance query measures the shapes' cores: a sphere's or a capsule's radius
/// is its margin, which the distance of the shapes leaves out.
Answer bulletConvex(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb,
                    const btVector3& guess, bool depth) {
    btGjkEpaSolver2::sResults r;
    Answer ans;
    if (btGjkEpaSolver2::Distance(a, ta, b, tb, guess, r)) {
        const float gap = r.distance - a->getMargin() - b->getMargin();
        if (gap > 0) {
            ans.value = gap;
            return ans;
        }
    }
    ans.hit = true;
    if (depth && btGjkEpaSolver2::Penetration(a, ta, b, tb, guess, r)) ans.value = -r.distance;
    return ans;
}

Answer bulletPenetration(const btConvexShape* a, const btTransform& ta, const btConvexShape* b,
                         const btTransform& tb, const btVector3& guess) {
    btGjkEpaSolver2::sResults r;
    Answer ans;
    ans.hit = btGjkEpaSolver2::Penetration(a, ta, b, tb, guess, r);
    if (ans.hit) ans.value = -r.distance;
    return ans;
}

Answer fclCollide(const fcl::CollisionGeometryd* a, const fcl::Transform3d& ta, const fcl::CollisionGeometryd* b,
                  const fcl::Transform3d& tb, bool contact) {
    fcl::CollisionRequestd request;
    request.enable_contact = contact;
    fcl::CollisionResultd result;
    fcl::collide(a, ta, b, tb, request, result);
    Answer ans;
    ans.hit = result.isCollision();
    if (ans.hit && contact && result.numContacts() > 0)
        ans.value = float(std::fabs(result.getContact(0).penetration_depth));
    return ans;
}

Answer fclDistance(const fcl::CollisionGeometryd* a, const fcl::Transform3d& ta, const fcl::CollisionGeometryd* b,
                   const fcl::Transform3d& tb) {
    fcl::DistanceRequestd request;
    fcl::DistanceResultd result;
    const double d = fcl::distance(a, ta, b, tb, request, result);
    Answer ans;
    ans.hit = d <= 0;
    if (!ans.hit) ans.value = float(d);
    return ans;
}

fcl::Transform3d fclAt(const ZrVector3& p) {
    fcl::Transform3d t = fcl::Transform3d::Identity();
    t.translation() = fv(p);
    return t;
}

// ---------------------------------------------------------------------------
// Running and comparing.

template <class F>
void runAll(benchmark::State& state, size_t count, F f) {
    for (auto _ : state) {
        float sum = 0;
        for (size_t i = 0; i < count; ++i) {
            const Answer a = f(i);
            sum += a.hit ? 1.0f : 0.0f;
            if (a.value == a.value) sum += a.value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

/// Registers `<group>/<impl>` over `count` items and, for an anchor, prints how
/// its answers compare with ours.
template <class F>
void add(const std::string& group, const char* impl, size_t count, F f, const std::vector<Answer>& ours) {
    if (!ours.empty()) {
        size_t same = 0, hits = 0, compared = 0;
        float largest = 0;
        for (size_t i = 0; i < count; ++i) {
            const Answer a = f(i);
            same += a.hit == ours[i].hit;
            hits += a.hit;
            if (a.hit == ours[i].hit && a.value == a.value && ours[i].value == ours[i].value) {
                largest = std::max(largest, std::fabs(a.value - ours[i].value));
                ++compared;
            }
        }
        std::printf("  %-18s %-10s agreement %6.2f %%  (its hits %4zu)", group.c_str(), impl,
                    100.0 * double(same) / double(count), hits);
        if (compared) std::printf("  largest difference %.3g over %zu", double(largest), compared);
        std::printf("\n");
    }
    benchmark::RegisterBenchmark((group + "/" + impl).c_str(),
                                 [count, f](benchmark::State& state) { runAll(state, count, f); })
        ->MinTime(0.2);
}

template <class F>
std::vector<Answer> answers(size_t count, F f) {
    std::vector<Answer> v(count);
    for (size_t i = 0; i < count; ++i) v[i] = f(i);
    return v;
}

void registerHulls() {
    const HullSet& apart = apartHulls();
    const HullSet& over = overlappingHulls();
    const size_t n = apart.count;
    // Items 0 to n-1 are the apart pairs, n to 2n-1 the overlapping ones.
    auto pick = [&apart, &over, n](size_t i) -> std::pair<const HullSet*, size_t> {
        return i < n ? std::pair{&apart, i} : std::pair{&over, i - n};
    };
    static const ccd_t ccd = ccdSettings(ccdHullSupport, ccdHullCentre);

    auto oursOverlap = [pick](size_t i) {
        const auto [s, k] = pick(i);
        return oursHull(static_cast<const ZrGeometry&>(s->a[k]), s->b[k], false);
    };
    auto mpr = [pick](size_t i) {
        const auto [s, k] = pick(i);
        return ccdQuery(&s->a[k], &s->b[k], ccd, Ccd::MprOverlap);
    };
    auto gjk = [pick](size_t i) {
        const auto [s, k] = pick(i);
        return ccdQuery(&s->a[k], &s->b[k], ccd, Ccd::GjkOverlap);
    };
    auto bullet = [pick](size_t i) {
        const auto [s, k] = pick(i);
        return bulletConvex(s->ba[k].get(), at(s->a[k].mCentre), s->bb[k].get(), at(s->b[k].mCentre),
                            bt(s->a[k].mCentre - s->b[k].mCentre), false);
    };
    auto fcl = [pick](size_t i) {
        const auto [s, k] = pick(i);
        return fclCollide(s->fa[k].get(), fclAt(s->a[k].mCentre), s->fb[k].get(), fclAt(s->b[k].mCentre), false);
    };
    const std::vector<Answer> ours = answers(2 * n, oursOverlap);
    add("hull_overlap", "ours", 2 * n, oursOverlap, {});
    add("hull_overlap", "ccd_mpr", 2 * n, mpr, ours);
    add("hull_overlap", "ccd_gjk", 2 * n, gjk, ours);
    add("hull_overlap", "bullet", 2 * n, bullet, ours);
    add("hull_overlap", "fcl", 2 * n, fcl, ours);

    auto oursDistance = [&apart](size_t i) { return oursHull(apart.a[i], apart.b[i], true); };
    auto bulletDistance = [&apart](size_t i) {
        return bulletConvex(apart.ba[i].get(), at(apart.a[i].mCentre), apart.bb[i].get(), at(apart.b[i].mCentre),
                            bt(apart.a[i].mCentre - apart.b[i].mCentre), false);
    };
    auto fclDist = [&apart](size_t i) {
        return fclDistance(apart.fa[i].get(), fclAt(apart.a[i].mCentre), apart.fb[i].get(),
                           fclAt(apart.b[i].mCentre));
    };
    const std::vector<Answer> oursD = answers(n, oursDistance);
    add("hull_distance", "ours", n, oursDistance, {});
    add("hull_distance", "bullet", n, bulletDistance, oursD);
    add("hull_distance", "fcl", n, fclDist, oursD);

    auto oursDepth = [&over](size_t i) { return oursHull(over.a[i], over.b[i], true); };
    auto bulletDepth = [&over](size_t i) {
        return bulletPenetration(over.ba[i].get(), at(over.a[i].mCentre), over.bb[i].get(), at(over.b[i].mCentre),
                                 bt(over.a[i].mCentre - over.b[i].mCentre));
    };
    auto mprDepth = [&over](size_t i) { return ccdQuery(&over.a[i], &over.b[i], ccd, Ccd::MprDepth); };
    auto epaDepth = [&over](size_t i) { return ccdQuery(&over.a[i], &over.b[i], ccd, Ccd::GjkDepth); };
    auto fclDepth = [&over](size_t i) {
        return fclCollide(over.fa[i].get(), fclAt(over.a[i].mCentre), over.fb[i].get(), fclAt(over.b[i].mCentre),
                          true);
    };
    const std::vector<Answer> oursP = answers(n, oursDepth);
    add("hull_penetration", "ours", n, oursDepth, {});
    add("hull_penetration", "bullet", n, bulletDepth, oursP);
    add("hull_penetration", "ccd_mpr", n, mprDepth, oursP);
    add("hull_penetration", "ccd_gjk", n, epaDepth, oursP);
    add("hull_penetration", "fcl", n, fclDepth, oursP);
}

// ---------------------------------------------------------------------------
// Primitive objects.

enum Kind { SPHERE, CAPSULE, BOX, TRIANGLE, KINDS };

/// One primitive as every library holds it.
struct Prim {
    Kind kind = SPHERE;
    ZrGeometry* object = nullptr;
    ZrVector3 centre;
    ZrVector3 inner;  ///< a point inside the shape, where libccd's portal starts
    // libccd's view.
    ZrVector3 p0, p1, p2;  ///< capsule ends; box min and max; triangle corners
    float r = 0;
    std::unique_ptr<btConvexShape> bullet;
    btTransform tb;
    std::shared_ptr<fcl::CollisionGeometryd> fcl;
    fcl::Transform3d tf = fcl::Transform3d::Identity();
};

void ccdPrimSupport(const void* obj, const ccd_vec3_t* dir, ccd_vec3_t* out) {
    const Prim& p = *static_cast<const Prim*>(obj);
    const double dx = dir->v[0], dy = dir->v[1], dz = dir->v[2];
    auto dotd = [&](const ZrVector3& v) { return v.x * dx + v.y * dy + v.z * dz; };
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double s = len > 0 ? p.r / len : 0;
    switch (p.kind) {
        case SPHERE: ccdVec3Set(out, p.centre.x + dx * s, p.centre.y + dy * s, p.centre.z + dz * s); break;
        case CAPSULE: {
            const ZrVector3& e = dotd(p.p0) > dotd(p.p1) ? p.p0 : p.p1;
            ccdVec3Set(out, e.x + dx * s, e.y + dy * s, e.z + dz * s);
            break;
        }
        case BOX:
            ccdVec3Set(out, dx > 0 ? p.p1.x : p.p0.x, dy > 0 ? p.p1.y : p.p0.y, dz > 0 ? p.p1.z : p.p0.z);
            break;
        default: {
            const ZrVector3* best = &p.p0;
            if (dotd(p.p1) > dotd(*best)) best = &p.p1;
            if (dotd(p.p2) > dotd(*best)) best = &p.p2;
            ccdVec3Set(out, best->x, best->y, best->z);
            break;
        }
    }
}
void ccdPrimCentre(const void* obj, ccd_vec3_t* out) {
    const ZrVector3& c = static_cast<const Prim*>(obj)->inner;
    ccdVec3Set(out, c.x, c.y, c.z);
}

/// A rotation carrying `from` (unit) onto `to` (unit), also when they are opposite.
btQuaternion btArc(const btVector3& from, const btVector3& to) {
    if (from.dot(to) < -0.9999f) {
        btVector3 p, q;
        btPlaneSpace1(from, p, q);
        return btQuaternion(p, SIMD_PI);
    }
    return shortestArcQuat(from, to);
}

/// A random primitive of `kind` with its form drawn from `rng` around `c`.
void makePrim(Prim& p, Kind kind, const ZrVector3& c, std::mt19937& g) {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    auto inBall = [&](float radius) {
        std::uniform_real_distribution<float> v(-1.0f, 1.0f);
        for (;;) {
            const ZrVector3 w(v(g), v(g), v(g));
            if (w.lengthSq() <= 1.0f) return w * radius;
        }
    };
    p.kind = kind;
    p.centre = c;
    p.inner = c;
    p.tb = at(c);
    p.tf = fclAt(c);
    switch (kind) {
        case SPHERE: {
            p.r = 0.3f + 0.7f * u(g);
            auto* o = new ZrGeomSphere;
            o->mSphere = ZrSphere(c, p.r);
            p.object = o;
            p.bullet = std::make_unique<btSphereShape>(p.r);
            p.fcl = std::make_shared<fcl::Sphered>(p.r);
            break;
        }
        case CAPSULE: {
            p.r = 0.2f + 0.3f * u(g);
            ZrVector3 axis = inBall(1.0f);
            if (axis.length() < 0.1f) axis = ZrVector3(0, 0.5f, 0);
            axis = axis.normalized() * (0.3f + 0.7f * u(g));
            p.p0 = c - axis, p.p1 = c + axis;
            auto* o = new ZrGeomCapsule;
            o->mCapsule = {p.p0, p.p1, p.r};
            p.object = o;
            const float len = 2 * axis.length();
            p.bullet = std::make_unique<btCapsuleShape>(p.r, len);
            p.tb.setRotation(btArc(btVector3(0, 1, 0), bt(axis.normalized())));
            p.fcl = std::make_shared<fcl::Capsuled>(p.r, len);
            p.tf.linear() = fcl::Quaterniond::FromTwoVectors(fcl::Vector3d::UnitZ(), fv(axis)).toRotationMatrix();
            break;
        }
        case BOX: {
            const ZrVector3 half(0.3f + 0.7f * u(g), 0.3f + 0.7f * u(g), 0.3f + 0.7f * u(g));
            p.p0 = c - half, p.p1 = c + half;
            auto* o = new ZrGeomAABB;
            o->mAABB = {p.p0, p.p1};
            p.object = o;
            p.bullet = std::make_unique<btBoxShape>(bt(half));
            p.bullet->setMargin(0);
            p.fcl = std::make_shared<fcl::Boxd>(fv(half * 2));
            break;
        }
        default: {
            ZrVector3 v0, v1, v2;
            do {
                v0 = inBall(1.2f), v1 = inBall(1.2f), v2 = inBall(1.2f);
            } while ((v1 - v0).cross(v2 - v0).length() < 0.2f);
            p.p0 = c + v0, p.p1 = c + v1, p.p2 = c + v2;
            p.inner = (p.p0 + p.p1 + p.p2) * (1.0f / 3);
            auto* o = new ZrGeomTriangle;
            o->mTriangle = {p.p0, p.p1, p.p2};
            p.object = o;
            p.bullet = std::make_unique<btTriangleShape>(bt(v0), bt(v1), bt(v2));
            p.bullet->setMargin(0);
            // FCL's triangle shape has no collision functions: a mesh of one.
            auto mesh = std::make_shared<fcl::BVHModel<fcl::OBBRSSd>>();
            mesh->beginModel(1, 3);
            mesh->addTriangle(fv(v0), fv(v1), fv(v2));
            mesh->endModel();
            p.fcl = mesh;
            break;
        }
    }
    p.fcl->computeLocalAABB();
}

struct PrimSet {
    std::vector<Prim> a, b;
};

/// 1,024 pairs, every kind pair in turn; the centres' spread is found by
/// bisection so that about 30 % of the pairs touch (by our predicate).
PrimSet* makePrims() {
    constexpr size_t COUNT = 1024;
    auto* s = new PrimSet;
    s->a.resize(COUNT);
    s->b.resize(COUNT);
    std::vector<ZrVector3> offsets(COUNT);
    for (size_t i = 0; i < COUNT; ++i) offsets[i] = unit() * uniform(0, 1);
    auto build = [&](float spread) {
        std::mt19937 g(7);
        for (size_t i = 0; i < COUNT; ++i) {
            const Kind ka = Kind((i / KINDS) % KINDS), kb = Kind(i % KINDS);
            const ZrVector3 c(float(i % 16) * 10, float(i / 16 % 16) * 10, float(i / 256) * 10);
            for (Prim* p : {&s->a[i], &s->b[i]}) delete p->object;
            makePrim(s->a[i], ka, c, g);
            makePrim(s->b[i], kb, c + offsets[i] * spread, g);
        }
    };
    auto touching = [&] {
        size_t t = 0;
        for (size_t i = 0; i < COUNT; ++i) t += s->a[i].object->isHitGeometry(*s->b[i].object);
        return float(t) / COUNT;
    };
    float lo = 0.1f, hi = 6.0f;
    for (int it = 0; it < 24; ++it) {
        const float mid = 0.5f * (lo + hi);
        build(mid);
        (touching() > 0.3f ? lo : hi) = mid;
    }
    build(0.5f * (lo + hi));
    std::printf("primitive pairs: spread %.3f, %.1f %% touching (ours)\n", double(0.5f * (lo + hi)),
                100.0 * double(touching()));
    return s;
}

void registerPrims() {
    static const PrimSet* s = makePrims();
    const size_t n = s->a.size();
    static const ccd_t ccd = ccdSettings(ccdPrimSupport, ccdPrimCentre);

    auto oursOverlap = [](size_t i) {
        Answer a;
        a.hit = s->a[i].object->isHitGeometry(*s->b[i].object);
        return a;
    };
    auto mpr = [](size_t i) { return ccdQuery(&s->a[i], &s->b[i], ccd, Ccd::MprOverlap); };
    auto fclBool = [](size_t i) {
        return fclCollide(s->a[i].fcl.get(), s->a[i].tf, s->b[i].fcl.get(), s->b[i].tf, false);
    };
    const std::vector<Answer> ours = answers(n, oursOverlap);
    add("prim_overlap", "ours", n, oursOverlap, {});
    add("prim_overlap", "ccd_mpr", n, mpr, ours);
    add("prim_overlap", "fcl", n, fclBool, ours);

    auto oursContact = [](size_t i) {
        Contact c;
        Answer a;
        a.hit = s->a[i].object->hitGeometry(*s->b[i].object, &c);
        if (a.hit) a.value = std::max(-c.dist, 0.0f);
        return a;
    };
    auto bullet = [](size_t i) {
        Answer a = bulletConvex(s->a[i].bullet.get(), s->a[i].tb, s->b[i].bullet.get(), s->b[i].tb,
                                bt(s->a[i].centre - s->b[i].centre), true);
        if (!a.hit) a.value = NAN;
        return a;
    };
    auto fcl = [](size_t i) { return fclCollide(s->a[i].fcl.get(), s->a[i].tf, s->b[i].fcl.get(), s->b[i].tf, true); };
    const std::vector<Answer> oursC = answers(n, oursContact);
    add("prim_contact", "ours", n, oursContact, {});
    add("prim_contact", "bullet", n, bullet, oursC);
    add("prim_contact", "fcl", n, fcl, oursC);
}

bool registerAll() {
    std::printf("Geometry objects; agreement of each library's yes-or-no answer with ours, largest difference of "
                "distance or depth where both answer alike\n");
    registerHulls();
    registerPrims();
    std::printf("\n");
    std::fflush(stdout);
    return true;
}

const bool sRegistered = registerAll();

}  // namespace
