#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "game/main/aMissionSelect.h"
#include "game/main/flow/aGame.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/save/sSave.h"
#include "game/screen/uGUI_MissionSelect.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

/// The game area at level 1 and the select area at level 2, as in play.
class aMissionSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        mAreas.mpArea[1] = &mGame;
        mAreas.mpArea[2] = &mSelect;
        mAreas.mAreaPt = 3;
        mSelect.start();
    }
    void TearDown() override {
        mAreas.mpArea[1] = mAreas.mpArea[2] = nullptr;
        mAreas.mAreaPt = 0;
    }
    /// The name of the area requested last, or "".
    std::string requested() const {
        const ZrDTI* dti = mAreas.getRequest();
        return dti ? dti->getName() : "";
    }
    /// Runs the screen to its end with answer (`r`, `v`, `scenario`).
    void choose(int32_t r, int32_t v, uint8_t scenario) {
        mSelect.move(); // the screen is made
        ASSERT_NE(mSelect.mpSelectScreen, nullptr);
        mSelect.move(); // not finished: nothing happens
        EXPECT_NE(mSelect.mpSelectScreen, nullptr);
        uGUI_MissionSelect* screen = mSelect.mpSelectScreen;
        screen->mResult = r;
        screen->mSelectValue = v;
        screen->mScenario = scenario;
        screen->mbEnd = true;
        mSelect.move();
        EXPECT_EQ(mSelect.mpSelectScreen, nullptr);
        EXPECT_EQ(screen->getState(), uint32_t(cUnit::STATE_DYING));
    }

    sUnit mUnits{32, 64};
    sDip mDip;
    sMediator mHub;
    sSave mSave;
    sArea mAreas;
    aGame mGame;
    aMissionSelect mSelect;
};

} // namespace

TEST_F(aMissionSelectTest, ADifficultyForAMissionStartsItsOpeningDemo) {
    mSelect.move();
    mSelect.move();
    EXPECT_EQ(requested(), "") << "nothing while the screen runs";
    mSelect.mRno = 0;
    mSelect.mpSelectScreen->die();
    choose(6, 5, 1);
    EXPECT_EQ(mSelect.mSelDifficulty, 2);
    EXPECT_EQ(mSelect.mSelMissionNo, 5);
    EXPECT_EQ(mHub.mGameDifficulty, 2);
    EXPECT_EQ(mHub.mGameMode, 1);
    EXPECT_EQ(mHub.mMissionNo, 5);
    EXPECT_EQ(mSave.mMissionModeNo, 5);
    EXPECT_EQ(mSave.mCampaign[1].mMode, 5);
    EXPECT_EQ(requested(), "aMissionBeginDemo");
}

TEST_F(aMissionSelectTest, OtherMissionValuesGoToFreeRoomPlay) {
    // The survival mode and the benchmark cannot be started with a difficulty result.
    for (int32_t v : {50, 80, 0}) {
        SCOPED_TRACE(v);
        mSelect.mRno = 0;
        choose(2, v, 0);
        EXPECT_EQ(mSelect.mSelDifficulty, 1);
        EXPECT_EQ(mSelect.mSelMissionNo, 0);
        EXPECT_EQ(mHub.mMissionNo, v);
        EXPECT_EQ(requested(), "aMission00");
    }
}

TEST_F(aMissionSelectTest, TheSurvivalModeTakesItsCharacterAndTheDigestHasItsOwnResult) {
    choose(8, 1, 0);
    EXPECT_TRUE(mGame.mSecondChar);
    EXPECT_EQ(mHub.mMissionNo, 50);
    EXPECT_EQ(mHub.mGameDifficulty, 2);
    EXPECT_EQ(mHub.mGameMode, 0);
    EXPECT_EQ(requested(), "aMissionBeginDemo");

    mSelect.mRno = 0;
    choose(9, 0, 0);
    EXPECT_EQ(requested(), "aDemoDigest");
}

TEST_F(aMissionSelectTest, AnUnknownAnswerAsksForNothingAndTheNextFrameIsFreePlay) {
    choose(0, 3, 0);
    EXPECT_EQ(mSelect.getStep(), 1);
    EXPECT_EQ(requested(), "");
    mSelect.move(); // no screen any more: result 1, value 0
    EXPECT_EQ(requested(), "aMission00");
    EXPECT_EQ(mSelect.mSelDifficulty, 0);
}
