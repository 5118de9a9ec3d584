#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "game/main/flow/aMission00.h"
#include "game/main/flow/aRoom.h"
#include "game/main/flow/cRoomScript.h"
#include "game/main/flow/uScriptPlayer.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// A mission at level 2 and room 998 at level 3, as in play.
class cRoomScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        mMission = new aMission00();
        mRoom = static_cast<aRoom*>(ZrDTI::findByName("aRoom998")->newInstance());
        mAreas.mpArea[2] = mMission;
        mAreas.mpArea[3] = mRoom;
        mAreas.mAreaPt = 4;
    }
    void TearDown() override {
        delete mRoom;
        delete mMission;
        mAreas.mpArea[2] = mAreas.mpArea[3] = nullptr;
        mAreas.mAreaPt = 0;
    }
    sUnit mUnits{32, 64};
    sDip mDip;
    sMediator mHub;
    sArea mAreas;
    aMission00* mMission = nullptr;
    aRoom* mRoom = nullptr;
};

TEST_F(cRoomScriptTest, EveryActionAndConditionIsSteppedOverByItsLength) {
    // The table lengths: 127 actions of 1 to 25 bytes, 49 conditions of 1 to 5.
    for (uint32_t c = 0; c < 0x7F; ++c) {
        EXPECT_GE(cRoomScript::getActionLength(static_cast<uint8_t>(c)), 1) << c;
        EXPECT_LE(cRoomScript::getActionLength(static_cast<uint8_t>(c)), 25) << c;
    }
    EXPECT_EQ(cRoomScript::getActionLength(0x72), 25);
    EXPECT_EQ(cRoomScript::getActionLength(0x7F), 0);
    EXPECT_EQ(cRoomScript::getConditionLength(0x29), 5);
    EXPECT_EQ(cRoomScript::getConditionLength(0x31), 0);

    // A false IF skips an action of each length before the flag action after it.
    std::vector<uint8_t> script = {0xF0, 0x18};
    for (uint32_t c = 0; c < 0x7F; ++c) {
        script.push_back(static_cast<uint8_t>(c));
        for (uint8_t i = 1; i < cRoomScript::getActionLength(static_cast<uint8_t>(c)); ++i) script.push_back(0);
    }
    script.insert(script.end(), {0xF8, 0x01, 1, 5, 0xFF});
    cRoomScript s;
    EXPECT_FALSE(s.runData(script.data()));
    EXPECT_EQ(mRoom->mEventFlag, 1u << 5);
}

TEST_F(cRoomScriptTest, ConditionsReadTheHubAndTheAreas) {
    mHub.mMissionNo = 14;
    mHub.mRoomNo = 998;
    mMission->mPlayerID = 1;
    mMission->setEventFlag(40);
    mRoom->setEventFlag(2);
    const struct {
        std::vector<uint8_t> cond;
        bool result;
    } cases[] = {
        {{0x01, 0xE6, 0x03}, true},  // room 998
        {{0x01, 0xE7, 0x03}, false},
        {{0x03, 2}, true},
        {{0x03, 3}, false},
        {{0x04, 40}, true},
        {{0x05, 14}, true},
        {{0x0D, 1}, true},
        {{0x0F}, true},              // no boss
        {{0x18}, false},
        {{0x25, 0}, false},          // a chance of 0 never holds
        {{0x25, 100}, true},         // 100 always does
        {{0x2A}, false},             // no player
        {{0x30}, true},              // missions 12 to 18
        {{0x0A, 3}, false},          // no game area
        {{0x00, 0}, false},          // no hit areas yet
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> script = {0xF0};
        script.insert(script.end(), c.cond.begin(), c.cond.end());
        script.insert(script.end(), {0x01, 1, 9, 0xF8, 0xFF});
        mRoom->clearEventFlag(9);
        cRoomScript s;
        EXPECT_FALSE(s.runData(script.data()));
        EXPECT_EQ(mRoom->isEventFlag(9), c.result) << int(c.cond[0]);
    }
}

TEST_F(cRoomScriptTest, FlagAndWaitActions) {
    const uint8_t script[] = {0x02, 1, 33, 0x01, 1, 4, 0x06, 1, 0x0C, 3, 0, 0x0D, 0x01, 0, 4, 0xFF};
    cRoomScript s;
    EXPECT_TRUE(s.runData(script)); // pauses after the wait of 3 frames is set
    EXPECT_TRUE(mMission->isEventFlag(33));
    EXPECT_TRUE(mRoom->isEventFlag(4));
    EXPECT_TRUE(mHub.mSealingFlag);
    EXPECT_FLOAT_EQ(s.mScriptWait, 3.0f);
    EXPECT_TRUE(s.run());  // 2 left
    EXPECT_TRUE(s.run());  // 1 left
    EXPECT_FALSE(s.run()); // 0: the run goes on to the end
    EXPECT_FALSE(mRoom->isEventFlag(4));
    EXPECT_FLOAT_EQ(s.mScriptWait, 0.0f);
}

TEST_F(cRoomScriptTest, CodesOutsideTheFormatEndTheRunWithOneLine) {
    const std::vector<std::vector<uint8_t>> bad = {{0x7F, 0xFF}, {0xE0, 0xFF}, {0xF0, 0x31, 0xF8, 0xFF}, {0xF1, 0x40, 0xFF}};
    for (const auto& script : bad) {
        ZrLogCapture log;
        cRoomScript s;
        EXPECT_FALSE(s.runData(script.data()));
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 1u);
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "cRoomScript"));
    }
}

TEST_F(cRoomScriptTest, TheEndByteAloneRunsNothing) {
    const uint8_t script[] = {0xFF};
    cRoomScript s;
    EXPECT_FALSE(s.runData(script));
    EXPECT_EQ(s.getData(), script);
    EXPECT_EQ(mRoom->mEventFlag, 0u);
}

TEST_F(cRoomScriptTest, AScriptPlayerWaitingFirstNeverGetsPastIt) {
    const uint8_t script[] = {0x0C, 5, 0, 0x01, 1, 3, 0xFF};
    uScriptPlayer player(script);
    for (int i = 0; i < 10; ++i) player.sync();
    EXPECT_FALSE(mRoom->isEventFlag(3));
    EXPECT_FLOAT_EQ(player.mScript.mScriptWait, 5.0f);

    const uint8_t flagOnly[] = {0x01, 1, 3, 0xFF};
    uScriptPlayer runner(flagOnly);
    runner.sync();
    EXPECT_TRUE(mRoom->isEventFlag(3));
    uScriptPlayer idle;
    idle.sync(); // no script: nothing
}

} // namespace
