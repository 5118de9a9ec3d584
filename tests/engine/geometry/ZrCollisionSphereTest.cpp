#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <cfloat>
#include <limits>

using namespace ZrCollision;

TEST(ZrCollisionContact, FreshAndCopiedRecords) {
    // A fresh record is farther than any real contact.
    const Contact fresh;
    EXPECT_EQ(fresh.dist, FLT_MAX);
    EXPECT_EQ(fresh.travel, 0);
    EXPECT_FALSE(fresh.hit);
    EXPECT_GT(fresh.dist, 1e30f);

    // Copies take x, y, z and the scalars; the fourth words become 0.
    const Contact src = sentinelContact();
    Contact copy(src);
    Contact assigned;
    Contact& ret = (assigned = src);
    EXPECT_EQ(&ret, &assigned);
    for (const Contact* c : {&copy, &assigned}) {
        EXPECT_EQ(c->pos, src.pos);
        EXPECT_EQ(c->normal, src.normal);
        EXPECT_EQ(c->pos.w, 0);
        EXPECT_EQ(c->normal.w, 0);
        EXPECT_EQ(c->dist, src.dist);
        EXPECT_EQ(c->travel, src.travel);
        EXPECT_EQ(c->hit, src.hit);
    }
    const Contact made({1, 2, 3, 9}, {0, 1, 0, 9}, -0.5f, 2, true);
    EXPECT_EQ(made.pos.w, 0);
    EXPECT_EQ(made.normal.w, 0);
    EXPECT_EQ(made.dist, -0.5f);
}

TEST(ZrCollisionSphere, SphereSphereNormalsAndDistance) {
    // Centres 0.03 apart (squared 0.0009, below the tolerance): fixed X normal, dist -R.
    {
        Contact a = sentinelContact(), b = sentinelContact();
        EXPECT_TRUE(hitSphereSphere(ZrSphere({0, 0, 0}, 1), ZrSphere({0.03f, 0, 0}, 0.5f), &a, &b));
        EXPECT_EQ(a.normal, ZrVector3(1, 0, 0));
        EXPECT_EQ(b.normal, ZrVector3(-1, 0, 0));
        EXPECT_FLOAT_EQ(a.dist, -1.5f);
        EXPECT_TRUE(mirroredContacts(a, b));
        EXPECT_EQ(a.travel, 0);
        EXPECT_VEC_NEAR(a.pos, ZrVector3(1, 0, 0));
        EXPECT_VEC_NEAR(b.pos, ZrVector3(0.03f - 0.5f, 0, 0));
    }
    // Surfaces touching: a hit with dist 0.
    {
        Contact a, b;
        EXPECT_TRUE(hitSphereSphere(ZrSphere({0, 0, 0}, 1), ZrSphere({0, 3, 0}, 2), &a, &b));
        EXPECT_EQ(a.dist, 0);
        EXPECT_TRUE(a.hit);
        EXPECT_EQ(a.normal, ZrVector3(0, 1, 0));
        EXPECT_VEC_NEAR(a.pos, b.pos);
    }
    // Apart: records still written, hit false.
    {
        Contact a = sentinelContact(), b = sentinelContact();
        EXPECT_FALSE(hitSphereSphere(ZrSphere({0, 0, 0}, 1), ZrSphere({0, 0, 5}, 1), &a, &b));
        EXPECT_FLOAT_EQ(a.dist, 3);
        EXPECT_FALSE(a.hit);
        EXPECT_TRUE(mirroredContacts(a, b));
    }
    // Null records: the result alone.
    EXPECT_TRUE(hitSphereSphere(ZrSphere({0, 0, 0}, 1), ZrSphere({1, 1, 0}, 1)));
}

