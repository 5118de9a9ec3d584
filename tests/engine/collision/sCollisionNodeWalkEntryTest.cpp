// The node walk's placement entries per work slot: which entry of a node's movement
// matrix a walk takes as the node's current and previous placement, the riding cast
// meeting the node at the previous one.

#include "engine/collision/sCollisionQuery.h"
#include "tests/engine/collision/cNodeRoomFixture.h"

#include <gtest/gtest.h>

namespace {

const ZrCapsule kRider{ZrVector3(0, 60, 0), ZrVector3(0, 140, 0), 50};

struct NodeWalkEntries : cNodeRoomFixture {
    uint32_t slot = sCollision::getThreadIndex();
    void TearDown() override {
        sys->setNodeWalkEntries(slot, 2, 0);
        cNodeRoomFixture::TearDown();
    }
    /// The rider standing on the node, which then slides by 30 along x.
    ZrVector3 standThenSlide() {
        place(translationMatrix(1000, 500, 1000), false);
        ZrVector3 pos(1000, 900, 1000), goal(1000, 300, 1000);
        sys->castCapsule(goal, pos, kRider, param);
        place(translationMatrix(1030, 500, 1000), false);
        return goal;
    }
};

}  // namespace

TEST_F(NodeWalkEntries, DefaultsNamePreviousTwoAndCurrentZeroAndAreClamped) {
    EXPECT_EQ(sys->getNodeWalkPrevious(slot), 2u);
    EXPECT_EQ(sys->getNodeWalkCurrent(slot), 0u);
    sys->setNodeWalkEntries(slot, 7, 9);
    EXPECT_EQ(sys->getNodeWalkPrevious(slot), 2u);
    EXPECT_EQ(sys->getNodeWalkCurrent(slot), 2u);
    // Slots outside the table read the defaults and set nothing.
    sys->setNodeWalkEntries(41, 0, 1);
    EXPECT_EQ(sys->getNodeWalkPrevious(41), 2u);
    EXPECT_EQ(sys->getNodeWalkCurrent(41), 0u);
    // The split cast puts the slot's entries back.
    sys->setNodeWalkEntries(slot, 1, 1);
    ZrVector3 goal(1000, 1000, 1000);
    sys->castSphereSplit(goal, ZrVector3(1000, 1100, 1000), ZrSphere(ZrVector3(), 10), param, 2, 0.5f);
    EXPECT_EQ(sys->getNodeWalkPrevious(slot), 2u);
    EXPECT_EQ(sys->getNodeWalkCurrent(slot), 0u);
}

TEST_F(NodeWalkEntries, TheHitRecordNamesTheSlotsEntries) {
    ZrVector3 pos = standThenSlide();
    sCollision::TriangleInfo hit;
    ASSERT_NE(sys->checkLineSegment(ZrLineSegment{pos + ZrVector3(0, 50, 0), pos - ZrVector3(0, 50, 0)}, 0, &hit,
                                    param),
              0);
    ASSERT_NE(hit.mpNode, nullptr);
    EXPECT_NEAR(hit.mpMatrix[0]->m[3][0], 1030, 1e-3f);  // current
    EXPECT_NEAR(hit.mpMatrix[2]->m[3][0], 1000, 1e-3f);  // previous
    // Both entries named as the current placement: the record sees a node that stood.
    sys->setNodeWalkEntries(slot, 0, 0);
    ASSERT_NE(sys->checkLineSegment(ZrLineSegment{pos + ZrVector3(0, 50, 0), pos - ZrVector3(0, 50, 0)}, 0, &hit,
                                    param),
              0);
    EXPECT_NEAR(hit.mpMatrix[0]->m[3][0], 1030, 1e-3f);
    EXPECT_NEAR(hit.mpMatrix[2]->m[3][0], 1030, 1e-3f);
}

TEST_F(NodeWalkEntries, RidingCarriesByTheMotionBetweenTheNamedEntries) {
    const ZrVector3 pos = standThenSlide();
    ZrVector3 goal = pos + ZrVector3(0, -2, 0);
    sys->castCapsuleRiding(goal, pos, kRider, param);
    EXPECT_NEAR(goal.x, 1030, 1e-2f) << "carried by the slide";
    // With the previous placement named as the current one, nothing moved: no carry.
    sys->setNodeWalkEntries(slot, 0, 0);
    goal = pos + ZrVector3(0, -2, 0);
    sys->castCapsuleRiding(goal, pos, kRider, param);
    EXPECT_NEAR(goal.x, 1000, 1e-2f);
}
