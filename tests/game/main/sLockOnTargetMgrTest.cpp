#include "engine/app/sUnit.h"
#include "engine/core/ZrPropertyList.h"
#include "game/enemy/cLockOnTarget.h"
#include "game/main/sDip.h"
#include "game/main/sLockOnTargetMgr.h"
#include "game/main/sMediator.h"
#include "game/player/uPlayer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// A player that remembers which owners it was told to forget.
class cLockOnTestPlayer : public uPlayer {
public:
    void forgetTarget(cUnit* unit) override { mForgot.push_back(unit); }
    std::vector<cUnit*> mForgot;
};

class cLockOnTestUnit : public cUnit {
    ZR_DTI_DECLARE(cLockOnTestUnit)
};
ZR_DTI_DEFINE(cLockOnTestUnit, cUnit, 0)

// A hub with a player at the origin, the manager, and records owned by active units.
class sLockOnTargetMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        mPlayer = new cLockOnTestPlayer();
        ASSERT_TRUE(mUnits.addUnit(3, mPlayer, 0));
        mHub.setPlayer(mPlayer);
        mOwner = new cLockOnTestUnit();
        ASSERT_TRUE(mUnits.addUnit(15, mOwner, 0));
        mUnits.move(); // the units become active
        ASSERT_TRUE(mOwner->isMoving());
    }
    cLockOnTarget* record(float x, float z, float plLength, int32_t type = 0) {
        cLockOnTarget& r = mRecords[mUsed++];
        r.mpOwner = mOwner;
        r.mPos = {x, 0.0f, z};
        r.mPlLength = plLength;
        r.mType = type;
        return &r;
    }
    std::vector<cLockOnTarget*> order(cLockOnTarget* head) {
        std::vector<cLockOnTarget*> out;
        for (cLockOnTarget* r = head; r && out.size() < 32; r = r->mpNext) out.push_back(r);
        return out;
    }

    sUnit mUnits{32, 64};
    sDip mDip;
    sMediator mHub;
    sLockOnTargetMgr mMgr;
    cLockOnTestPlayer* mPlayer = nullptr;
    cUnit* mOwner = nullptr;
    cLockOnTarget mRecords[16];
    int mUsed = 0;
};

TEST_F(sLockOnTargetMgrTest, ALockablePriorityRecordHidesTheTargetList) {
    cLockOnTarget* a = record(100, 0, 100);
    cLockOnTarget* p = record(0, 100, 200);
    mMgr.addTarget(a, false, false);
    mMgr.addPriorityTarget(p, false);
    EXPECT_EQ(mMgr.getActiveList(), p);
    EXPECT_EQ(mMgr.getCurrentTarget(), p);
    EXPECT_EQ(mMgr.getBestTarget(), p);
    EXPECT_FALSE(mMgr.isPriorityListIdle());

    p->mIsNoTarget = true; // no longer lockable: the target list is back at once
    EXPECT_TRUE(mMgr.isPriorityListIdle());
    EXPECT_EQ(mMgr.getActiveList(), a);
    EXPECT_EQ(mMgr.getBestTarget(), a);

    mDip.mData.mDipSw[142] = true; // no list in use
    EXPECT_EQ(mMgr.getActiveList(), nullptr);
    EXPECT_EQ(mMgr.getTargetList(), nullptr);
    EXPECT_EQ(mMgr.getCurrentTarget(), nullptr);
    EXPECT_TRUE(mMgr.isPriorityListIdle());
}

TEST_F(sLockOnTargetMgrTest, RegistrationKeepsTheListsAndNeverLinksARecordTwice) {
    cLockOnTarget* a = record(0, 0, 10);
    cLockOnTarget* b = record(0, 0, 20);
    cLockOnTarget* c = record(0, 0, 30);
    mMgr.addTarget(a, false, false);
    mMgr.addTarget(b, false, false);
    mMgr.addTarget(c, true, false);
    EXPECT_EQ(order(mMgr.mpTargetList), (std::vector<cLockOnTarget*>{c, a, b}));
    mMgr.addTarget(a, true, false); // already there: no ring
    EXPECT_EQ(order(mMgr.mpTargetList), (std::vector<cLockOnTarget*>{c, a, b}));

    // Removing a record not in the list still clears its next link.
    cLockOnTarget* stray = record(0, 0, 5);
    stray->mpNext = a;
    mMgr.removeTarget(stray, false);
    EXPECT_EQ(stray->mpNext, nullptr);
    EXPECT_EQ(order(mMgr.mpTargetList).size(), 3u);

    mMgr.removeTarget(a, true); // notify: sorted again, the player forgets the owner
    EXPECT_EQ(order(mMgr.mpTargetList), (std::vector<cLockOnTarget*>{b, c}));
    EXPECT_EQ(mPlayer->mForgot, std::vector<cUnit*>{mOwner});
}

