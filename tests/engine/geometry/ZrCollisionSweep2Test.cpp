#include "engine/geometry/convex/ZrCollisionSweep2.h"

#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

TEST(ZrCollisionSweep2, SpheresMovingTogether) {
    const ZrSphere a({0, 0, 0}, 1), b({5, 0, 0}, 1);
    float t = -1;
    Contact ca = sentinelContact(), cb = sentinelContact();
    ASSERT_TRUE(sweep2SphereSphere(a, b, {2, 0, 0}, {-2, 0, 0}, &t, &ca, &cb));
    // At 0.75 of the step the centres are at 1.5 and 3.5: 2 apart.
    EXPECT_FLOAT_EQ(t, 0.75f);
    EXPECT_TRUE(sameContact(ca, Contact({2.5f, 0, 0}, {1, 0, 0}, 0, 0.75f, true)));
    EXPECT_TRUE(sameContact(cb, Contact({2.5f, 0, 0}, {-1, 0, 0}, 0, 0.75f, true)));
    EXPECT_TRUE(mirroredContacts(ca, cb));
    // Moving apart: no touch.
    EXPECT_FALSE(sweep2SphereSphere(a, b, {-2, 0, 0}, {2, 0, 0}, &t));
    // Too short a step to close the gap.
    EXPECT_FALSE(sweep2SphereSphere(a, b, {0.5f, 0, 0}, {-0.5f, 0, 0}, &t));
    // Passing side by side, square to the line of the centres.
    EXPECT_FALSE(sweep2SphereSphere(a, b, {0, 2, 0}, {0, -2, 0}, &t));
}

TEST(ZrCollisionSweep2, SpheresTouchingAtTheStartOrStill) {
    const ZrSphere a({0, 0, 0}, 1), b({1.5f, 0, 0}, 1);
    Contact sa, sb;
    ASSERT_TRUE(hitSphereSphere(a, b, &sa, &sb));
    for (const ZrVector3& m : {ZrVector3(0, 0, 0), ZrVector3(3, 0, 0)}) {
        float t = -1;
        Contact ca, cb;
        ASSERT_TRUE(sweep2SphereSphere(a, b, m, -m, &t, &ca, &cb));
        EXPECT_EQ(t, 0);
        EXPECT_TRUE(sameContact(ca, sa));
        EXPECT_TRUE(sameContact(cb, sb));
    }
    // Both still and apart: the contact test says no.
    EXPECT_FALSE(sweep2SphereSphere(a, ZrSphere({5, 0, 0}, 1), {}, {}));
}

TEST(ZrCollisionSweep2, OneSphereStill) {
    // B alone moves onto A; touching 3 into a move of 4.
    const ZrSphere a({0, 0, 0}, 1), b({5, 0, 0}, 1);
    const Contact wantA({1, 0, 0}, {1, 0, 0}, 0, 0.75f, true);
    const Contact wantB({1, 0, 0}, {-1, 0, 0}, 0, 0.75f, true);
    float t = -1;
    Contact ca, cb;
    ASSERT_TRUE(sweep2SphereSphere(a, b, {}, {-4, 0, 0}, &t, &ca, &cb));
    EXPECT_FLOAT_EQ(t, 0.75f);
    EXPECT_TRUE(sameContact(ca, wantA));
    EXPECT_TRUE(sameContact(cb, wantB));
    // The same situation with A barely moving takes the general path and agrees.
    Contact ga, gb;
    ASSERT_TRUE(sweep2SphereSphere(a, b, {0, 0, 0.04f}, {-4, 0, 0}, &t, &ga, &gb));
    EXPECT_NEAR(t, 0.75f, 1e-3f);
    EXPECT_VEC_NEAR(ga.normal, wantA.normal, 2e-2f);
    EXPECT_VEC_NEAR(gb.normal, wantB.normal, 2e-2f);
    EXPECT_VEC_NEAR(ga.pos, wantA.pos, 2e-2f);
    // A alone moves: the records stay in A, B order.
    ASSERT_TRUE(sweep2SphereSphere(b, a, {-4, 0, 0}, {}, &t, &ca, &cb));
    EXPECT_TRUE(sameContact(ca, wantB));
    EXPECT_TRUE(sameContact(cb, wantA));
}