TEST(ZrCollisionSphere, PointAtCentreAndLineMiss) {
    Contact c = sentinelContact();
    EXPECT_TRUE(hitSpherePoint(ZrSphere({1, 2, 3}, 2), {1, 2, 3}, &c));
    EXPECT_EQ(c.normal, ZrVector3(1, 0, 0));
    EXPECT_EQ(c.dist, -2);
    EXPECT_TRUE(c.hit);
    EXPECT_EQ(c.travel, 0);

    // A line that misses: false, positive dist, pos toward the line, travel and hit untouched.
    c = sentinelContact();
    float t = -1;
    EXPECT_FALSE(hitSphereLine(ZrSphere({0, 0, 0}, 1), {{-5, 3, 0}, {1, 0, 0}}, &c, &t));
    EXPECT_FLOAT_EQ(c.dist, 2);
    EXPECT_VEC_NEAR(c.pos, ZrVector3(0, 1, 0));
    EXPECT_EQ(c.normal, ZrVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(t, 5);
    EXPECT_EQ(c.travel, -777);
    EXPECT_TRUE(c.hit);
    EXPECT_EQ(c.pos.w, 0);
}

TEST(ZrCollisionSphere, ThinShapeThroughTheCentreGetsAPerpendicularNormal) {
    // The core passes through the centre: the normal is X made perpendicular to the carrier.
    const ZrSphere s({0, 0, 0}, 2);
    const ZrVector3 dir = ZrVector3(0, 1, 1).normalized();
    Contact c = sentinelContact();
    EXPECT_TRUE(hitSphereLine(s, {{0, -1, -1}, dir}, &c));
    EXPECT_VEC_NEAR(c.normal, ZrVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(c.dist, -2);
    c = sentinelContact();
    EXPECT_TRUE(hitSphereRay(s, {{0, 0, 0}, {1, 0, 0}}, &c));
    EXPECT_VEC_NEAR(c.normal, ZrVector3(0, 1, 0));
    EXPECT_VEC_NEAR(c.pos, ZrVector3(0, 2, 0));
    c = sentinelContact();
    EXPECT_TRUE(hitSphereLineSegment(s, {{0, 0, -1}, {0, 0, 1}}, &c));
    EXPECT_VEC_NEAR(c.normal, ZrVector3(1, 0, 0));
    // A zero-length segment at the centre.
    c = sentinelContact();
    EXPECT_TRUE(hitSphereLineSegment(s, {{0, 0, 0}, {0, 0, 0}}, &c));
    EXPECT_EQ(c.normal, ZrVector3(1, 0, 0));
}

TEST(ZrCollisionSphere, CapsuleWithCoincidentEndsIsASphere) {
    // Every test of a capsule whose ends coincide gives the sphere test's result and record, field by field.
    ZrRandomShapes rnd(77);
    for (int i = 0; i < 50; ++i) {
        const ZrVector3 p = rnd.point();
        const float r = rnd.uniform(0, 2);
        const ZrCapsule cap{p, p + ZrVector3(1e-4f, 0, 0) * float(i % 2), r};
        const ZrSphere sph(p, r);
        Contact c1 = sentinelContact(), c2 = sentinelContact(), c3 = sentinelContact(), c4 = sentinelContact();
        float t1 = -1, t2 = -1;
        const ZrVector3 q = rnd.point();
        EXPECT_EQ(hitCapsulePoint(cap, q, &c1), hitSpherePoint(sph, q, &c2));
        EXPECT_TRUE(sameContact(c1, c2));
        const ZrLine line = rnd.line();
        EXPECT_EQ(hitCapsuleLine(cap, line, &c1, &t1), hitSphereLine(sph, line, &c2, &t2));
        EXPECT_TRUE(sameContact(c1, c2));
        EXPECT_EQ(t1, t2);
        const ZrRay ray = rnd.ray();
        EXPECT_EQ(hitCapsuleRay(cap, ray, &c1, &t1), hitSphereRay(sph, ray, &c2, &t2));
        EXPECT_TRUE(sameContact(c1, c2));
        EXPECT_EQ(t1, t2);
        const ZrLineSegment seg = rnd.segment();
        EXPECT_EQ(hitCapsuleLineSegment(cap, seg, &c1, &t1), hitSphereLineSegment(sph, seg, &c2, &t2));
        EXPECT_TRUE(sameContact(c1, c2));
        EXPECT_EQ(t1, t2);
        const ZrSphere other = rnd.sphere();
        EXPECT_EQ(hitCapsuleSphere(cap, other, &c1, &c3), hitSphereSphere(sph, other, &c2, &c4));
        EXPECT_TRUE(sameContact(c1, c2));
        EXPECT_TRUE(sameContact(c3, c4));
    }
}

TEST(ZrCollisionSphere, CapsuleFallbackNormals) {
    // A point on the axis: X made perpendicular to the axis, dist -r.
    Contact c = sentinelContact();
    const ZrCapsule diag{{0, 0, 0}, {0, 2, 2}, 0.5f};
    EXPECT_TRUE(hitCapsulePoint(diag, {0, 1, 1}, &c));
    EXPECT_VEC_NEAR(c.normal, ZrVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(c.dist, -0.5f);
    // An axis within 0.999 of X: Y made perpendicular to it instead.
    const ZrCapsule alongX{{0, 0, 0}, {4, 0.01f, 0}, 0.5f};
    EXPECT_TRUE(hitCapsulePoint(alongX, {2, 0.005f, 0}, &c));
    EXPECT_NEAR(c.normal.dot(getSegmentFrame(alongX.p0, alongX.p1).u), 0, 1e-6f);
    EXPECT_NEAR(c.normal.y, 1, 1e-4f);
    EXPECT_NEAR(c.normal.length(), 1, 1e-6f);

    // A sphere centred on the axis: hit, zero normal in both records.
    Contact cs = sentinelContact();
    c = sentinelContact();
    EXPECT_TRUE(hitCapsuleSphere(diag, ZrSphere({0, 1, 1}, 0.25f), &c, &cs));
    EXPECT_EQ(c.normal, ZrVector3(0, 0, 0));
    EXPECT_EQ(cs.normal, ZrVector3(0, 0, 0));
    EXPECT_FLOAT_EQ(c.dist, -0.75f);
    EXPECT_TRUE(mirroredContacts(c, cs));
}

TEST(ZrCollisionSphere, CapsuleCapsuleWithOneDegenerateSide) {
    // Only the first capsule is degenerate: its record still describes its own surface.
    const ZrCapsule a{{0, 0, 0}, {0, 0, 0}, 1};
    const ZrCapsule b{{3, -2, 0}, {3, 2, 0}, 0.5f};
    Contact ca = sentinelContact(), cb = sentinelContact();
    EXPECT_FALSE(hitCapsuleCapsule(a, b, &ca, &cb));
    EXPECT_VEC_NEAR(ca.pos, ZrVector3(1, 0, 0));
    EXPECT_VEC_NEAR(ca.normal, ZrVector3(1, 0, 0));
    EXPECT_VEC_NEAR(cb.pos, ZrVector3(2.5f, 0, 0));
    EXPECT_FLOAT_EQ(ca.dist, 1.5f);
    EXPECT_TRUE(mirroredContacts(ca, cb));
    // Mirrored order gives the mirrored records.
    Contact cb2, ca2;
    EXPECT_FALSE(hitCapsuleCapsule(b, a, &cb2, &ca2));
    EXPECT_TRUE(sameContact(cb, cb2));
    EXPECT_TRUE(sameContact(ca, ca2));
}

TEST(ZrCollisionSphere, CapsuleSegmentReportsTheOtherShapesParameter) {
    const ZrCapsule cap{{0, 0, 0}, {0, 4, 0}, 0.5f};
    Contact c = sentinelContact();
    float s = -1;
    // Segment crossing past the axis at height 1, starting at x = -2.
    EXPECT_TRUE(hitCapsuleLineSegment(cap, {{-2, 1, 0.25f}, {2, 1, 0.25f}}, &c, &s));
    EXPECT_FLOAT_EQ(s, 2);
    EXPECT_VEC_NEAR(c.normal, ZrVector3(0, 0, 1));
    EXPECT_FLOAT_EQ(c.dist, -0.25f);
    EXPECT_TRUE(c.hit);
    EXPECT_EQ(c.travel, 0);
}

// Over seeded random pairs: the records of one contact mirror each other and
// every pos lies on its own shape's surface.
TEST(ZrCollisionSphere, RandomPairsGiveMirroredRecordsOnTheSurfaces) {
    ZrRandomShapes rnd(99);
    for (int i = 0; i < 300; ++i) {
        const ZrCapsule a = rnd.capsule(), b = rnd.capsule();
        const ZrSphere s = rnd.sphere(), s2 = rnd.sphere();
        Contact ca, cb;
        (void)hitCapsuleCapsule(a, b, &ca, &cb);
        EXPECT_TRUE(mirroredContacts(ca, cb));
        EXPECT_NEAR(std::sqrt(getDistanceSqSegmentPoint(a.axis(), ca.pos)), a.r, 1e-4f);
        EXPECT_NEAR(std::sqrt(getDistanceSqSegmentPoint(b.axis(), cb.pos)), b.r, 1e-4f);
        EXPECT_NEAR(ca.dist, std::sqrt(getDistanceSqSegmentSegment(a.axis(), b.axis(), nullptr, nullptr, 0.001f)) -
                                 a.r - b.r, 1e-4f);

        (void)hitCapsuleSphere(a, s, &ca, &cb);
        EXPECT_TRUE(mirroredContacts(ca, cb));
        if (ca.normal.lengthSq() > 0.5f) {
            EXPECT_NEAR(std::sqrt(getDistanceSqSegmentPoint(a.axis(), ca.pos)), a.r, 1e-4f);
            EXPECT_NEAR((cb.pos - s.pos()).length(), s.r, 1e-4f);
        }
        (void)hitSphereSphere(s, s2, &ca, &cb);
        EXPECT_TRUE(mirroredContacts(ca, cb));
        EXPECT_NEAR((ca.pos - s.pos()).length(), s.r, 1e-4f);
        EXPECT_NEAR((cb.pos - s2.pos()).length(), s2.r, 1e-4f);
    }
}

// The contact tests answer from the squared distance without waiting for its
// root: the answer must be exactly "rounded root minus reach is at most 0",
// the test the records' dist states. Reaches within a few ulps of the root,
// over magnitudes from denormal to near overflow, and the special values.
TEST(ZrCollisionSphere, RootAnswerIsTheRoundedRootMinusTheReach) {
    auto reference = [](float d2, float reach) {
        volatile float e = std::sqrt(d2);
        volatile float dist = e - reach;
        return dist <= 0;
    };
    const float denormal = std::numeric_limits<float>::denorm_min();
    const struct {
        float d2, reach;
    } special[] = {
        {0, 0},         {0, -0.0f},          {denormal, 0},     {denormal, -0.0f},   {0, -1},
        {4, -2},        {4, NAN},            {NAN, 1},          {INFINITY, 1e30f},   {INFINITY, INFINITY},
        {1e30f, INFINITY}, {FLT_MAX, FLT_MAX}, {INFINITY, FLT_MAX}, {denormal, denormal}, {FLT_MIN, denormal},
        {4, 2},         {2, std::sqrt(2.0f)}, {1, 1},           {1, std::nextafter(1.0f, 0.0f)},
    };
    for (const auto& c : special)
        EXPECT_EQ(isRootWithin(c.d2, c.reach), reference(c.d2, c.reach)) << c.d2 << " " << c.reach;

    ZrRandomShapes rnd(17);
    int within = 0;
    for (int i = 0; i < 20000; ++i) {
        const float d2 = std::ldexp(rnd.uniform(1, 2), rnd.pick(400) - 160);  // 2^-160 to 2^240
        const float reach = rnd.nudgeUlps(std::sqrt(d2));
        ASSERT_EQ(isRootWithin(d2, reach), reference(d2, reach)) << d2 << " " << reach;
        within += reference(d2, reach);
    }
    EXPECT_GT(within, 5000);
    EXPECT_LT(within, 15000);
}

// Capsule pairs and capsule-sphere pairs whose radius sum lies within a few
// ulps of the measured distance: the answer, the records' hit and their dist
// agree (a hit has dist at most 0, a miss above 0), at large, small and unit scales.
TEST(ZrCollisionSphere, ContactAnswerAgreesWithItsRecordsAtTheTouchingDistance) {
    ZrRandomShapes rnd(23);
    int hits = 0;
    const int kPairs = 3000;
    for (int i = 0; i < kPairs; ++i) {
        const float scale = i % 3 == 0 ? 300.0f : (i % 3 == 1 ? 0.03f : 1.0f);
        ZrCapsule a{rnd.point(scale), rnd.point(scale), 0}, b{rnd.point(scale), rnd.point(scale), 0};
        const ZrVector3 q = rnd.point(scale);
        const float d2 = getDistanceSqSegmentSegment(a.axis(), b.axis(), nullptr, nullptr, TOLERANCE);
        const float r = rnd.nudgeUlps(std::sqrt(d2));
        a.r = r * 0.25f;
        b.r = r - a.r;
        Contact ca, cb;
        const bool hit = hitCapsuleCapsule(a, b, &ca, &cb);
        EXPECT_EQ(hit, ca.dist <= 0) << i;
        EXPECT_EQ(ca.hit, hit);
        EXPECT_EQ(cb.hit, hit);
        hits += hit;

        const float rs = rnd.nudgeUlps(std::sqrt(getDistanceSqSegmentPoint(a.axis(), q)));
        const ZrSphere s(q, rs * 0.5f);
        a.r = rs - s.r;
        const bool hitS = hitCapsuleSphere(a, s, &ca, &cb);
        EXPECT_EQ(hitS, ca.dist <= 0) << i;
        EXPECT_EQ(ca.hit, hitS);
        EXPECT_EQ(cb.hit, hitS);
    }
    EXPECT_GT(hits, kPairs / 4);
    EXPECT_LT(hits, kPairs * 3 / 4);
}
