// The scroll geometry broad phase: registration and release through the
// thread rows, still and moving trees per group, scroll replacement.

#include "engine/collision/sCollisionSbcObject.h"
#include "engine/collision/uScrollCollisionGeometry.h"

#include "tests/engine/collision/cCollisionTestUtil.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Info = sCollision::SbcObject::cRegisterInfo;

std::unique_ptr<uScrollCollisionGeometry> makeUnit(uint8_t group) {
    auto u = std::make_unique<uScrollCollisionGeometry>();
    u->mLocalBox = ZrAABB{ZrVector3(-1, -1, -1), ZrVector3(1, 1, 1)};
    u->mFilter.setGroupIndex(group);
    return u;
}

} // namespace

TEST(sCollisionSbcObjectTest, RegistrationWaitsForTheApplyStep) {
    sCollision::SbcObject broad;
    auto unit = makeUnit(3);
    unit->registCollision(&broad);
    Info* info = unit->getCollisionRecord();
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->isActive());
    EXPECT_EQ(info->mKind, -1);
    EXPECT_EQ(broad.getPendingRegistNum(), 1u);
    EXPECT_FALSE(broad.getStillTree(3).hasLeaf());

    broad.setFreeNodes(true);
    broad.updateAll();
    EXPECT_TRUE(info->isActive());
    EXPECT_EQ(info->mKind, 0);
    EXPECT_EQ(broad.getRegistered().mLength, 1u);
    EXPECT_EQ(broad.getPendingRegistNum(), 0u);
    EXPECT_FALSE(broad.isFreeNodes());
    ASSERT_TRUE(broad.getStillTree(3).hasLeaf());
    EXPECT_EQ(broad.getStillTree(3).getRoot()->getUser(), info);
    EXPECT_FLOAT_EQ(broad.getStillTree(3).getRoot()->mAABB.maxpos.x, 1.0f) << "the box was recomputed";
    for (uint32_t g = 0; g < 32; ++g) {
        if (g != 3) {
            EXPECT_FALSE(broad.getStillTree(g).hasLeaf()) << g;
        }
        EXPECT_FALSE(broad.getMovingTree(g).hasLeaf()) << g;
    }
}

TEST(sCollisionSbcObjectTest, StartingAndStoppingMovesTheLeafBetweenTrees) {
    sCollision::SbcObject broad;
    auto unit = makeUnit(5);
    unit->registCollision(&broad);
    Info* info = unit->getCollisionRecord();
    broad.updateAll();

    unit->setPlacement(translationMatrix(10, 0, 0), false); // a first placement counts as still
    broad.updateAll();
    EXPECT_EQ(info->mKind, 0);
    EXPECT_FLOAT_EQ(broad.getStillTree(5).getRoot()->mAABB.minpos.x, 9.0f);

    unit->setPlacement(translationMatrix(12, 0, 0), false); // starts moving
    broad.updateAll();
    EXPECT_EQ(info->mKind, 1);
    EXPECT_FALSE(broad.getStillTree(5).hasLeaf());
    ASSERT_TRUE(broad.getMovingTree(5).hasLeaf());
    EXPECT_FLOAT_EQ(broad.getMovingTree(5).getRoot()->mAABB.minpos.x, 11.0f);

    unit->setPlacement(translationMatrix(14, 0, 0), false); // keeps moving: refitted in place
    broad.updateAll();
    EXPECT_EQ(info->mKind, 1);
    EXPECT_FLOAT_EQ(broad.getMovingTree(5).getRoot()->mAABB.minpos.x, 13.0f);

    unit->setPlacement(translationMatrix(14, 0, 0), true); // stops
    broad.updateAll();
    EXPECT_EQ(info->mKind, 0);
    EXPECT_FALSE(broad.getMovingTree(5).hasLeaf());
    EXPECT_EQ(broad.getStillTree(5).getLeafNum(), 1u);
}

TEST(sCollisionSbcObjectTest, ReleaseTakesTheLeafFromTheGroupItHadWhenAsked) {
    sCollision::SbcObject broad;
    auto a = makeUnit(3);
    auto b = makeUnit(5);
    a->registCollision(&broad);
    b->registCollision(&broad);
    broad.updateAll();
    Info* info = a->getCollisionRecord();

    a->releaseCollision();
    EXPECT_EQ(info->mGroupIndex, 3u);
    EXPECT_FALSE(info->isActive());
    a->releaseCollision(); // holds nothing now: a no-op
    EXPECT_EQ(broad.getPendingReleaseNum(), 1u);
    a->mFilter.setGroupIndex(5); // changed after the request
    broad.applyReleases();
    EXPECT_FALSE(broad.getStillTree(3).hasLeaf());
    EXPECT_EQ(broad.getStillTree(5).getLeafNum(), 1u) << "the other group's unit stays";
    EXPECT_EQ(broad.getRegistered().mLength, 1u);
}

