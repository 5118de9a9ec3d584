#include "engine/app/sArea.h"
#include "engine/app/sMain.h"
#include "engine/app/sUnit.h"
#include "engine/app/uScheduler.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrRegistry.h"
#include "engine/io/sResource.h"
#include "game/main/flow/aBenchmark.h"
#include "game/main/flow/aGame.h"
#include "game/main/flow/aTitle.h"
#include "game/main/flow/cRoomScript.h"
#include "game/main/save/sSave.h"
#include "game/main/sDip.h"
#include "game/main/sKaldoMain.h"
#include "game/main/sMediator.h"
#include "game/main/services/nKaldoServiceState.h"
#include "game/main/services/sKaldoPad.h"
#include "game/main/services/sKaldoSound.h"
#include "game/screen/uGUI_Title.h"
#include "platform/input/ZrPlatformPad.h"
#include "platform/input/ZrPlatformPadScript.h"
#include "platform/online/ZrPlatformOnline.h"
#include "tests/game/flow/cRoomFixture.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// --- the mission and its rooms in a chain made by hand ------------------------------------------

class aBenchmarkTest : public ::testing::Test {
protected:
    void SetUp() override {
        mGame = new cRoomTestGame();
        mMission = new aBenchmark();
        mAreas.mpArea[1] = mGame;
        mAreas.mpArea[2] = mMission;
        mMission->mAreaPt = 2;
        mAreas.mAreaPt = 3;
    }
    void TearDown() override {
        setRoom(nullptr);
        delete mMission;
        delete mGame;
        mAreas.mpArea[1] = mAreas.mpArea[2] = nullptr;
        mAreas.mAreaPt = 0;
        mHub.mpDemoScheduler = nullptr;
    }
    void setRoom(aRoom* room) {
        delete mAreas.mpArea[3];
        mAreas.mpArea[3] = room;
        if (room) room->mAreaPt = 3;
        mAreas.mAreaPt = room ? 4 : 3;
    }

    sUnit mUnits{32, 64};
    sDip mDip;
    sMediator mHub;
    sSave mSave;
    sKaldoPad mPads;
    sKaldoSound mSound;
    sArea mAreas;
    cRoomTestGame* mGame = nullptr;
    aBenchmark* mMission = nullptr;
};

TEST_F(aBenchmarkTest, TheRoomsAndTheirTables) {
    struct Case {
        const char* name;
        int32_t no;
        const char* areaName;
        uint8_t demo;        ///< the scene the load script queues
        const char* lastName; ///< the last entry of the name table
        int32_t nameNum;
    };
    const Case cases[] = {
        {"aBmRoom012", 12, "Room012", 0, "scr\\st012\\data\\ev012_00", 3},
        {"aBmRoom306", 306, "Room306", 1, "st306_efc02", 25},
        {"aBmRoom009", 9, "Room009", 2, "st009-md13", 20},
        {"aBmRoom700", 700, "Room700", 3, "scr\\st700\\data\\ev700_00", 2},
    };
    for (const Case& c : cases) {
        ZrDTI* dti = ZrDTI::findByName(c.name);
        ASSERT_NE(dti, nullptr) << c.name;
        std::unique_ptr<ZrObject> object(dti->newInstance());
        ASSERT_TRUE(object->isKindOf(&aRoom::DTI));
        auto* room = static_cast<aRoom*>(object.get());
        EXPECT_EQ(room->mNo, c.no);
        EXPECT_EQ(room->mStageNo, c.no);
        EXPECT_STREQ(room->getName(), c.areaName);
        EXPECT_EQ(room->getParentDTI(), &aBenchmark::DTI);
        char base[16];
        std::snprintf(base, sizeof(base), "aRoom%03d", c.no);
        EXPECT_EQ(dti->getParent(), ZrDTI::findByName(base)) << c.name;
        const uint8_t* load = room->getLoadScript();
        const uint8_t expected[] = {0x51, 0x4F, 0x11, c.demo, 0x01, 0xFF};
        EXPECT_EQ(std::vector<uint8_t>(load, load + 6), std::vector<uint8_t>(std::begin(expected), std::end(expected)));
        EXPECT_STREQ(room->getScriptString(c.nameNum - 1), c.lastName);
        EXPECT_EQ(room->getScriptString(c.nameNum), nullptr);
        EXPECT_EQ(room->getScriptPlayerScript(), nullptr);
        EXPECT_NE(mMission->getDemoArchiveName(c.demo), nullptr);
    }
    EXPECT_STREQ(mMission->getDemoSceneName(2), "demo\\scene\\benchmark\\scene2_r009\\scene02");
    EXPECT_EQ(mMission->getDemoArchiveName(4), nullptr);
    EXPECT_EQ(mMission->getMissionNo(), 80);
    EXPECT_EQ(mMission->mPlayerID, 0);
    EXPECT_EQ(mMission->getRoomScript()[0], 0xFF);
}

