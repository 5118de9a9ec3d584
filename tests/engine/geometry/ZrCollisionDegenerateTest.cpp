// Degenerate shapes: zero lengths, zero radii, collinear triangles and huge
// coordinates. The sanitizer build stops on any float division by zero inside
// the geometry module; these tests check that every promised output is written.

#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <functional>
#include <limits>
#include <vector>

using namespace ZrCollision;

namespace {

/// True when no field of the record still holds the sentinel.
bool written(const Contact& c) {
    return c.pos.x != -777 && c.normal.x != -777 && c.dist != -777 && c.travel != -777;
}

struct Shapes {
    ZrVector3 point;
    ZrSphere sphere;
    ZrCapsule capsule;
    ZrLineSegment segment;
    ZrLine line;
    ZrRay ray;
    ZrAABB box;
    ZrTriangle triangle;
};

/// Runs every test that promises to write all its records (and float
/// outputs) over one set of shapes.
void checkAllWritten(const Shapes& s, const char* what) {
    SCOPED_TRACE(what);
    using Check = std::function<void(Contact&, Contact&, float&)>;
    const std::vector<std::pair<const char*, Check>> twoRecords = {
        {"sphere-sphere", [&](Contact& a, Contact& b, float&) { (void)hitSphereSphere(s.sphere, s.sphere, &a, &b); }},
        {"capsule-sphere", [&](Contact& a, Contact& b, float&) { (void)hitCapsuleSphere(s.capsule, s.sphere, &a, &b); }},
        {"capsule-capsule", [&](Contact& a, Contact& b, float&) { (void)hitCapsuleCapsule(s.capsule, s.capsule, &a, &b); }},
        {"sphere-plane", [&](Contact& a, Contact& b, float&) { (void)hitSpherePlane(s.sphere, ZrPlane(AXIS_Y, 0), &a, &b); }},
        {"capsule-plane", [&](Contact& a, Contact& b, float&) { (void)hitCapsulePlane(s.capsule, ZrPlane(AXIS_Y, 0), &a, &b); }},
        {"box-plane", [&](Contact& a, Contact& b, float&) { (void)hitAABBPlane(s.box, ZrPlane(AXIS_Y, 0), &a, &b); }},
        {"obb-plane", [&](Contact& a, Contact& b, float&) { (void)hitOBBPlane(makeOBB(s.box), ZrPlane(AXIS_Y, 0), &a, &b); }},
        {"sphere-box", [&](Contact& a, Contact& b, float&) { (void)hitSphereAABB(s.sphere, s.box, &a, &b); }},
        {"box-box", [&](Contact& a, Contact& b, float&) { (void)hitAABBAABB(s.box, s.box, &a, &b); }},
        {"triangle-sphere", [&](Contact& a, Contact& b, float&) { (void)hitTriangleSphere(s.triangle, s.sphere, &a, &b); }},
        {"triangle-capsule", [&](Contact& a, Contact& b, float&) { (void)hitTriangleCapsule(s.triangle, s.capsule, &a, &b); }},
        {"box-capsule", [&](Contact& a, Contact& b, float&) { (void)hitAABBCapsule(s.box, s.capsule, &a, &b); }},
        {"triangle-triangle", [&](Contact& a, Contact& b, float&) { (void)hitTriangleTriangle(s.triangle, s.triangle, &a, &b); }},
    };
    for (const auto& [name, run] : twoRecords) {
        Contact a = sentinelContact(), b = sentinelContact();
        float f = -777;
        run(a, b, f);
        EXPECT_TRUE(written(a)) << name;
        EXPECT_TRUE(written(b)) << name;
    }
    const std::vector<std::pair<const char*, Check>> oneRecord = {
        {"sphere-point", [&](Contact& a, Contact&, float&) { (void)hitSpherePoint(s.sphere, s.point, &a); }},
        {"capsule-point", [&](Contact& a, Contact&, float&) { (void)hitCapsulePoint(s.capsule, s.point, &a); }},
        {"capsule-segment", [&](Contact& a, Contact&, float& f) { (void)hitCapsuleLineSegment(s.capsule, s.segment, &a, &f); }},
        {"plane-point", [&](Contact& a, Contact&, float&) { (void)hitPlanePoint(ZrPlane(AXIS_Y, 0), s.point, &a); }},
        {"line-plane", [&](Contact& a, Contact&, float& f) { (void)hitLinePlane(s.line, ZrPlane(AXIS_Y, 0), &f, &a); }},
        {"ray-plane", [&](Contact& a, Contact&, float& f) { (void)hitRayPlane(s.ray, ZrPlane(AXIS_Y, 0), &f, &a); }},
        {"plane-segment", [&](Contact& a, Contact&, float& f) {
             float d0, d1;
             (void)hitPlaneLineSegment(ZrPlane(AXIS_Y, 0), s.segment, d0, d1, &a, &f, false);
         }},
        {"segment-planexz", [&](Contact& a, Contact&, float& f) { (void)hitLineSegmentPlaneXZ(s.segment, ZrPlaneXZ{0}, &f, &a); }},
        {"box-point", [&](Contact& a, Contact&, float&) { (void)hitAABBPoint(s.box, s.point, &a); }},
        {"box-line", [&](Contact& a, Contact&, float& f) { (void)hitAABBLine(s.box, s.line, &a, &f); }},
        {"box-ray", [&](Contact& a, Contact&, float& f) { (void)hitAABBRay(s.box, s.ray, &a, &f); }},
        {"obb-line", [&](Contact& a, Contact&, float& f) { (void)hitOBBLine(makeOBB(s.box), s.line, &a, &f); }},
        {"segment-rect", [&](Contact& a, Contact&, float& f) {
             (void)hitLineSegmentRectXZ(s.segment, RectXZ{0, 0, 0, 1, 1, 0, 1, 1, 0}, f, a);
         }},
        {"triangle-segment", [&](Contact& a, Contact&, float& f) { (void)hitTriangleSegment(s.triangle, s.segment, &a, &f); }},
        {"triangle-line", [&](Contact& a, Contact&, float& f) { (void)hitTriangleLine(s.triangle, s.line, &a, &f); }},
        {"triangle-ray", [&](Contact& a, Contact&, float& f) { (void)hitTriangleRay(s.triangle, s.ray, &a, &f); }},
        {"box-segment", [&](Contact& a, Contact&, float& f) { (void)hitAABBSegment(s.box, s.segment, &a, &f); }},
        {"triangle-point", [&](Contact& a, Contact&, float&) { (void)hitTrianglePoint(s.triangle, s.point, &a); }},
        {"crossing", [&](Contact& a, Contact&, float& f) {
             (void)getCrossingContactTriangleSegment(s.triangle, s.segment, ZrPlane(getTriangleNormal(s.triangle), 0), 0, 0, &a, &f, 1);
         }},
        {"coplanar", [&](Contact& a, Contact&, float& f) {
             (void)getCoplanarContactTriangleSegment(s.triangle, s.segment, AXIS_Z, 0, 0, &a, &f, 0);
         }},
    };
    for (const auto& [name, run] : oneRecord) {
        Contact a = sentinelContact(), unused;
        float f = -777;
        run(a, unused, f);
        EXPECT_TRUE(a.pos.x != -777 && a.normal.x != -777 && a.dist != -777) << name;
    }
    // Surface-only tests and the distance routines with their parameters.
    const std::vector<std::pair<const char*, std::function<void(Contact&, float&)>>> surface = {
        {"sphere-line", [&](Contact& a, float& f) { (void)hitSphereLine(s.sphere, s.line, &a, &f); }},
        {"sphere-ray", [&](Contact& a, float& f) { (void)hitSphereRay(s.sphere, s.ray, &a, &f); }},
        {"sphere-segment", [&](Contact& a, float& f) { (void)hitSphereLineSegment(s.sphere, s.segment, &a, &f); }},
        {"capsule-line", [&](Contact& a, float& f) { (void)hitCapsuleLine(s.capsule, s.line, &a, &f); }},
        {"capsule-ray", [&](Contact& a, float& f) { (void)hitCapsuleRay(s.capsule, s.ray, &a, &f); }},
        {"box-segment distance", [&](Contact& a, float& f) { a.dist = getDistanceSqAABBSegment(s.box, s.segment, &f); a.pos = a.normal = ZrVector3(); }},
        {"box-line distance", [&](Contact& a, float& f) { a.dist = getDistanceSqAABBLine(s.box, s.line, &f); a.pos = a.normal = ZrVector3(); }},
        {"triangle-segment distance", [&](Contact& a, float& f) { a.dist = getDistanceSqTriangleSegment(s.triangle, s.segment, &f); a.pos = a.normal = ZrVector3(); }},
        {"segment-segment distance", [&](Contact& a, float& f) {
             float g = -777;
             a.dist = getDistanceSqSegmentSegment(s.segment, s.capsule.axis(), &f, &g, TOLERANCE);
             a.pos = a.normal = ZrVector3(g, 0, 0);
         }},
    };
    for (const auto& [name, run] : surface) {
        Contact a = sentinelContact();
        float f = -777;
        run(a, f);
        EXPECT_TRUE(a.pos.x != -777 && a.normal.x != -777 && a.dist != -777) << name;
        EXPECT_NE(f, -777) << name;
    }
    // Predicates, for the sanitizer's sake.
    (void)isHitCapsuleCapsule(s.capsule, s.capsule);
    (void)isHitSegmentSegment(s.segment, s.segment, EPSILON);
    (void)isHitSegmentPlane(s.segment, ZrPlane(AXIS_Y, 0));
    (void)isHitCapsulePlane(s.capsule, ZrPlane(AXIS_Y, 0));
    (void)isHitOBBCapsule(makeOBB(s.box), s.capsule);
    (void)isHitAABBSegment(s.box, s.segment);
    (void)getDistanceSqTrianglePoint(s.triangle, s.point);
    ZrVector3 p;
    float t = 0;
    (void)intersectTriangleSegment(s.triangle, s.segment, p, t);
    (void)intersectTriangleLine(s.triangle, s.line, p, t);
    (void)isHitTriangleCapsule(s.triangle, s.capsule);
    (void)isHitRayYTriangle(ZrRayY(s.point, -1), s.triangle);
    (void)castRayCapsule(s.ray, s.capsule);
    (void)castLineCapsule(s.line, s.capsule);
    (void)castSegmentCapsule(s.segment, s.capsule);
    (void)castSegmentSphere(s.segment, s.sphere);
    (void)castSegmentTriangle(s.segment, s.triangle);
    (void)sweepSphereCapsule(s.sphere, s.capsule, s.point);
    (void)sweepSphereSphere(s.sphere, s.sphere, s.point);
    (void)sweepSpherePlane(s.sphere, ZrPlane(AXIS_Y, 0), s.point);
}

}  // namespace

