#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

namespace {
const ZrSphere kSphere({0, 0, 0}, 2);
}  // namespace

TEST(ZrCollisionCastSphere, Rays) {
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    // Starting on the surface: inside, the far crossing 2r along a diameter.
    EXPECT_TRUE(castRaySphere({{-2, 0, 0}, {1, 0, 0}}, kSphere, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 4);
    EXPECT_TRUE(sameContact(a, Contact({2, 0, 0}, {-1, 0, 0}, 0, 4, true)));
    EXPECT_TRUE(sameContact(b, Contact({2, 0, 0}, {1, 0, 0}, 0, 0, true)));
    // Tangent: h = 0 at the tangent point.
    EXPECT_TRUE(castRaySphere({{-5, 2, 0}, {1, 0, 0}}, kSphere, &t, &a));
    EXPECT_FLOAT_EQ(t, 5);
    EXPECT_EQ(a.pos, ZrVector3(0, 2, 0));
    // From outside, the near crossing.
    EXPECT_TRUE(castRaySphere({{-5, 0, 0}, {1, 0, 0}}, kSphere, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 3);
    EXPECT_EQ(b.normal, ZrVector3(-1, 0, 0));
    // From inside: a positive distance to the exit, the ray's normal back into the sphere.
    EXPECT_TRUE(castRaySphere({{1, 0, 0}, {1, 0, 0}}, kSphere, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 1);
    EXPECT_EQ(a.normal, ZrVector3(-1, 0, 0));
    // Pointing away from a sphere it starts outside of: a miss, nothing written; the line reports a negative distance.
    a = sentinelContact();
    t = -1;
    EXPECT_FALSE(castRaySphere({{5, 0, 0}, {1, 0, 0}}, kSphere, &t, &a));
    EXPECT_EQ(t, -1);
    EXPECT_EQ(a.dist, -777);
    // (the first crossing along the direction: s - h).
    EXPECT_TRUE(castLineSphere({{5, 0, 0}, {1, 0, 0}}, kSphere, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, -7);
    EXPECT_EQ(a.travel, -7);
    EXPECT_TRUE(a.hit);  // not written by the line cast
    EXPECT_EQ(b.pos, ZrVector3(-2, 0, 0));
    EXPECT_EQ(b.normal, ZrVector3(-1, 0, 0));
    EXPECT_FALSE(castRaySphere({{-5, 2.1f, 0}, {1, 0, 0}}, kSphere));

    // The vertical ray.
    EXPECT_TRUE(castRayYSphere(ZrRayY({0, 10, 1}, -1), kSphere, &t, &a, &b));
    EXPECT_NEAR(t, 10 - std::sqrt(3.0f), 1e-5f);
    EXPECT_VEC_NEAR(a.pos, ZrVector3(0, std::sqrt(3.0f), 1));
    EXPECT_TRUE(castRayYSphere(ZrRayY({0, 0, 1}, 1), kSphere, &t));
    EXPECT_NEAR(t, std::sqrt(3.0f), 1e-5f);

    // The chosen crossing, also behind the start.
    EXPECT_TRUE(castRaySphereEx({{-5, 0, 0}, {1, 0, 0}}, kSphere, true, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 7);
    EXPECT_EQ(a.normal, ZrVector3(1, 0, 0));
    EXPECT_EQ(b.travel, 0);
    EXPECT_TRUE(castRaySphereEx({{5, 0, 0}, {1, 0, 0}}, kSphere, false, &t));
    EXPECT_FLOAT_EQ(t, -7);
    EXPECT_TRUE(castRayYSphereEx(ZrRayY({0, 10, 0}, -1), kSphere, true, &t));
    EXPECT_FLOAT_EQ(t, 12);
}

TEST(ZrCollisionCastSphere, Segments) {
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    // Wholly inside: distance L, contact at p1, normal along the segment, negative dist.
    EXPECT_TRUE(castSegmentSphere({{0, 0, 0}, {1, 0, 0}}, kSphere, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 1);
    EXPECT_TRUE(sameContact(a, Contact({1, 0, 0}, {1, 0, 0}, -1, 1, true)));
    EXPECT_TRUE(mirroredContacts(a, b));
    // Starting inside, ending outside: the exit point, measured from p0.
    EXPECT_TRUE(castSegmentSphere({{1, 0, 0}, {5, 0, 0}}, kSphere, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 1);
    EXPECT_VEC_NEAR(a.pos, ZrVector3(2, 0, 0));
    EXPECT_VEC_NEAR(b.normal, ZrVector3(1, 0, 0));
    // Ending exactly on the surface hits; ending short misses.
    EXPECT_TRUE(castSegmentSphere({{-5, 0, 0}, {-2, 0, 0}}, kSphere, &t));
    EXPECT_FLOAT_EQ(t, 3);
    EXPECT_FALSE(castSegmentSphere({{-5, 0, 0}, {-2.1f, 0, 0}}, kSphere, &t));
    // A zero-length segment outside misses without dividing by its length.
    EXPECT_FALSE(castSegmentSphere({{3, 0, 0}, {3, 0, 0}}, kSphere, &t));
}

// Over seeded random rays and segments the casts agree with the overlap
// predicates, and the reported point lies on the sphere at the reported distance.
TEST(ZrCollisionCastSphere, CastsAgreeWithPredicates) {
    ZrRandomShapes rnd(29);
    for (int i = 0; i < 2000; ++i) {
        const ZrSphere s = rnd.sphere();
        const ZrRay ray = rnd.ray();
        Contact a, b;
        float t = 0;
        const bool hit = castRaySphere(ray, s, &t, &a, &b);
        EXPECT_EQ(hit, isHitSphereRay(s, ray)) << i;
        if (hit) {
            EXPECT_NEAR((a.pos - s.pos()).length(), s.r, 1e-3f);
            EXPECT_VEC_NEAR(a.pos, ray.from + ray.dir * t, 1e-4f);
            EXPECT_EQ(a.normal, -b.normal);
        }
        const ZrLineSegment seg = rnd.segment();
        EXPECT_EQ(castSegmentSphere(seg, s), isHitSphereSegment(s, seg)) << i;
    }
}