TEST_F(aBenchmarkTest, TheStartEquipsTheSaveAndTheEndGivesThePlayersOwnBack) {
    mSave.mPlHpMax = 6000.0f;
    mSave.mIsVibration = true;
    auto* solen = reinterpret_cast<CharBlockSolen*>(mSave.getCharData(sSave::CHAR_SOLEN));
    auto* ravik = reinterpret_cast<CharBlockRavik*>(mSave.getCharData(sSave::CHAR_RAVIK));
    solen->mExceedLv = 0;
    mHub.setOrbCount(1234);
    mMission->startMission();
    EXPECT_EQ(mHub.mMissionNo, 80);
    EXPECT_EQ(mHub.mGameDifficulty, 2);
    EXPECT_EQ(mMission->mpNextAreaDTI, &aBmRoom012::DTI);
    EXPECT_EQ(mMission->mNextAreaValue, 0);
    EXPECT_EQ(mSave.mPlHpMax, 20000.0f);
    EXPECT_EQ(mSave.mPlDaemarMax, 10000.0f);
    EXPECT_EQ(mSave.mMeritgemCnt, 999999);
    EXPECT_EQ(solen->mExceedLv, 2);
    EXPECT_TRUE(solen->mHaveJustFollowThrough);
    EXPECT_TRUE(ravik->mStyle.mIsStyleVs && ravik->mStyle.mIsWeaponSl);
    EXPECT_EQ(ravik->mStyle.mStyleEwLv, 3);
    EXPECT_EQ(ravik->mHead.mSkillBit[7], 0xFFFFFFFFu);
    EXPECT_EQ(mHub.mOrbCount, sMediator::ORB_COUNT_MAX);
    ASSERT_NE(mHub.getBenchmarkRecord(), nullptr);
    EXPECT_EQ(mHub.getBenchmarkRecord()->mCurrentData, -1);
    EXPECT_FALSE(mPads.mPadInfo[0].isVibEnable());
    // A restart keeps the player's own data, not the equipped copy.
    mMission->startMission();
    EXPECT_TRUE(mMission->hasKeptSave());

    mMission->leave();
    EXPECT_TRUE(mPads.mPadInfo[0].isVibEnable()); // back to the save option
    mSound.mSceneVolume[1] = 0.25f;
    delete mMission;
    mMission = nullptr;
    mAreas.mpArea[2] = nullptr;
    EXPECT_EQ(mSave.mPlHpMax, 6000.0f);
    EXPECT_EQ(solen->mExceedLv, 0);
    EXPECT_EQ(mHub.mOrbCount, 1234);
    EXPECT_EQ(mSound.mSceneVolume[1], 1.0f);

    // With vibration off in the options it stays off.
    mSave.mIsVibration = false;
    aBenchmark other;
    other.startMission();
    other.leave();
    EXPECT_FALSE(mPads.mPadInfo[0].isVibEnable());
}

TEST_F(aBenchmarkTest, TheMissionScriptSetsTheEventFlagsAndFadesTheSoundAtTheEnd) {
    mMission->startMission();
    aBmRoom012* room = new aBmRoom012();
    setRoom(room);
    mSave.mFlagEvent = 0;
    mSound.mSceneVolume[0] = 0.5f;
    mMission->setEventFlag(0);
    mMission->updateMissionScript(); // first frame of the mission and of the room
    EXPECT_EQ(mSave.mFlagEvent & 7u, 7u);
    EXPECT_EQ(mSound.mSceneVolume[0], 1.0f);
    EXPECT_FALSE(mMission->isEventFlag(0));

    // A scene at frame 7020 sets flag 0; from then on every frame lowers the volumes.
    room->setEventFlag(31);
    room->mDemoNo = 0;
    uScheduler scene;
    scene.setFrameF(7020.0f);
    mHub.mpDemoScheduler = &scene;
    mMission->updateMissionScript();
    EXPECT_TRUE(mMission->isEventFlag(0));
    mMission->updateMissionScript();
    EXPECT_LT(mSound.mSceneVolume[1], 1.0f);
    EXPECT_EQ(mSound.mSceneVolume[0], mSound.mSceneVolume[1]);
    mHub.mpDemoScheduler = nullptr;
}