TEST(sCollisionSbcObjectTest, ReleaseBeforeTheRegistrationAppliedCancelsIt) {
    sCollision::SbcObject broad;
    auto unit = makeUnit(0);
    unit->registCollision(&broad);
    unit->releaseCollision();
    unit.reset(); // the unit may go at once
    EXPECT_EQ(broad.getPendingReleaseNum(), 0u);
    broad.applyReleases(); // start of frame: nothing to release
    broad.updateAll();
    EXPECT_EQ(broad.getRegistered().mLength, 0u);
    EXPECT_FALSE(broad.getStillTree(0).hasLeaf());
}

TEST(sCollisionSbcObjectTest, DoubleReleaseIsQueuedOnce) {
    sCollision::SbcObject broad;
    auto unit = makeUnit(1);
    Info* info = broad.regist(unit.get()); // a handle the unit does not hold
    broad.updateAll();
    broad.release(info);
    broad.release(info);
    EXPECT_EQ(broad.getPendingReleaseNum(), 1u);
    broad.updateAll();
    EXPECT_EQ(broad.getRegistered().mLength, 0u);
    EXPECT_FALSE(broad.getStillTree(1).hasLeaf());
}

TEST(sCollisionSbcObjectTest, ReplaceAllMovesEveryUnitToThePosition) {
    sCollision::SbcObject broad;
    auto still = makeUnit(0);
    auto moving = makeUnit(0);
    still->registCollision(&broad);
    moving->registCollision(&broad);
    broad.updateAll();
    still->setPlacement(translationMatrix(1, 2, 3), true);
    moving->setPlacement(translationMatrix(1, 0, 0), false);
    broad.updateAll();
    moving->setPlacement(translationMatrix(4, 0, 0), false);
    broad.updateAll();
    ASSERT_FALSE(moving->isCollisionStill());

    broad.replaceAll(ZrVector3(100, 0, 0));
    using M = nCollision::cScrCollisionMoveMatrix;
    EXPECT_FLOAT_EQ(still->mMoveMatrix.getMatrix(M::SLOT_CURRENT).m[3][0], 100.0f);
    EXPECT_FLOAT_EQ(still->mMoveMatrix.getMatrix(M::SLOT_CURRENT).m[3][1], 0.0f);
    EXPECT_TRUE(still->isCollisionStill());
    EXPECT_FLOAT_EQ(still->getWorldBox().minpos.x, 99.0f);
    EXPECT_FLOAT_EQ(moving->mMoveMatrix.getMatrix(M::SLOT_CURRENT).m[3][0], 100.0f);
    EXPECT_EQ(broad.getStillTree(0).getLeafNum() + broad.getMovingTree(0).getLeafNum(), 2u);
}

TEST(sCollisionSbcObjectTest, ClearPendingDropsWaitingRequests) {
    sCollision::SbcObject broad;
    auto unit = makeUnit(2);
    unit->registCollision(&broad);
    Info* info = unit->getCollisionRecord();
    broad.clearPending();
    EXPECT_EQ(broad.getPendingRegistNum(), 0u);
    broad.updateAll();
    EXPECT_EQ(broad.getRegistered().mLength, 0u);
    EXPECT_FALSE(info->isActive());
    unit->releaseCollision(); // cancelled: nothing queued
    EXPECT_EQ(broad.getPendingReleaseNum(), 0u);
    delete info; // a dropped record is its unit's to delete
}

TEST(sCollisionSbcObjectTest, TheSystemStepsItsBroadPhaseAndScrollPosition) {
    auto owner = std::make_unique<sCollision>();
    sCollision& system = *owner;
    sCollision::SbcObject* broad = system.getSbcObject();
    ASSERT_NE(broad, nullptr);
    auto unit = makeUnit(4);
    unit->registCollision(broad);
    system.beginFrame();
    system.move();
    EXPECT_EQ(broad->getStillTree(4).getLeafNum(), 1u);

    system.setScrollPosition(ZrVector3(0, 0, 0), ZrVector3(50, 0, 0));
    system.setScrollPosition(ZrVector3(5, 0, 0), ZrVector3(0, 0, 0));
    EXPECT_FLOAT_EQ(system.getScrollPosition().x, 55.0f);
    EXPECT_FLOAT_EQ(unit->getWorldBox().minpos.x, 54.0f);

    unit->releaseCollision();
    system.beginFrame(); // releases are applied at the start of the frame
    EXPECT_FALSE(broad->getStillTree(4).hasLeaf());
    EXPECT_EQ(broad->getRegistered().mLength, 0u);
}