TEST(ZrCollisionDegenerate, ZeroSizesWriteEveryOutput) {
    const ZrVector3 o(1, 2, 3);
    Shapes s;
    s.point = o;
    s.sphere = ZrSphere(o, 0);
    s.capsule = {o, o, 0};
    s.segment = {o, o};
    s.line = {o, {0, 0, 0}};
    s.ray = {o, {0, 0, 0}};
    s.box = {o, o};
    s.triangle = {o, o, o};
    checkAllWritten(s, "all at one point");

    // Collinear triangle, segments along an axis and lying in planes.
    s.triangle = {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}};
    s.segment = {{0, 0, 0}, {5, 0, 0}};
    s.capsule = {{0, 0, 0}, {0, 0, 5}, 0};
    s.line = {{0, 0, 0}, {1, 0, 0}};
    s.ray = {{0, 0, 0}, {0, 0, 1}};
    s.point = {0.5f, 0, 0};
    checkAllWritten(s, "collinear and in plane");
}

TEST(ZrCollisionDegenerate, HugeCoordinates) {
    for (float scale : {1e15f, 1e30f}) {
        Shapes s;
        const ZrVector3 o(scale, -scale, scale);
        s.point = o * 0.5f;
        s.sphere = ZrSphere(o, scale * 0.1f);
        s.capsule = {o, o * -1.0f, 1};
        s.segment = {o * 0.25f, o * -0.75f};
        s.line = {o, ZrVector3(1, 1, 0).normalized()};
        s.ray = {o, ZrVector3(0, 0, 1)};
        s.box = {ZrVector3(-scale, -scale, -scale) * 0.1f, ZrVector3(scale, scale, scale) * 0.1f};
        s.triangle = {o, o * -1.0f, ZrVector3(scale, scale, -scale)};
        checkAllWritten(s, scale > 1e20f ? "1e30" : "1e15");
    }
    // Far from the origin the answers still hold.
    const ZrVector3 far(1e6f, -1e6f, 1e6f);
    EXPECT_TRUE(isHitSphereSphere(ZrSphere(far, 1), ZrSphere(far + ZrVector3(1.5f, 0, 0), 1)));
    EXPECT_FALSE(isHitSphereSphere(ZrSphere(far, 1), ZrSphere(far + ZrVector3(2.5f, 0, 0), 1)));
    Contact a, b;
    EXPECT_TRUE(hitCapsuleCapsule({far, far + ZrVector3(0, 4, 0), 1}, {far + ZrVector3(1.5f, 2, -2), far + ZrVector3(1.5f, 2, 2), 1}, &a, &b));
    EXPECT_NEAR(a.dist, -0.5f, 0.1f);
    EXPECT_VEC_NEAR(a.normal, ZrVector3(1, 0, 0), 1e-3f);
}