TEST_F(sLockOnTargetMgrTest, SortingPutsCameraRecordsThenNearerOnesFirst) {
    cLockOnTarget* far = record(0, 0, 900);
    cLockOnTarget* nearOut = record(0, 0, 100);
    cLockOnTarget* seen = record(0, 0, 500);
    seen->mIsCameraIn = true;
    cLockOnTarget* marked = record(0, 0, 300);
    marked->mIsTarget = true;
    for (cLockOnTarget* r : {far, nearOut, seen, marked}) mMgr.addTarget(r, false, false);
    mMgr.sortTargets(1); // sorted, then the first marked record to the head
    EXPECT_EQ(order(mMgr.mpTargetList), (std::vector<cLockOnTarget*>{marked, seen, nearOut, far}));

    // The automatic choice with LockOnType 2 and the state 0: the nearest record.
    mMgr.setLockOnType(2);
    mMgr.sortTargets(0);
    EXPECT_EQ(mMgr.mpTargetList, nearOut);
}

TEST_F(sLockOnTargetMgrTest, TheAutomaticChoiceFollowsTheLockOnOption) {
    cLockOnTarget* inside = record(0, 0, 600);
    inside->mIsIn = true;
    cLockOnTarget* close = record(0, 0, 300); // within mInterNearLen 375
    cLockOnTarget* inter = record(0, 0, 1000);
    inter->mIsInterTarget = true;
    for (cLockOnTarget* r : {inside, close, inter}) mMgr.addTarget(r, false, false);

    mMgr.setLockOnType(0);
    EXPECT_EQ(cLockOnTarget::chooseAutomatic(), close);
    mPlayer->mLockOnState = 1; // the player's lock-on asks for records in view
    EXPECT_EQ(cLockOnTarget::chooseAutomatic(), inside);
    mMgr.setLockOnType(1); // an inter target is taken at once
    EXPECT_EQ(cLockOnTarget::chooseAutomatic(), inter);
    mMgr.setLockOnType(3); // refused: the old value stays
    EXPECT_EQ(mMgr.getLockOnType(), 1);
    mMgr.setLockOnType(-1);
    EXPECT_EQ(mMgr.getLockOnType(), 1);

    ZrPropertyList list;
    mMgr.createProperty(&list);
    ASSERT_NE(list.find("LockOnType"), nullptr);
    ASSERT_NE(list.find("mSnatchLen"), nullptr);
}

TEST_F(sLockOnTargetMgrTest, RangesDependOnTheRecordType) {
    const struct {
        int32_t type;
        float length;
        int32_t charId;
        bool boss;
        bool inRange;
    } cases[] = {
        {0, 3000, 0, false, true},   {0, 3001, 0, false, false}, {0, 29000, 0, true, true},
        {1, 30000, 0, false, true},  {3, 801, 0, false, false},  {6, 800, 0, false, true},
        {4, 900, 0, false, false},   {4, 900, 1, false, true},   {4, 1001, 2, false, false},
        {5, 99999, 0, false, true},  {5, 100000, 0, false, false}, {7, 401, 0, false, false},
        {9, 3000, 0, false, true},
    };
    for (const auto& c : cases) {
        cLockOnTarget r;
        r.mType = c.type;
        r.mPlLength = c.length;
        mPlayer->mPlayerCharId = c.charId;
        if (c.boss) mHub.setBoss(mOwner);
        else mHub.clearBoss();
        EXPECT_EQ(r.isInRange(), c.inRange) << "type " << c.type << " at " << c.length;
    }
    mHub.clearBoss();
    mDip.mData.mDipSw[141] = true; // every record in range, but never from 100000 on
    cLockOnTarget r;
    r.mType = 7;
    r.mPlLength = 5000;
    EXPECT_TRUE(r.isInRange());
    r.mPlLength = 100000;
    EXPECT_FALSE(r.isInRange());
}

