#include "engine/app/rScheduler.h"
#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/app/uScheduler.h"
#include "engine/io/ZrMemoryStream.h"
#include "game/main/flow/aMissionEvent.h"
#include "game/main/save/sSave.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoPad.h"
#include "tests/engine/app/cSdlBuilder.h"
#include "tests/game/flow/cRoomFixture.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// The game-area stand-in at level 1, an event mission at level 2.
class aMissionEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        mGame = new cRoomTestGame();
        mAreas.mpArea[1] = mGame;
        mAreas.mAreaPt = 2;
    }
    void TearDown() override {
        if (mMission) mAreas.mpArea[2] = nullptr;
        delete mMission;
        delete mGame;
        mAreas.mpArea[1] = nullptr;
        mAreas.mAreaPt = 0;
    }
    template <class Mission>
    Mission* live() {
        auto* mission = new Mission();
        delete mMission;
        mMission = mission;
        mAreas.mpArea[2] = mission;
        mission->mAreaPt = 2;
        mAreas.mAreaPt = 3;
        mAreas.requestArea(nullptr);
        return mission;
    }
    const char* requestName() const { return mAreas.getRequest() ? mAreas.getRequest()->getName() : "(none)"; }

    sUnit mUnits{32, 64};
    sDip mDip;
    sMediator mHub;
    sSave mSave;
    sKaldoPad mPads;
    sArea mAreas;
    cRoomTestGame* mGame = nullptr;
    aMission* mMission = nullptr;
};

TEST_F(aMissionEventTest, LeipzigStartsItsCountdownAndGoesStraightToRoom001) {
    aMissionLeipzig* mission = live<aMissionLeipzig>();
    EXPECT_EQ(mission->mPlayerID, 1);
    EXPECT_EQ(mission->getMissionNo(), 0); // the number lives in the hub only
    mission->startMission();
    EXPECT_EQ(mHub.mMissionNo, 97);
    EXPECT_EQ(mHub.mSecretTimer, 36001.0f);
    EXPECT_FALSE(mission->isEventFlag(29));
    ASSERT_NE(mission->mpNextAreaDTI, nullptr);
    EXPECT_STREQ(mission->mpNextAreaDTI->getName(), "aRoom001");
    EXPECT_EQ(mission->mNextAreaValue, 1);
    mission->openTitle(); // no mission title
    EXPECT_STREQ(requestName(), "aRoom001");

    // Its demos are mission 2's first twenty.
    EXPECT_STREQ(mission->getDemoArchiveName(19), "rom\\demo\\m02_217m");
    EXPECT_EQ(mission->getDemoArchiveName(20), nullptr);
    ASSERT_NE(mission->getRoomScript(), nullptr);

    // A frame counts down; nothing ends yet.
    mHub.mSecretTimerOn = false;
    mission->updateMissionScript();
    EXPECT_EQ(mHub.mSecretTimer, 36000.0f);
    EXPECT_TRUE(mHub.mSecretTimerOn);
    EXPECT_EQ(mGame->mRoomChgFlg, 0u);
}

