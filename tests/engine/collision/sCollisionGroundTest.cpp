#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionQuery.h"
#include "tests/engine/collision/cDemoRoomFixture.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/io/ZrMemoryStream.h"
#include "tools/sbc_builder/cSbcBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const ZrVector3 kTri[3] = {ZrVector3(0, 0, 0), ZrVector3(0, 0, 10), ZrVector3(10, 0, 0)};
const ZrVector3 kUp(0, 1, 0);

/// A floor candidate (world space) with an attribute word.
sCollision::Candidate floorCandidate(uint32_t attribute) {
    sCollision::Candidate c;
    for (uint32_t v = 0; v < 3; ++v) c.mV[0][v] = kTri[v];
    c.mNormal[0] = kUp;
    c.mAttribute[0] = attribute;
    return c;
}

}  // namespace

TEST(GroundProbe, SegmentAgainstTriangle) {
    struct Case {
        const char* name;
        ZrVector3 p0, p1;
        bool hit;
    };
    const Case cases[] = {
        {"through the face", {2, 5, 2}, {2, -5, 2}, true},
        {"exactly through an edge", {0, 5, 5}, {0, -5, 5}, true},
        {"within the edge tolerance", {-0.0009f, 5, 5}, {-0.0009f, -5, 5}, true},
        {"outside the tolerance", {-0.1f, 5, 5}, {-0.1f, -5, 5}, false},
        {"parallel to the plane", {2, 0, 2}, {8, 0.00001f, 2}, false},
        {"along the normal", {2, -5, 2}, {2, 5, 2}, false},
        {"short of the plane", {2, 5, 2}, {2, 1, 2}, false},
    };
    for (const Case& c : cases) {
        float s = -1;
        ZrVector3 p;
        EXPECT_EQ(nCollisionQuery::testSegmentTriangle(c.p0, c.p1, kTri, kUp, true, &s, &p), c.hit) << c.name;
        if (c.hit) {
            EXPECT_NEAR(p.y, 0, 1e-5f) << c.name;
        }
    }
    float s = 0;
    ZrVector3 p;
    // Corners wound the other way about the same normal: the same answers.
    const ZrVector3 turned[3] = {kTri[0], kTri[2], kTri[1]};
    EXPECT_TRUE(nCollisionQuery::testSegmentTriangle({2, 5, 2}, {2, -5, 2}, turned, kUp, true, &s, &p));
    EXPECT_FALSE(nCollisionQuery::testSegmentTriangle({-0.1f, 5, 5}, {-0.1f, -5, 5}, turned, kUp, true, &s, &p));
    ASSERT_TRUE(nCollisionQuery::testSegmentTriangle({2, 5, 2}, {2, -15, 2}, kTri, kUp, true, &s, &p));
    EXPECT_FLOAT_EQ(s, 0.25f);
}

TEST(GroundProbe, ExtendedProbeFollowsARisingBody) {
    std::unique_ptr<sCollision> sys{new sCollision()};
    ZrGeomCapsule shape;
    sCollision::ScrCollisionInfoAdjustPosition info(ZrVector3(), ZrVector3(0, 50, 0), &shape, &shape, nullptr, 0.1f,
                                                    0, 1);
    ZrVector3 p0, p1;
    EXPECT_FALSE(info.getProbeSegment(&p0, &p1));  // no probe
    info.mProbeMode = 1;
    info.mProbeSegment = ZrLineSegment{ZrVector3(0, 10, 0), ZrVector3(0, 0, 0)};
    ASSERT_TRUE(info.getProbeSegment(&p0, &p1));
    EXPECT_FLOAT_EQ(p1.y, -40);  // as long as the body's rise of 50
    info.mMove = ZrVector3(0, -50, 0);
    ASSERT_TRUE(info.getProbeSegment(&p0, &p1));
    EXPECT_FLOAT_EQ(p1.y, 0);  // falling: the probe as it is
    info.mProbeMode = 2;
    info.mProbeSphere = ZrSphere(ZrVector3(0, 10, 0), 2);
    info.mProbeMove = ZrVector3(0, -4, 0);
    ASSERT_TRUE(info.getProbeSegment(&p0, &p1));
    EXPECT_FLOAT_EQ(p1.y, 10 - 4 - 2);
}