TEST_F(sLockOnTargetMgrTest, DirectionSearchesPickByDistanceOrByAlignment) {
    cLockOnTarget* ahead = record(0, 1000, 1000);
    cLockOnTarget* aheadFar = record(0, 2000, 2000);
    cLockOnTarget* right = record(800, 0, 500);
    for (cLockOnTarget* r : {aheadFar, ahead, right}) mMgr.addTarget(r, false, false);

    EXPECT_EQ(mMgr.findTargetInDirection({0, 0, 1}, 0.9f), ahead);
    EXPECT_EQ(mMgr.findTargetInDirection({0, 0, 1}, -1.0f), right);
    // Straight up: every record's flat dot product is 0.
    EXPECT_EQ(mMgr.findTarget({0, 1, 0}, 0.1f), nullptr);
    EXPECT_EQ(mMgr.findTarget({0, 1, 0}, 0.0f), right);
    // Two equally aligned records of the type: the first in list order.
    EXPECT_EQ(mMgr.findTypeTargetInDirection({0, 0, 1}, 0.5f, 0), aheadFar);
    EXPECT_EQ(mMgr.findTypeTargetInDirection({0, 0, 1}, 0.5f, 3), nullptr);

    EXPECT_EQ(mMgr.findNearestTarget({900, 0, 0}), right);
    EXPECT_EQ(mMgr.findNearestToPlayer(), right);
    mHub.setPlayer(nullptr);
    EXPECT_EQ(mMgr.findNearestToPlayer(), nullptr);
    EXPECT_EQ(mMgr.findTarget({0, 0, 1}, 0.0f), nullptr); // no owner to measure from
}

TEST_F(sLockOnTargetMgrTest, CurrentAndBestTargetsSkipWhatCannotBeLocked) {
    cLockOnTarget* gone = record(0, 0, 100);
    gone->mIsNoTarget = true;
    cLockOnTarget* b = record(0, 0, 800);
    cLockOnTarget* c = record(0, 0, 400);
    for (cLockOnTarget* r : {gone, b, c}) mMgr.addTarget(r, false, false);
    EXPECT_EQ(mMgr.getCurrentTarget(), b); // the head is not lockable: the next one
    EXPECT_EQ(mMgr.getBestTarget(), c);
    b->mIsNoTarget = c->mIsNoTarget = true;
    EXPECT_EQ(mMgr.getCurrentTarget(), nullptr);
    EXPECT_EQ(mMgr.getBestTarget(), nullptr);
}

TEST_F(sLockOnTargetMgrTest, PromotingATypeOneRecordKeepsItInItsOwnList) {
    cLockOnTarget* a = record(0, 0, 100);
    cLockOnTarget* p0 = record(0, 0, 100);
    cLockOnTarget* p1 = record(0, 0, 100, 1);
    mMgr.addTarget(a, false, false);
    mMgr.addPriorityTarget(p0, false);
    mMgr.addPriorityTarget(p1, false);
    mMgr.promoteTypeOneTarget();
    EXPECT_EQ(order(mMgr.mpPriorityList), (std::vector<cLockOnTarget*>{p1, p0}));
    EXPECT_EQ(order(mMgr.mpTargetList), std::vector<cLockOnTarget*>{a});
}

TEST_F(sLockOnTargetMgrTest, RecordsOfEndedOwnersLoseTheirOwner) {
    cLockOnTarget* r = record(0, 0, 100);
    mMgr.addTarget(r, false, false);
    mMgr.dropDeadOwners();
    EXPECT_EQ(r->mpOwner, mOwner);
    mOwner->die();
    mMgr.dropDeadOwners();
    EXPECT_EQ(r->mpOwner, nullptr);
    EXPECT_FALSE(r->isLockable());
}

} // namespace
