// Ground gathering against a dynamic-mesh part: after the part's own contact, the
// extended probe is tried against the triangle of the query's kept hit.

#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "tests/engine/collision/cDemoRoomFixture.h"

#include <gtest/gtest.h>

namespace {

using GroundOnKeptHit = cDemoRoomFixture;

TEST_F(GroundOnKeptHit, KeptFloorTriangleNearerThanThePartBecomesTheSecondPlane) {
    // The kept hit: the room's floor under (100, 0, 100).
    sCollision::TriangleInfo floor;
    ASSERT_NE(sys->checkLineSegment(ZrLineSegment{ZrVector3(100, 50, 100), ZrVector3(100, -50, 100)}, 0, &floor,
                                    param),
              0);
    // A part sunk 10 below the floor: the probe meets the floor first.
    ZrGeomAABB part;
    part.mAABB = ZrAABB{ZrVector3(50, -100, 50), ZrVector3(150, -10, 150)};
    ZrGeomCapsule body;
    sCollision::ScrCollisionInfoAdjustPosition q(ZrVector3(), ZrVector3(0, -10, 0), &body, &body, nullptr, 0.1f, 0, 1);
    q.mpParam = &param;
    q.mProbeMode = 1;
    q.mProbeSegment.p0 = ZrVector3(100, 30, 100);
    q.mProbeSegment.p1 = ZrVector3(100, -30, 100);
    q.mHit = floor;

    EXPECT_EQ(q.gatherGroundContact(*sys, part), static_cast<uint32_t>(sCollision::CLASS_FLOOR));
    EXPECT_NEAR(q.mGroundDist, 40.0f / 60.0f, 0.01f);  // the part's top
    EXPECT_NEAR(q.mGround2Dist, 0.5f, 1e-3f);           // the floor, from the kept hit
    EXPECT_NEAR(q.mGround2Plane.y, 1, 1e-4f);
    EXPECT_NEAR(q.mGround2Plane.w, 0, 1e-3f);
    EXPECT_EQ(q.mGround2Kind, static_cast<uint32_t>(sCollision::CLASS_FLOOR));
    EXPECT_EQ(q.mGround2Info.getAttribute(), floor.getAttribute());
    EXPECT_EQ(q.mbGround2New, 1);
}

TEST_F(GroundOnKeptHit, NothingFromTheKeptHitWhenThePartIsMissedOrTheHitHasNoTriangle) {
    sCollision::TriangleInfo floor;
    ASSERT_NE(sys->checkLineSegment(ZrLineSegment{ZrVector3(100, 50, 100), ZrVector3(100, -50, 100)}, 0, &floor,
                                    param),
              0);
    ZrGeomCapsule body;
    ZrGeomAABB part;
    part.mAABB = ZrAABB{ZrVector3(50, -100, 50), ZrVector3(150, -10, 150)};
    {
        // The probe passes beside the part: no contact, so nothing at all.
        sCollision::ScrCollisionInfoAdjustPosition q(ZrVector3(), ZrVector3(), &body, &body, nullptr, 0.1f, 0, 1);
        q.mpParam = &param;
        q.mProbeMode = 1;
        q.mProbeSegment.p0 = ZrVector3(500, 30, 500);
        q.mProbeSegment.p1 = ZrVector3(500, -30, 500);
        q.mHit = floor;
        EXPECT_EQ(q.gatherGroundContact(*sys, part), 0u);
        EXPECT_EQ(q.mGround2Kind, 0u);
        EXPECT_EQ(q.mbGround2New, 0);
    }
    {
        // A kept hit without a triangle leaves the part's own planes.
        sCollision::ScrCollisionInfoAdjustPosition q(ZrVector3(), ZrVector3(), &body, &body, nullptr, 0.1f, 0, 1);
        q.mpParam = &param;
        q.mProbeMode = 1;
        q.mProbeSegment.p0 = ZrVector3(100, 30, 100);
        q.mProbeSegment.p1 = ZrVector3(100, -30, 100);
        EXPECT_EQ(q.gatherGroundContact(*sys, part), static_cast<uint32_t>(sCollision::CLASS_FLOOR));
        EXPECT_NEAR(q.mGround2Dist, 40.0f / 60.0f, 0.01f);
    }
}

}  // namespace