TEST(GroundProbe, SphereProbeTiesPreferSteeperClasses) {
    std::unique_ptr<sCollision> sys{new sCollision()};
    ZrGeomCapsule shape;
    sCollision::ScrCollisionInfoAdjustPosition info(ZrVector3(), ZrVector3(0, -5, 0), &shape, &shape, nullptr, 0.1f,
                                                    0, 1);
    info.mProbeMode = 2;
    info.mProbeSphere = ZrSphere(ZrVector3(2, 5, 2), 1);
    info.mProbeMove = ZrVector3(0, -10, 0);
    EXPECT_EQ(info.gatherGroundSphere(*sys, floorCandidate(0)), static_cast<uint32_t>(sCollision::CLASS_FLOOR));
    EXPECT_FLOAT_EQ(info.mGroundDist, 0.4f);
    EXPECT_EQ(info.mbGroundNew, 1);
    // The same triangle as a forced slope (class 2 in the low bits) at the same time.
    sys->mForceSlopeMask = 0x40;
    EXPECT_EQ(info.gatherGroundSphere(*sys, floorCandidate(0x40)), static_cast<uint32_t>(sCollision::CLASS_SLOPE));
    EXPECT_EQ(info.mGroundKind, static_cast<uint32_t>(sCollision::CLASS_SLOPE));
    // A ceiling-class tie never replaces.
    sys->mForceSlopeMask = 0;
    sCollision::ScrCollisionInfoAdjustPosition other(ZrVector3(), ZrVector3(0, -5, 0), &shape, &shape, nullptr, 0.1f,
                                                     0, 1);
    other.mProbeMode = 2;
    other.mProbeSphere = info.mProbeSphere;
    other.mProbeMove = info.mProbeMove;
    other.gatherGroundSphere(*sys, floorCandidate(0));
    sCollision::Candidate ceiling = floorCandidate(0);
    ceiling.mNormal[0] = ZrVector3(0, -1, 0);  // faces along the probe: skipped
    EXPECT_EQ(other.gatherGroundSphere(*sys, ceiling), 0u);
    EXPECT_EQ(other.mGroundKind, static_cast<uint32_t>(sCollision::CLASS_FLOOR));
    other.finishGroundPlanes();
    EXPECT_EQ(other.mbGroundNew, 0);
    EXPECT_EQ(other.mbGround2New, 0);
    // A degenerate triangle is skipped.
    sCollision::Candidate flat = floorCandidate(0);
    flat.mNormal[0] = ZrVector3();
    EXPECT_EQ(other.gatherGroundSphere(*sys, flat), 0u);
}

// ---- the main road: a body falling into the demo room and walking into its walls -----------

namespace {

struct DemoRoom : cDemoRoomFixture {
    /// A probe 60 long down from the body's waist.
    void probeFrom(const ZrVector3& pos) {
        param.mProbeMode = 1;
        param.mProbeSegment[0] = pos + ZrVector3(0, 30, 0);
        param.mProbeSegment[1] = pos + ZrVector3(0, -30, 0);
    }
};

const ZrCapsule kBody(ZrVector3(0, 30, 0), ZrVector3(0, 150, 0), 30);

}  // namespace

TEST_F(DemoRoom, FallingCapsuleLandsWithBothGroundPlanes) {
    ZrVector3 pos(1000, 20, 1000);
    ZrVector3 goal(1000, -40, 1000);
    probeFrom(pos);
    const int32_t r = sys->castCapsule(goal, pos, kBody, param);
    EXPECT_TRUE(r & sCollision::CLASS_FLOOR);
    EXPECT_EQ((r >> 20) & 0xF, static_cast<int32_t>(sCollision::CLASS_FLOOR));  // the probe's plane
    EXPECT_EQ((r >> 24) & 0xF, static_cast<int32_t>(sCollision::CLASS_FLOOR));  // the extended probe's
    EXPECT_GT(goal.y, 0);
    EXPECT_LT(goal.y, 0.2f);
    // Without a probe nothing is gathered: the contacts' classes as before.
    param.mProbeMode = 0;
    goal = ZrVector3(1000, -40, 1000);
    EXPECT_EQ((sys->castCapsule(goal, pos, kBody, param) >> 20) & 0xF, 1);
}

TEST_F(DemoRoom, StandingBodySlidesAlongTheWallsWithTheFloorUnderIt) {
    ZrVector3 pos(3800, 0.11f, 1000);
    // Into the wall x 4000 at 45 degrees, then into the corner at z 4000.
    for (const ZrVector3 step : {ZrVector3(500, 0, 500), ZrVector3(100, 0, 3000)}) {
        ZrVector3 goal = pos + step;
        probeFrom(pos);
        const int32_t r = sys->castCapsule(goal, pos, kBody, param);
        EXPECT_TRUE(r & sCollision::CLASS_WALL);
        EXPECT_EQ((r >> 20) & 0xF, static_cast<int32_t>(sCollision::CLASS_FLOOR));
        EXPECT_LT(goal.x, 4000 - 30);
        EXPECT_GT(goal.x, 4000 - 31);
        EXPECT_NEAR(goal.y, 0.11f, 2e-3f);
        EXPECT_GT(goal.z, pos.z + step.z * 0.5f - 1);  // the sideways part is kept, up to the far wall
        EXPECT_LT(goal.z, 4000 - 30);
        pos = goal;
    }
    EXPECT_GT(pos.z, 4000 - 31);
}
