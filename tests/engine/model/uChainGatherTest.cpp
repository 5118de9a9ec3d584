// The chain's gathered scene list: the background parts around its bounds, gathered in
// its move and swept by its nodes in the step.

#include "engine/model/uChain.h"
#include "tests/engine/collision/cDemoRoomFixture.h"
#include "tests/engine/model/cChainRig.h"

#include <gtest/gtest.h>

namespace {

// An anchored node at (0, 3, 0) and a free falling node of radius 1 at (6, 3, 0).
struct GatherChain : ChainRig {
    GatherChain() : ChainRig({{0, 3, 0}, {6, 3, 0}}, {0xFF, 0}) {
        rChain::NodeInfo free = chainNode(1, false, {0});
        free.mRadius = 1.0f;
        bind({chainOf(rChain::KIND_SPRING, {chainNode(0, true, {1}), free})});
        unit.mDeltaTime = 1.0f;
    }
};

using uChainGatherTest = cDemoRoomFixture;

} // namespace

TEST_F(uChainGatherTest, TheMoveGathersTheRoomAroundTheBoundsAndTheNodeRestsOnItsFloor) {
    GatherChain rig;
    rig.unit.mScrCollision = true;
    rig.unit.move();
    const sCollision::CandidateList list = sCollision::getGatheredList(rig.unit.getScrList());
    ASSERT_EQ(list.mCount, 1u);
    EXPECT_EQ(list.mpRecords[0].mPartNo, 0);
    EXPECT_EQ(list.mpRecords[0].mTriangleNo, -1);
    for (int f = 0; f < 120; ++f) {
        rig.unit.move();
        rig.frame();
    }
    EXPECT_GT(rig.unit.getNode(0, 1)->mPos.y, 0.8f);
    EXPECT_LT(rig.unit.getNode(0, 1)->mPos.y, 1.2f);
}

TEST_F(uChainGatherTest, FilteredOutOrSwitchedOffTheListStaysEmptyAndTheNodeFalls) {
    {
        GatherChain rig;
        rig.unit.mScrCollision = true;
        rig.unit.mSbcType = 2;  // the room is registered with kind mask 1
        for (int f = 0; f < 120; ++f) {
            rig.unit.move();
            EXPECT_EQ(sCollision::getGatheredList(rig.unit.getScrList()).mCount, 0u);
            rig.frame();
        }
        EXPECT_LT(rig.unit.getNode(0, 1)->mPos.y, -1.0f);
    }
    {
        GatherChain rig;
        rig.unit.move();
        EXPECT_EQ(rig.unit.getScrList().mpRun, nullptr);
    }
}

TEST_F(uChainGatherTest, AFullBlockPoolMakesTheSweepsSearchTheWholeScene) {
    sCollision::cBlockPool& pool = sys->getBlockPool();
    void* all = pool.allocate(pool.getBlockCount());
    ASSERT_NE(all, nullptr);
    GatherChain rig;
    rig.unit.mScrCollision = true;
    for (int f = 0; f < 120; ++f) {
        rig.unit.move();
        rig.frame();
    }
    EXPECT_EQ(rig.unit.getScrList().mpRun, nullptr);
    EXPECT_GT(rig.unit.getNode(0, 1)->mPos.y, 0.8f) << "still stopped by the floor";
    pool.free(all);
}
