#include "engine/geometry/ZrCollision.h"
#include "tests/engine/geometry/ZrCylinderTestUtil.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ZrCollision;

namespace {

/// Upright cylinder of radius 1 from the origin to (0, 4, 0).
ZrCylinder cylinderUpright() { return ZrCylinder{{0, 0, 0}, {0, 4, 0}, 1}; }

}  // namespace

TEST(ZrCollisionCylinder, PointRecords) {
    struct Case {
        const char* name;
        ZrVector3 point;
        bool hit;
        ZrVector3 pos, normal;
        float dist;
    } cases[] = {
        {"on the side", {1, 2, 0}, false, {1, 2, 0}, {1, 0, 0}, 0},
        {"outside the side", {0, 2, 3}, false, {0, 2, 1}, {0, 0, 1}, 2},
        {"in the band below the p1 cap", {0.2f, 3.9995f, 0}, false, {0.2f, 4, 0}, {0, 1, 0}, 0.0005f},
        {"over the p1 cap", {0.5f, 6, 0}, false, {0.5f, 4, 0}, {0, 1, 0}, 2},
        {"beyond the p0 cap and the rim", {3, -4, 0}, false, {1, 0, 0}, {0.4472136f, -0.8944272f, 0}, 4.472136f},
        {"inside, nearer the p0 cap", {0.1f, 0.2f, 0}, true, {0.1f, 0, 0}, {0, -1, 0}, -0.2f},
        {"inside, nearer the p1 cap", {0, 3.8f, 0.3f}, true, {0, 4, 0.3f}, {0, 1, 0}, -0.2f},
        {"inside, nearer the side", {0.9f, 2, 0}, true, {1, 2, 0}, {1, 0, 0}, -0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Contact rec = sentinelContact();
        EXPECT_EQ(hitCylinderPoint(cylinderUpright(), c.point, &rec), c.hit);
        EXPECT_VEC_NEAR(rec.pos, c.pos, 1e-5f);
        EXPECT_VEC_NEAR(rec.normal, c.normal, 1e-5f);
        EXPECT_NEAR(rec.dist, c.dist, 2e-5f);
        EXPECT_EQ(rec.travel, 0.0f);
        EXPECT_EQ(rec.hit, c.hit);
        EXPECT_EQ(rec.pos.w, 0.0f);
        EXPECT_EQ(rec.normal.w, 0.0f);
        EXPECT_EQ(hitCylinderPoint(cylinderUpright(), c.point), c.hit);  // without a record
    }
}

TEST(ZrCollisionCylinder, Lines) {
    const ZrCylinder cyl = cylinderUpright();
    Contact rec = sentinelContact();
    float t = -1;
    // Across the axis in the middle, half a unit off it.
    EXPECT_TRUE(hitCylinderLine(cyl, {{-5, 2, 0.5f}, {1, 0, 0}}, &rec, &t));
    EXPECT_FLOAT_EQ(t, 5);
    EXPECT_VEC_NEAR(rec.pos, ZrVector3(0, 2, 1));
    EXPECT_VEC_NEAR(rec.normal, ZrVector3(0, 0, 1));
    EXPECT_FLOAT_EQ(rec.dist, -0.5f);
    EXPECT_TRUE(rec.hit);

    // Slanting through the cross-section at the closest axis point.
    const ZrVector3 dir = ZrVector3(1, 1, 0).normalized();
    EXPECT_TRUE(hitCylinderLine(cyl, {{-5, -3, 0.5f}, dir}, &rec, &t));
    EXPECT_NEAR(t, 5 * std::sqrt(2.0f), 1e-4f);
    EXPECT_VEC_NEAR(rec.pos, ZrVector3(0, 2, 1), 1e-4f);
    EXPECT_NEAR(rec.dist, -0.5f, 1e-5f);

    // Parallel to the axis outside: the point test at the line's closest point.
    rec = sentinelContact();
    EXPECT_FALSE(hitCylinderLine(cyl, {{0, -5, 2}, {0, 1, 0}}, &rec, &t));
    EXPECT_NEAR(rec.dist, 1, 1e-5f);
    EXPECT_VEC_NEAR(rec.normal, ZrVector3(0, 0, 1));
    EXPECT_NEAR(rec.pos.z, 1, 1e-5f);
    EXPECT_FALSE(rec.hit);
    EXPECT_VEC_NEAR(ZrVector3(0, -5, 2) + ZrVector3(0, 1, 0) * t, ZrVector3(0, rec.pos.y, 2), 1e-4f);
}

TEST(ZrCollisionCylinder, Rays) {
    const ZrCylinder cyl = cylinderUpright();
    Contact rec;
    float t = -1;
    // Lying in the cross-section: the point test at its point nearest the axis.
    EXPECT_TRUE(hitCylinderRay(cyl, {{-5, 2, 0.5f}, {1, 0, 0}}, &rec, &t));
    EXPECT_FLOAT_EQ(t, 5);
    EXPECT_VEC_NEAR(rec.pos, ZrVector3(0, 2, 1));
    EXPECT_FLOAT_EQ(rec.dist, -0.5f);

    // Slanting into the side: the side record at the cross-section crossing.
    EXPECT_TRUE(hitCylinderRay(cyl, {{-5, -3, 0.5f}, ZrVector3(1, 1, 0).normalized()}, &rec, &t));
    EXPECT_NEAR(t, 5 * std::sqrt(2.0f), 1e-4f);
    EXPECT_VEC_NEAR(rec.pos, ZrVector3(0, 2, 1), 1e-4f);
    EXPECT_VEC_NEAR(rec.normal, ZrVector3(0, 0, 1), 1e-4f);
    EXPECT_TRUE(rec.hit);

    // Pointing away: the point test of its start.
    EXPECT_FALSE(hitCylinderRay(cyl, {{-5, 2, 0}, {-1, 0, 0}}, &rec, &t));
    EXPECT_FLOAT_EQ(t, 0);
    EXPECT_VEC_NEAR(rec.pos, ZrVector3(-1, 2, 0));
    EXPECT_NEAR(rec.dist, 4, 1e-5f);

    // Straight down onto the cap from a start in the crossing's plane direction.
    EXPECT_TRUE(hitCylinderRay(cyl, {{0.5f, 6, 0}, {0, -1, 0}}, &rec, &t));
    EXPECT_TRUE(std::isfinite(rec.pos.x) && std::isfinite(rec.normal.y) && std::isfinite(t));
}

TEST(ZrCollisionCylinder, Segments) {
    const ZrCylinder cyl = cylinderUpright();
    Contact rec = sentinelContact();
    float t = -1;
    // Through the side with both ends outside.
    EXPECT_TRUE(hitCylinderSegment(cyl, {{-3, 1, 0.5f}, {3, 3, 0.5f}}, &rec, &t));
    EXPECT_NEAR(t, std::sqrt(40.0f) / 2, 1e-4f);
    EXPECT_VEC_NEAR(rec.pos, ZrVector3(0, 2, 1), 1e-4f);
    EXPECT_NEAR(rec.dist, -0.5f, 1e-5f);

    // Ending over the p1 cap, outside: the record names that end.
    rec = sentinelContact();
    EXPECT_FALSE(hitCylinderSegment(cyl, {{0.3f, 6, 0}, {0.3f, 5, 0}}, &rec, &t));
    EXPECT_FLOAT_EQ(t, 1);
    EXPECT_VEC_NEAR(rec.pos, ZrVector3(0.3f, 4, 0));
    EXPECT_VEC_NEAR(rec.normal, ZrVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(rec.dist, 1);
    EXPECT_FALSE(rec.hit);
    // The same from the other end: parameter 0.
    EXPECT_FALSE(hitCylinderSegment(cyl, {{0.3f, 5, 0}, {0.3f, 6, 0}}, &rec, &t));
    EXPECT_FLOAT_EQ(t, 0);
    EXPECT_VEC_NEAR(rec.pos, ZrVector3(0.3f, 4, 0));

    // Leaving the cylinder through the p1 cap from an end just below it:
    // that end is pushed out through the cap.
    EXPECT_TRUE(hitCylinderSegment(cyl, {{0, 3.9f, 0.3f}, {0, 6, 2}}, &rec, &t));
    EXPECT_FLOAT_EQ(t, 0);
    EXPECT_VEC_NEAR(rec.pos, ZrVector3(0, 4, 0.3f), 1e-5f);
    EXPECT_VEC_NEAR(rec.normal, ZrVector3(0, 1, 0));
    EXPECT_NEAR(rec.dist, -0.1f, 1e-5f);

    // Beside the side without crossing it.
    EXPECT_FALSE(hitCylinderSegment(cyl, {{3, 1, 0}, {3, 3, 0.1f}}, &rec, &t));
    EXPECT_NEAR(rec.dist, 2, 1e-2f);
    EXPECT_VEC_NEAR(rec.normal, ZrVector3(1, 0, 0), 0.05f);

    // Along the axis through its middle: the side direction is a unit vector across the axis.
    EXPECT_TRUE(hitCylinderSegment(cyl, {{0, 1, 0}, {0, 3, 0}}, &rec, &t));
    EXPECT_NEAR(rec.normal.length(), 1, 1e-5f);
    EXPECT_NEAR(rec.normal.y, 0, 1e-5f);

    // Perpendicular to the axis: the point test of its closest point.
    EXPECT_FALSE(hitCylinderSegment(cyl, {{-3, 2, 2}, {3, 2, 2}}, &rec, &t));
    EXPECT_FLOAT_EQ(t, 3);
    EXPECT_VEC_NEAR(rec.pos, ZrVector3(0, 2, 1));
    EXPECT_FLOAT_EQ(rec.dist, 1);
}

TEST(ZrCollisionCylinder, SpheresAndCapsules) {
    const ZrCylinder cyl = cylinderUpright();
    Contact c = sentinelContact(), o = sentinelContact();
    // Touching the side: hit with dist 0.
    EXPECT_TRUE(hitCylinderSphere(cyl, ZrSphere({2.5f, 2, 0}, 1.5f), &c, &o));
    EXPECT_FLOAT_EQ(c.dist, 0);
    EXPECT_VEC_NEAR(c.pos, ZrVector3(1, 2, 0));
    EXPECT_VEC_NEAR(o.pos, ZrVector3(1, 2, 0));
    EXPECT_TRUE(mirroredContacts(c, o));
    EXPECT_TRUE(c.hit);

    EXPECT_FALSE(hitCylinderSphere(cyl, ZrSphere({3, 2, 0}, 1), &c, &o));
    EXPECT_FLOAT_EQ(c.dist, 1);
    EXPECT_TRUE(mirroredContacts(c, o));
    EXPECT_FALSE(o.hit);

    // A capsule lying across beside the side, reaching into it.
    EXPECT_TRUE(hitCylinderCapsule(cyl, ZrCapsule{{-3, 2, 2}, {3, 2, 2}, 1.5f}, &c, &o));
    EXPECT_FLOAT_EQ(c.dist, -0.5f);
    EXPECT_VEC_NEAR(c.pos, ZrVector3(0, 2, 1));
    EXPECT_VEC_NEAR(c.normal, ZrVector3(0, 0, 1));
    EXPECT_VEC_NEAR(o.pos, ZrVector3(0, 2, 0.5f));
    EXPECT_TRUE(mirroredContacts(c, o));
    EXPECT_FALSE(hitCylinderCapsule(cyl, ZrCapsule{{-3, 2, 2}, {3, 2, 2}, 0.9f}, &c, &o));
    EXPECT_NEAR(c.dist, 0.1f, 1e-5f);
}

TEST(ZrCollisionCylinder, DegenerateShapesEnd) {
    const ZrCylinder flat{{1, 1, 1}, {1, 1, 1}, 1};
    Contact rec;
    float t = 0;
    EXPECT_FALSE(hitCylinderPoint(flat, {1, 3, 1}, &rec));
    (void)hitCylinderLine(flat, {{0, 0, 0}, {1, 0, 0}}, &rec, &t);
    (void)hitCylinderRay(flat, {{0, 0, 0}, {1, 0, 0}}, &rec, &t);
    (void)hitCylinderRay(flat, {{1, 0, 1}, {0, 1, 0}}, &rec, &t);
    (void)hitCylinderSegment(flat, {{0, 0, 0}, {2, 2, 2}}, &rec, &t);
    (void)hitCylinderSegment(cylinderUpright(), {{0, 2, 0}, {0, 2, 0}}, &rec, &t);
    (void)hitCylinderSphere(flat, ZrSphere({1, 1, 1}, 0), &rec, nullptr);
    (void)hitCylinderCapsule(flat, ZrCapsule{{1, 1, 1}, {1, 1, 1}, 0}, &rec, nullptr);
    // A ray starting on the axis in the cross-section plane.
    EXPECT_TRUE(hitCylinderRay(cylinderUpright(), {{0, 2, 0}, {0, 1, 0}}, &rec, &t));
}

// The point test measures the true signed distance, its record's point lies
// on the surface, and the sphere and segment tests follow from it.
TEST(ZrCollisionCylinder, RecordsAgreeWithTheSignedDistance) {
    ZrRandomShapes rng(31);
    for (int i = 0; i < 2000; ++i) {
        const ZrVector3 p0 = rng.point(2);
        const ZrCylinder cyl{p0, p0 + rng.unit() * rng.uniform(0.5f, 4), rng.uniform(0.3f, 1.5f)};
        const ZrVector3 u = (cyl.p1 - cyl.p0).normalized();
        const ZrVector3 q = rng.point(4);
        const float expected = getSignedDistanceCylinder(cyl, q);
        // Points within the band below the p1 cap count as on it.
        if (std::fabs(u.dot(q - cyl.p1)) < 2e-3f) continue;
        Contact rec;
        const bool inside = hitCylinderPoint(cyl, q, &rec);
        SCOPED_TRACE(testing::Message() << "case " << i << " expected " << expected);
        EXPECT_EQ(inside, expected < 0);
        EXPECT_NEAR(rec.dist, expected, 1e-4f);
        EXPECT_NEAR(getSignedDistanceCylinder(cyl, rec.pos), 0, 1e-4f);
        EXPECT_NEAR(rec.normal.length(), 1, 1e-4f);
        if (expected > 1e-3f) {
            EXPECT_VEC_NEAR(rec.pos + rec.normal * rec.dist, q, 1e-4f);
        }

        const ZrSphere sphere(q, rng.uniform(0.1f, 1.5f));
        if (std::fabs(expected - sphere.r) > 1e-4f) {
            EXPECT_EQ(hitCylinderSphere(cyl, sphere), expected <= sphere.r);
        }

        const ZrLineSegment seg = rng.segment();
        float nearest = NO_CROSSING;
        for (int k = 0; k <= 400; ++k)
            nearest = std::fmin(nearest, getSignedDistanceCylinder(cyl, seg.p0 + (seg.p1 - seg.p0) * (float(k) / 400)));
        Contact srec;
        float t = 0;
        const bool crossed = hitCylinderSegment(cyl, seg, &srec, &t);
        SCOPED_TRACE(testing::Message() << "segment nearest " << nearest);
        if (nearest < -0.02f) {
            EXPECT_TRUE(crossed);
        }
        if (nearest > 0.03f) {
            EXPECT_FALSE(crossed);
            EXPECT_GE(t, 0);
            EXPECT_LE(t, (seg.p1 - seg.p0).length() * 1.0001f);
        }
    }
}