TEST(ZrCollisionSweep2, SphereAndCapsule) {
    // The sphere moves right by 4, the standing capsule left by 2: the gap of
    // 2 between the surfaces closes after a third of the step.
    const ZrSphere s({0, 0, 0}, 0.5f);
    const ZrCapsule c{{3, -1, 0}, {3, 1, 0}, 0.5f};
    const ZrVector3 ms(4, 0, 0), mc(-2, 0, 0);
    float t = -1;
    Contact rs, rc;
    ASSERT_TRUE(sweep2SphereCapsule(s, c, ms, mc, &t, &rs, &rc));
    EXPECT_NEAR(t, 1.0f / 3, 1e-5f);
    EXPECT_VEC_NEAR(rs.pos, ZrVector3(4.0f / 3 + 0.5f, 0, 0), 1e-4f);
    EXPECT_VEC_NEAR(rs.normal, ZrVector3(1, 0, 0));
    EXPECT_VEC_NEAR(rc.pos, rs.pos, 1e-4f);
    EXPECT_VEC_NEAR(rc.normal, ZrVector3(-1, 0, 0));
    EXPECT_NEAR(rs.dist, 0, 1e-4f);
    EXPECT_EQ(rs.travel, t);
    EXPECT_EQ(rc.travel, t);
    EXPECT_TRUE(rs.hit && rc.hit);
    // The capsule-first form gives the same records, swapped.
    float t2 = -1;
    Contact qc, qs;
    ASSERT_TRUE(sweep2CapsuleSphere(c, s, mc, ms, &t2, &qc, &qs));
    EXPECT_EQ(t2, t);
    EXPECT_TRUE(sameContact(qc, rc));
    EXPECT_TRUE(sameContact(qs, rs));
    // Moving apart: false, and only the hit bytes of the records change.
    Contact ms0 = sentinelContact(), mc0 = sentinelContact();
    EXPECT_FALSE(sweep2SphereCapsule(s, c, -ms, -mc, &t, &ms0, &mc0));
    Contact want = sentinelContact();
    want.hit = false;
    EXPECT_TRUE(sameContact(ms0, want));
    EXPECT_TRUE(sameContact(mc0, want));
    ms0 = sentinelContact();
    mc0 = sentinelContact();
    EXPECT_FALSE(sweep2CapsuleSphere(c, s, -mc, -ms, &t, &mc0, &ms0));
    EXPECT_TRUE(sameContact(ms0, want));
    EXPECT_TRUE(sameContact(mc0, want));
}

TEST(ZrCollisionSweep2, Capsules) {
    const ZrCapsule a{{0, 0, 0}, {0, 2, 0}, 0.5f};
    const ZrCapsule b{{4, 0, 0}, {4, 2, 0}, 0.5f};
    // Both still: the contact test alone decides, at time 0.
    float t = -1;
    Contact ca, cb, sa, sb;
    const bool plain = hitCapsuleCapsule(a, b, &sa, &sb);
    EXPECT_EQ(sweep2CapsuleCapsule(a, b, {}, {}, &t, &ca, &cb), plain);
    EXPECT_EQ(t, 0);
    EXPECT_TRUE(sameContact(ca, sa));
    EXPECT_TRUE(sameContact(cb, sb));
    // Approaching: the surfaces, 3 apart, would meet at 0.75 of the step. The
    // coarse cast stops somewhat before; the records describe the capsules
    // placed at the time it found.
    ASSERT_TRUE(sweep2CapsuleCapsule(a, b, {2, 0, 0}, {-2, 0, 0}, &t, &ca, &cb));
    EXPECT_GT(t, 0.5f);
    EXPECT_LE(t, 0.75f);
    const float gap = 3 - 4 * t;
    EXPECT_NEAR(ca.pos.x, 2 * t + 0.5f, 1e-4f);
    EXPECT_NEAR(cb.pos.x, ca.pos.x + gap, 1e-4f);
    EXPECT_VEC_NEAR(ca.normal, ZrVector3(1, 0, 0));
    EXPECT_TRUE(mirroredContacts(ca, cb));
    EXPECT_EQ(ca.dist, 0);
    EXPECT_EQ(ca.travel, t);
    EXPECT_TRUE(ca.hit);
    // Moving apart: false, the records as the start test wrote them.
    EXPECT_FALSE(sweep2CapsuleCapsule(a, b, {-2, 0, 0}, {2, 0, 0}, &t, &ca, &cb));
    EXPECT_TRUE(sameContact(ca, sa));
    EXPECT_TRUE(sameContact(cb, sb));
    // Overlapping at the start.
    const ZrCapsule near{{0.8f, 0, 0}, {0.8f, 2, 0}, 0.5f};
    ASSERT_TRUE(hitCapsuleCapsule(a, near, &sa, &sb));
    ASSERT_TRUE(sweep2CapsuleCapsule(a, near, {1, 0, 0}, {}, &t, &ca, &cb));
    EXPECT_EQ(t, 0);
    EXPECT_TRUE(sameContact(ca, sa));
    EXPECT_TRUE(sameContact(cb, sb));
}
