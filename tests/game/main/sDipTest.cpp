#include "engine/app/sUnit.h"
#include "engine/core/ZrPropertyList.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

/// A unit of a class without a record of its own.
class cDipTestUnit : public cUnit {
    ZR_DTI_DECLARE(cDipTestUnit)
};
ZR_DTI_DEFINE(cDipTestUnit, cUnit, 0)

/// Reports itself as the renderer's stable-shadow unit through a record that is not
/// registered in the class tree, so that it cannot clash with the real class.
ZrDTI gDipTestShadowRecord{"uStableShadow", &cUnit::DTI, sizeof(cDipTestUnit), 0, 0, 0, nullptr};
class cDipTestShadow : public cDipTestUnit {
public:
    ZrDTI* getDTI() const override { return &gDipTestShadowRecord; }
};

class sDipTest : public ::testing::Test {
protected:
    sUnit mUnits{32, 64};
    sDip mDip;
};

TEST_F(sDipTest, SwitchOneHidesTheStableShadowOverSwitchZero) {
    mUnits.addUnit(1, new cDipTestUnit(), 0);
    cUnit* shadow = new cDipTestShadow();
    mUnits.addUnit(1, shadow, 0);
    struct Case {
        bool mSw0, mSw1, mBefore, mAfter;
    };
    const Case cases[] = {
        {true, true, true, false}, {true, false, false, true}, {false, true, true, false},
        {false, false, true, true}, {false, false, false, false},
    };
    for (const Case& c : cases) {
        shadow->setFlag(cUnit::BE_DRAW, c.mBefore);
        mDip.setSwitch(0, c.mSw0);
        mDip.setSwitch(1, c.mSw1);
        mDip.move();
        EXPECT_EQ(shadow->hasFlag(cUnit::BE_DRAW), c.mAfter) << c.mSw0 << c.mSw1 << c.mBefore;
    }
}

TEST_F(sDipTest, SwitchFiftySevenKillsTheEnemyLinesOnce) {
    cUnit* a = new cDipTestUnit();
    cUnit* b = new cDipTestUnit();
    cUnit* other = new cDipTestUnit();
    mUnits.addUnit(15, a, 0);
    mUnits.addUnit(16, b, 0);
    mUnits.addUnit(14, other, 0);
    mDip.setSwitch(57, true);
    mDip.move();
    EXPECT_FALSE(mDip.isOn(57));
    EXPECT_EQ(a->getState(), static_cast<uint32_t>(cUnit::STATE_DYING));
    EXPECT_EQ(b->getState(), static_cast<uint32_t>(cUnit::STATE_DYING));
    EXPECT_EQ(other->getState(), static_cast<uint32_t>(cUnit::STATE_CREATED));
    // Once: a unit placed later on those lines lives on.
    cUnit* late = new cDipTestUnit();
    mUnits.addUnit(15, late, 0);
    mDip.move();
    EXPECT_EQ(late->getState(), static_cast<uint32_t>(cUnit::STATE_CREATED));
}

TEST_F(sDipTest, SwitchOneFortyFourReleasesTheHubsFade) {
    sMediator hub;
    ASSERT_TRUE(hub.fadeOut(10.0f));
    mDip.setSwitch(144, true);
    mDip.move();
    EXPECT_EQ(hub.mpFade, nullptr);
    EXPECT_FALSE(mDip.isOn(144));
}

TEST_F(sDipTest, AResetRequestRestoresTheDefaultsOnTheNextFrame) {
    for (uint32_t n = 0; n < cDipData::SWITCH_NUM; n += 7) mDip.setSwitch(n, true);
    mDip.mData.mRoomName = ZrString("aRoom100");
    mDip.mData.mDifficulty = 4;
    mDip.mData.mPl_StickKindSwap = false;
    mDip.setParam(4, 7);
    mDip.mData.mPosHold_Count = 12;
    mDip.requestReset();
    mDip.move();
    EXPECT_TRUE(mDip.mStarted);
    EXPECT_FALSE(mDip.mDataResetRequest);
    for (uint32_t n = 0; n < cDipData::SWITCH_NUM; ++n) EXPECT_FALSE(mDip.isOn(n)) << n;
    EXPECT_STREQ(mDip.mData.mRoomName.getText(), "aTitle");
    EXPECT_EQ(mDip.mData.mDifficulty, -1);
    EXPECT_TRUE(mDip.mData.mPl_StickKindSwap);
    const int32_t params[] = {-1, -1, -1, -1, 190, 0, 0, 0, 0};
    for (uint32_t n = 0; n < cDipData::PARAM_NUM; ++n) EXPECT_EQ(mDip.getParam(n), params[n]) << n;
    // The position hold belongs to the main system and is left alone.
    EXPECT_EQ(mDip.mData.mPosHold_Count, 12);
}

TEST_F(sDipTest, TheBoardRefusesNumbersPastItsEnd) {
    EXPECT_FALSE(mDip.setSwitch(200, true));
    EXPECT_FALSE(mDip.isOn(200));
    EXPECT_TRUE(mDip.setSwitch(199, true));
    EXPECT_TRUE(mDip.isOn(199));
    EXPECT_FALSE(mDip.setParam(9, 5));
    EXPECT_EQ(mDip.getParam(9), -1);
    EXPECT_EQ(mDip.getRefusedNum(), 2u);
}

TEST_F(sDipTest, CostumesByCharacterId) {
    cDipData& d = mDip.mData;
    d.mForceCostume = 11;
    d.mForceCostume_r = 12;
    d.mForceCostume_k = 13;
    d.mForceCostume_y = 14;
    d.mForceCostume_m = 15;
    const int32_t expected[] = {12, 11, 13, 14, 15, 11, 11, 11};
    for (int32_t id = 0; id < 8; ++id) EXPECT_EQ(d.getForceCostume(id), expected[id]) << id;
}

TEST_F(sDipTest, ThePropertyListNamesTheSwitchesAndValues) {
    ZrPropertyList list;
    mDip.mData.createProperty(&list);
    ZrProperty* sw = list.find("mDipSw");
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->getCount(), cDipData::SWITCH_NUM);
    sw->mIndex = 57;
    sw->setU8(1);
    EXPECT_TRUE(mDip.isOn(57));
    ZrProperty* room = list.find("mRoomName");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->mType, ZrProperty::TYPE_STRING);
    // mForceCong and mForceHelp are listed twice, as the debug pages show them.
    uint32_t entries = 0, cong = 0;
    for (ZrProperty* e = list.getTail(); e; e = e->mpNewer) {
        ++entries;
        if (std::strcmp(e->mName, "mForceCong") == 0) ++cong;
    }
    EXPECT_EQ(cong, 2u);
    EXPECT_GE(entries, 51u);
}

} // namespace