TEST_F(aMissionEventTest, LeipzigEndsWhenItsTimeRunsOut) {
    struct Case {
        uint32_t dip;       ///< the switch turned on before the frame (0 none)
        bool timeLimitOff;
        float timer;        ///< the timer before the frame
        bool ends;
        float timerAfter;
    };
    const Case cases[] = {
        {80, false, 5000.0f, true, 0.0f},      // "Last 0 Second": the same frame
        {79, false, 5000.0f, false, 599.0f},   // "Last 10 Seconds": 600 once, then counted
        {0, false, 1.0f, true, 0.0f},          // the last frame
        {0, true, 1.0f, false, 0.0f},          // "Time Limit OFF": it counts but never ends
    };
    for (const Case& c : cases) {
        aMissionLeipzig* mission = live<aMissionLeipzig>();
        mGame->mRoomChgFlg = 0;
        mGame->mRoomChgNo = 0;
        mGame->mEnterDoor = 7;
        mGame->mPlPosSetFlg = false;
        mission->startMission();
        mHub.mSecretTimer = c.timer;
        mHub.mSecretTimerOn = false;
        if (c.dip) {
            ASSERT_TRUE(mDip.setSwitch(c.dip, true));
        }
        ASSERT_TRUE(mDip.setSwitch(78, c.timeLimitOff));
        mission->updateMissionScript();
        EXPECT_EQ(mHub.mSecretTimer, c.timerAfter) << c.dip << " " << c.timer;
        if (c.dip) {
            EXPECT_FALSE(mDip.isOn(c.dip)); // a one-shot switch
        }
        EXPECT_EQ(mHub.mSecretTimerOn, !c.timeLimitOff);
        EXPECT_EQ(mGame->mRoomChgFlg, c.ends ? 1u : 0u) << c.dip << " " << c.timer;
        if (c.ends) {
            EXPECT_EQ(mGame->mRoomChgNo, 0xFFF1u);
            EXPECT_EQ(mGame->mEnterDoor, 0u);
            EXPECT_TRUE(mGame->mPlPosSetFlg);
        }
    }
    // The end of the mission and giving up.
    mMission->finish();
    EXPECT_EQ(mAreas.getRequest(), &aMlpzResult::DTI);
    mMission->toMissionSelect();
    EXPECT_STREQ(requestName(), "aTitle");
    aMlpzResult leipzig;
    aMvgsResult vegas;
    EXPECT_STREQ(leipzig.getName(), "Vegas Result");
    EXPECT_STREQ(vegas.getName(), "Vegas Result");
}

TEST_F(aMissionEventTest, LeipzigEnteredLaterHasNoCountdown) {
    mGame->mEventWork[0] = 4;
    aMissionLeipzig* mission = live<aMissionLeipzig>();
    mHub.mSecretTimer = 0.0f;
    mission->startMission();
    EXPECT_TRUE(mission->isEventFlag(29));
    EXPECT_STREQ(mission->mpNextAreaDTI->getName(), "aRoom105");
    EXPECT_EQ(mission->mNextAreaValue, 0);
    ASSERT_TRUE(mDip.setSwitch(80, true));
    mission->updateMissionScript();
    EXPECT_EQ(mGame->mRoomChgFlg, 0u);
    EXPECT_TRUE(mDip.isOn(80)); // the countdown did not even look
}

TEST_F(aMissionEventTest, VegasTakesTheShortcutOnlyWithBothButtonsHeld) {
    struct Case {
        uint32_t held;
        const char* area;
    };
    const Case cases[] = {{0x300, "aRoom009"}, {0x100, "aMissionTitle"}, {0x200, "aMissionTitle"}, {0, "aMissionTitle"},
                          {0x308, "aRoom009"}};
    for (const Case& c : cases) {
        aMissionVegas* mission = live<aMissionVegas>();
        mGame->mEnterDoor = 7;
        mGame->mPlPosSetFlg = false;
        mission->startMission();
        EXPECT_EQ(mHub.mMissionNo, 98);
        mPads.mPadInfo[0].mBtn.on = c.held;
        mission->openTitle();
        EXPECT_STREQ(requestName(), c.area) << c.held;
        const bool shortcut = std::string(c.area) == "aRoom009";
        EXPECT_STREQ(mission->mpNextAreaDTI->getName(), shortcut ? "aRoom009" : "aRoom001");
        EXPECT_EQ(mission->mNextAreaValue, shortcut ? 0 : 1);
        EXPECT_EQ(mGame->mEnterDoor, shortcut ? 0u : 7u);
        EXPECT_EQ(mGame->mPlPosSetFlg, shortcut);
    }
    EXPECT_EQ(mMission->getRoomScript(), nullptr);
    mMission->finish();
    EXPECT_EQ(mAreas.getRequest(), &aMvgsResult::DTI);
    mMission->toMissionSelect();
    EXPECT_STREQ(requestName(), "aTitle");
}

