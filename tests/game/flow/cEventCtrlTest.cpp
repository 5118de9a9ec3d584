#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "game/data/rEventHit.h"
#include "game/enemy/cEnemyCreateData.h"
#include "game/main/flow/aGame.h"
#include "game/main/flow/aRoom.h"
#include "game/main/flow/cEventCtrl.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

/// The game area at level 1 and room 998 at level 3, as in play.
class cEventCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        cEventCtrl::getTemplate() = cEventInfo{};
        mRoom = static_cast<aRoom*>(ZrDTI::findByName("aRoom998")->newInstance());
        mAreas.mpArea[1] = &mGame;
        mAreas.mpArea[3] = mRoom;
        mAreas.mAreaPt = 4;
    }
    void TearDown() override {
        delete mRoom;
        mAreas.mpArea[1] = mAreas.mpArea[3] = nullptr;
        mAreas.mAreaPt = 0;
        cEventCtrl::getTemplate() = cEventInfo{};
    }
    static void name(cEventCtrl::Slot* s, const char* className) {
        std::memset(s->mInfo.mClassName, 0, sizeof(s->mInfo.mClassName));
        std::strcpy(s->mInfo.mClassName, className);
    }
    sUnit mUnits{32, 64};
    sDip mDip;
    sMediator mHub;
    sArea mAreas;
    aGame mGame;
    aRoom* mRoom = nullptr;
};

} // namespace

TEST_F(cEventCtrlTest, SixteenSlotsAndIdsThatWrapAfterOneHundredThousand) {
    cEventCtrl ctrl;
    for (int32_t i = 0; i < 16; ++i) {
        cEventCtrl::Slot* s = ctrl.add();
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->mId, i);
    }
    EXPECT_EQ(ctrl.add(), nullptr);

    // Freed slots are taken again from the lowest; ids run on to 100,000 and then wrap.
    ctrl.removeSlot(&ctrl.mSlot[3]);
    ctrl.mNextId = cEventCtrl::ID_LAST;
    EXPECT_EQ(ctrl.add(), &ctrl.mSlot[3]);
    EXPECT_EQ(ctrl.mSlot[3].mId, cEventCtrl::ID_LAST);
    ctrl.removeSlot(&ctrl.mSlot[3]);
    EXPECT_EQ(ctrl.add()->mId, 0);
}

TEST_F(cEventCtrlTest, OnlyClassesThatAreEventsAndCanBeMadeRun) {
    cEventCtrl ctrl;
    for (const char* className : {"cEvent", "cEventCtrl", "noSuchClass"}) {
        cEventCtrl::Slot* s = ctrl.add();
        name(s, className);
        ctrl.update();
        EXPECT_EQ(s->mpEvent, nullptr) << className;
        EXPECT_NE(s->mId, -1) << className << " stays used";
        ctrl.removeSlot(s);
    }
}

TEST_F(cEventCtrlTest, ARoomChangeQueuedByAHitAreaWritesTheRequestOnceInTheNextFrame) {
    mRoom->mpEventCtrl = new cEventCtrl; // the room deletes it
    cEventCtrl::getTemplate().mParam = 12;
    cEventHitData record;
    record.Exec = 1;
    record.ExecPlPos = ZrVector3(1.0f, 2.0f, 3.0f);
    cEventCtrl::Slot* s = cEventCtrl::addRoomChange(record);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->mInfo.mClassName, "cEventChgRoom");
    EXPECT_EQ(s->mInfo.mPos.w, 0.0f);
    EXPECT_EQ(mGame.mRoomChgFlg, 0u);

    mRoom->mpEventCtrl->update();
    EXPECT_EQ(mGame.mRoomChgFlg, 1u);
    EXPECT_EQ(mGame.mRoomChgNo, 12u);
    EXPECT_TRUE(mGame.mPlPosSetFlg);
    EXPECT_EQ(mGame.mPlPos.y, 2.0f);
    EXPECT_EQ(s->mId, -1) << "one frame, then the slot is free";
    EXPECT_EQ(s->mpEvent, nullptr);

    // Without a controller nothing is queued.
    delete mRoom->mpEventCtrl;
    mRoom->mpEventCtrl = nullptr;
    EXPECT_EQ(cEventCtrl::addRoomChange(record), nullptr);
}

TEST_F(cEventCtrlTest, CopiesOfTheInformationKeepTheReservedWordsAndClearTheLast) {
    cEventInfo a;
    a.mKind = 7;
    a.mParam = 3;
    a.mReserved0[1] = 99;
    a.mPos = ZrVector4(1.0f, 2.0f, 3.0f, 4.0f);
    a.mLast = 5;
    cEventInfo b;
    b.mReserved0[1] = 11;
    b = a;
    EXPECT_EQ(b.mKind, 7u);
    EXPECT_EQ(b.mParam, 3);
    EXPECT_EQ(b.mReserved0[1], 11u);
    EXPECT_EQ(b.mPos.w, 0.0f);
    EXPECT_EQ(b.mLast, 0u);
}

TEST(cEmAppearMoveTest, TheOffsetRisesToZeroAndTheTimersRunDown) {
    cUnit unit;
    unit.mDeltaTime = 1.0f;
    cEmAppearMove move;
    move.set(-1.0f, 2.0f, 0.5f, 0.0f);
    EXPECT_FALSE(move.step(&unit)) << "an overshooting step ends the rise";
    EXPECT_EQ(move.mOffset, 0.0f);
    move.set(-3.0f, 2.0f, 0.5f, 0.0f);
    EXPECT_TRUE(move.step(&unit));
    EXPECT_EQ(move.mOffset, -1.0f);
    move.updateTimers(&unit);
    EXPECT_EQ(move.mTimer1, -0.5f);
    EXPECT_EQ(move.mTimer2, 0.0f);
    move.updateTimers(&unit);
    EXPECT_EQ(move.mTimer1, -0.5f);

    cEnemyCreateData data;
    EXPECT_EQ(data.mPlacement.m[0][0], 1.0f);
    EXPECT_EQ(data.mParam[3], 0u);
}