TEST(ZrCollisionDegenerate, DenormalSegmentsAgainstTiltedPlanes) {
    // A segment a few denormals long has a direction but no rise along the
    // plane's normal that a float can hold: it is met as a point, never by a
    // division by zero.
    // One denormal step along x, against a normal whose x is below one half.
    const float tiny = std::numeric_limits<float>::denorm_min();
    const ZrVector3 tilted(-1.0f / 3, -2.0f / 3, -2.0f / 3);
    struct Case {
        ZrVector3 p0;
        float d;
        bool hit;
    };
    const Case cases[] = {{{0, 0, 0}, 0, true}, {{0, 0, 0}, 0.5f, false}, {{1, 2, 3}, -0.25f, false}};
    for (const Case& c : cases) {
        const ZrLineSegment segment{c.p0, c.p0 + ZrVector3(tiny, 0, 0)};
        const ZrPlane plane(tilted, c.d);
        float d0 = 0, d1 = 0, travel = -777;
        Contact rec = sentinelContact();
        EXPECT_EQ(hitPlaneLineSegment(plane, segment, d0, d1, &rec, &travel, false), c.hit) << c.d;
        EXPECT_EQ(travel, 0) << c.d;
        EXPECT_TRUE(written(rec)) << c.d;
        // The cylinder on such an axis tests the plane through it.
        (void)isHitCylinderPlane(ZrCylinder(segment.p0, segment.p1, 0.1f), plane);
    }
}