TEST_F(aMissionEventTest, TgsGoesToItsRoomAndEndsThroughTheComingSoonDemo) {
    aMissionTGS* mission = live<aMissionTGS>();
    mission->startMission();
    EXPECT_EQ(mHub.mMissionNo, 99);
    mission->openTitle();
    EXPECT_STREQ(requestName(), "aRoom001");
    EXPECT_EQ(mGame->mEnterDoor, 1u);
    EXPECT_EQ(mission->getDemoArchiveName(0), nullptr);
    EXPECT_EQ(mission->getDemoSceneName(0), nullptr);
    EXPECT_STREQ(mission->getDemoArchiveName(1), "rom\\demo\\ComingSoon");
    EXPECT_STREQ(mission->getDemoSceneName(1), "demo\\scene\\m02\\ComingSoon\\m02_250b");
    EXPECT_STREQ(mission->getDemoSceneName(2), "demo\\scene\\m02\\m02_110m\\m02_110m");
    EXPECT_STREQ(mission->getDemoArchiveName(7), "rom\\demo\\m02_108m");
    EXPECT_EQ(mission->getDemoArchiveName(8), nullptr);
    mission->finish();
    EXPECT_EQ(mAreas.getRequest(), &aMTGSEndDemo::DTI);
    mission->toMissionSelect();
    EXPECT_EQ(mAreas.getRequest(), &aMTGSResult::DTI);

    // The result goes to the title in its first frame.
    mAreas.requestArea(nullptr);
    aMTGSResult result;
    EXPECT_TRUE(result.load());
    result.start();
    result.move();
    EXPECT_STREQ(requestName(), "aTitle");
    EXPECT_STREQ(result.getName(), "TGS Result");
}

TEST_F(aMissionEventTest, TheComingSoonDemoThatCannotLoadGoesOnToTheResult) {
    ZrLogCapture log;
    aMTGSEndDemo demo;
    mHub.mpDemoScheduler = nullptr;
    EXPECT_TRUE(demo.load()); // no resource system: nothing to wait for
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "TGS End Demo: can't load rom\\demo\\ComingSoon"));
    demo.start();
    EXPECT_EQ(demo.mpScheduler, nullptr);
    demo.move();
    EXPECT_EQ(mAreas.getRequest(), &aMTGSResult::DTI);
}

TEST_F(aMissionEventTest, ReleasingStartEndsTheComingSoonDemoAtOnce) {
    mUnits.move(); // names the lines
    cSdlBuilder b;
    b.mLength = 100;
    b.mChecksum = mUnits.getLineNameChecksum();
    std::vector<uint8_t> bytes = b.build();
    auto* schedule = new rScheduler();
    ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(schedule->load(&stream));
    auto* player = new uScheduler();
    player->mLoop = false;
    player->setResource(schedule);
    schedule->release(); // without a resource system the test owns the schedule
    player->setFrameF(10.0f);

    {
        aMTGSEndDemo demo;
        demo.mpScheduler = player;
        mHub.mpDemoScheduler = player;
        demo.move(); // playing
        EXPECT_EQ(mAreas.getRequest(), nullptr);
        player->setFrameF(99.0f);
        demo.move();
        EXPECT_EQ(mAreas.getRequest(), nullptr);
        mPads.mPadInfo[0].mBtn.rel = aMTGSEndDemo::START_BUTTON;
        demo.move(); // Start released: over
        EXPECT_EQ(mAreas.getRequest(), &aMTGSResult::DTI);
        EXPECT_EQ(mHub.mpDemoScheduler, nullptr);
        EXPECT_EQ(demo.mpScheduler, nullptr);
    }
    {
        // The schedule's end does the same without Start.
        mPads.mPadInfo[0].mBtn.rel = 0;
        mAreas.requestArea(nullptr);
        aMTGSEndDemo demo;
        demo.mpScheduler = player;
        player->setFrameF(100.0f);
        demo.move();
        EXPECT_EQ(mAreas.getRequest(), &aMTGSResult::DTI);
    }
    delete player;
    delete schedule;
}

} // namespace