TEST_F(aBenchmarkTest, EachRoomMeasuresItsSceneAndLeavesForTheNextWhenTheSceneEnds) {
    struct Case {
        const char* room;
        uint32_t flags;     ///< room flags set before the run (31 and 30: both passes done)
        float frame;        ///< the scene's frame
        bool loop;          ///< `mBenchmarkLoop`
        int32_t measured;   ///< the scene the record measures, -1 none
        uint32_t next;      ///< the room asked for once the scene ended
    };
    const Case cases[] = {
        {"aBmRoom012", 0xC0000000u, 1800.0f, false, 0, 306},
        {"aBmRoom306", 0xC0000001u, 1800.0f, false, 1, 9},
        {"aBmRoom700", 0xC0000000u, 1800.0f, false, 3, 0xFFFF},
        {"aBmRoom700", 0xC0000000u, 1800.0f, true, 3, 12},
    };
    mMission->startMission();
    for (const Case& c : cases) {
        auto* room = static_cast<aRoom*>(ZrDTI::findByName(c.room)->newInstance());
        setRoom(room);
        mHub.mBenchmarkLoop = c.loop;
        mHub.startBenchmarkRun(-1);
        mGame->mRoomChgFlg = 0;
        mGame->mRoomChgNo = 0;
        room->mEventFlag = c.flags;
        room->mDemoNo = 0; // the scene plays
        uScheduler scene;
        scene.setFrameF(c.frame - 1.0f);
        mHub.mpDemoScheduler = &scene;
        cRoomScript script;
        script.setData(room->getEventScript());
        (void)script.run();
        EXPECT_EQ(mHub.getBenchmarkRecord()->mCurrentData, -1) << c.room; // not yet
        scene.setFrameF(c.frame);
        script.setData(room->getEventScript());
        EXPECT_TRUE(script.run()) << c.room; // measuring, waiting for the scene's end
        EXPECT_EQ(mHub.getBenchmarkRecord()->mCurrentData, c.measured) << c.room;
        EXPECT_EQ(mGame->mRoomChgFlg, 0u);
        room->mDemoNo = -1; // the scene ended
        (void)script.run();
        EXPECT_EQ(mGame->mRoomChgFlg, 1u) << c.room;
        EXPECT_EQ(mGame->mRoomChgNo, c.next) << c.room;
        mHub.mpDemoScheduler = nullptr;
        setRoom(nullptr);
    }
}

TEST_F(aBenchmarkTest, Room009MeasuresFromFrame1500AndLeavesOnceItsClockReached110Seconds) {
    sMain::setLogicalProcessorOverride(2);
    std::unique_ptr<sMain> main(new sMain);
    main->mTimer = 5000;
    mMission->startMission();
    auto* room = new aBmRoom009();
    setRoom(room);
    uScheduler scene;
    mHub.mpDemoScheduler = &scene;
    room->mDemoNo = 2;
    mGame->mRoomChgFlg = 0;

    // The entry pass starts the mission clock from 0.
    cRoomScript script;
    (void)script.runData(room->getEventScript());
    EXPECT_EQ(mHub.readPlayClock(), 0u);
    room->mEventFlag = 0xC0000000u; // both passes done
    auto frame = [&](float f) {
        scene.setFrameF(f);
        (void)script.runData(room->getEventScript());
    };
    frame(1499.0f);
    EXPECT_EQ(mHub.getBenchmarkRecord()->mCurrentData, -1);
    frame(1500.0f);
    EXPECT_EQ(mHub.getBenchmarkRecord()->mCurrentData, 2);
    EXPECT_TRUE(room->isEventFlag(0));
    EXPECT_FALSE(room->isEventFlag(1));
    frame(1800.0f); // the game's camera back
    EXPECT_TRUE(room->isEventFlag(1));
    main->mTimer += 109999;
    frame(3000.0f);
    EXPECT_EQ(mGame->mRoomChgFlg, 0u); // 109.999 seconds
    main->mTimer += 1;
    frame(3000.0f); // 110 seconds: to the scene's end, then out
    EXPECT_EQ(mGame->mRoomChgFlg, 0u);
    room->mDemoNo = -1;
    (void)script.run();
    EXPECT_EQ(mGame->mRoomChgFlg, 1u);
    EXPECT_EQ(mGame->mRoomChgNo, 700u);
    ASSERT_TRUE(mDip.setSwitch(78, true)); // "Time Limit OFF" stops the clock's condition
    mHub.resetPlayClock();
    main->mTimer += 200000;
    cRoomScript clock;
    const uint8_t test[] = {0xF0, 0x29, 0xB0, 0xAD, 0x01, 0x00, 0x01, 0x01, 0x05, 0xF8, 0xFF};
    (void)clock.runData(test);
    EXPECT_FALSE(room->isEventFlag(5));
    mHub.mpDemoScheduler = nullptr;
}

} // namespace
