// Riding on moving collision nodes, and the squeeze probe: a capsule pressed
// between a node and the room's wall.

#include "tests/engine/collision/cNodeRoomFixture.h"

#include <gtest/gtest.h>

namespace {

const ZrCapsule kRider{ZrVector3(0, 60, 0), ZrVector3(0, 140, 0), 50};

struct RideRoom : cNodeRoomFixture {};

}  // namespace

TEST_F(RideRoom, CapsuleRidesASlidingNode) {
    // A first placement counts as still, whatever its hint.
    place(translationMatrix(1000, 500, 1000), false);
    ZrVector3 pos(1000, 900, 1000), goal(1000, 300, 1000);
    sys->castCapsule(goal, pos, kRider, param);
    ASSERT_NEAR(goal.y + 10, 500.1f, 0.02f);
    EXPECT_FALSE(sys->hasMovingInGroups(1));
    pos = goal;

    // The node slides by 30 along x this frame: the rider goes with it before its fall.
    place(translationMatrix(1030, 500, 1000), false);
    ASSERT_TRUE(sys->hasMovingInGroups(1));
    EXPECT_FALSE(sys->hasMovingInGroups(2));
    goal = pos + ZrVector3(0, -2, 0);
    EXPECT_TRUE(sys->isCapsuleNearMoving(goal, pos, kRider, param));
    ZrVector3 plain = goal;
    sys->castCapsuleRiding(goal, pos, kRider, param);
    EXPECT_NEAR(goal.x, 1030, 1e-2);
    EXPECT_NEAR(goal.z, 1000, 1e-2);
    // On collision moving each frame the shape keeps only the 0.01 before the contact.
    EXPECT_NEAR(goal.y + 10, 500.01f, 0.005f);
    sys->castCapsule(plain, pos, kRider, param);
    EXPECT_NEAR(plain.x, 1000, 1e-3) << "the plain cast is not carried";

    // Retries without a limit still end.
    param.mPassLimit = 0;
    goal = pos + ZrVector3(0, -2, 0);
    sys->castCapsuleRiding(goal, pos, kRider, param);
    EXPECT_NEAR(goal.x, 1030, 1e-2);
}

TEST_F(RideRoom, SqueezeProbeTellsWhichSidePresses) {
    // A node wall facing -x stands 20 from the capsule's axis: 30 deep into it. Pushed
    // out of the node the capsule would pass the room's wall at x = -2000.
    const ZrVector3 start(-1940, 900, 1000);
    place(turnedAboutZ(-1920, 1000, 1000), true);
    EXPECT_EQ(sys->probeSqueeze(start, kRider, param), 1);

    // The room's wall 20 deep, the node 10 clear: pushed out of the wall the capsule runs
    // into the node.
    place(turnedAboutZ(-1910, 1000, 1000), true);
    EXPECT_EQ(sys->probeSqueeze(ZrVector3(-1970, 900, 1000), kRider, param), 2);

    // Room to spare on either side, or an overlap too shallow to count: no squeeze.
    place(turnedAboutZ(-1700, 1000, 1000), true);
    EXPECT_EQ(sys->probeSqueeze(start, kRider, param), 0);
    place(turnedAboutZ(-1890.05f, 1000, 1000), true);  // 0.05 deep: below 0.0625
    EXPECT_EQ(sys->probeSqueeze(start, kRider, param), 0);
    // The node alone, far from any wall, presses nothing.
    place(turnedAboutZ(1020, 1000, 1000), true);
    EXPECT_EQ(sys->probeSqueeze(ZrVector3(1000, 900, 1000), kRider, param), 0);
}

TEST_F(RideRoom, SqueezedRiderIsNotCarriedThroughTheWall) {
    place(turnedAboutZ(-1900, 1000, 1000), false);
    const ZrVector3 start(-1940, 900, 1000);
    // The node wall moves 20 towards the room's wall this frame: 30 into the capsule.
    place(turnedAboutZ(-1920, 1000, 1000), false);
    ASSERT_TRUE(sys->hasMovingInGroups(1));
    ASSERT_EQ(sys->probeSqueeze(start, kRider, param), 1);
    ZrVector3 goal = start + ZrVector3(0, -2, 0);
    sys->castCapsuleRiding(goal, start, kRider, param);
    EXPECT_GE(goal.x - kRider.r, -2000.0f - 0.01f) << "the capsule stays inside the room";
}
