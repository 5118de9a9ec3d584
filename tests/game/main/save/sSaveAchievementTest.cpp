#include "engine/app/sArea.h"
#include "game/main/flow/aGame.h"
#include "game/main/sMediator.h"
#include "game/main/save/sSave.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class sSaveAchievementTest : public ::testing::Test {
protected:
    bool has(uint32_t id) const { return (mSave.mAchievementFlag >> id) & 1u; }
    std::string date(uint32_t id) const { return std::string(mSave.mAchievementDate[id], strnlen(mSave.mAchievementDate[id], 10)); }
    /// Every mission of `campaign` on difficulty `d` cleared at rank S.
    void allRankS(MissionRecordTable& table, int32_t d) {
        for (int m = 0; m < 20; ++m) {
            table.mRank[d * 20 + m] = 0;
            table.mPoint[d * 20 + m] = 100;
        }
    }

    sMediator mHub;
    sSave mSave;
};

TEST_F(sSaveAchievementTest, AnUnlockKeepsItsFirstDate) {
    setenv("LC_TIME", "C", 1);
    mSave.unlockAchievement(5);
    ASSERT_TRUE(has(5));
    const std::string first = date(5);
    ASSERT_FALSE(first.empty());
    for (char c : first) EXPECT_TRUE((c >= '0' && c <= '9') || c == '/' || c == '-' || c == '.') << first;
    std::memcpy(mSave.mAchievementDate[5], "01/01/2000", 10);
    mSave.unlockAchievement(5);
    EXPECT_EQ(date(5), "01/01/2000");

    const uint64_t before = mSave.mAchievementFlag;
    mSave.unlockAchievement(42);
    EXPECT_EQ(mSave.mAchievementFlag, before);
}

TEST_F(sSaveAchievementTest, ShortDatesWithLettersOrOtherSeparatorsTakeTheFixedForm) {
    const struct {
        const char* shortDate;
        const char* stored;
    } cases[] = {
        {"2026-12-17", "2026-12-17"},
        {"17.12.2026", "17.12.2026"},
        {"12/17/26", "12/17/26"},
        {"2026-12-17 extra", "2026-12-17"}, // the first ten characters
        {"17 Dec 2026", "12/17/2026"},
        {"2026年12月17日", "12/17/2026"},
    };
    for (const auto& c : cases) {
        char out[10];
        sSave::pickAchievementDate(out, c.shortDate, "12/17/2026");
        EXPECT_EQ(std::string(out, strnlen(out, 10)), c.stored) << c.shortDate;
    }
}

TEST_F(sSaveAchievementTest, ClearingMissionTwentyUnlocksByDifficultyAndCharacter) {
    const struct {
        int32_t difficulty;
        uint32_t id;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 20}, {5, 4}, {6, 5}};
    for (const auto& c : cases) {
        mSave.mAchievementFlag = 0;
        mSave.checkDifficultyClear(c.difficulty, 20);
        EXPECT_EQ(mSave.mAchievementFlag, uint64_t{1} << c.id) << c.difficulty;
    }
    mSave.mAchievementFlag = 0;
    for (auto [d, m] : {std::pair{7, 20}, {1, 21}, {1, 0}, {-1, 20}}) mSave.checkDifficultyClear(d, m);
    EXPECT_EQ(mSave.mAchievementFlag, 0u);

    // The highest mission cleared per difficulty 0-3 only rises.
    EXPECT_EQ(mSave.mAchClearMission[2], 20);
    mSave.mAchClearMission[2] = 0;
    mSave.checkDifficultyClear(2, 7);
    mSave.checkDifficultyClear(2, 4);
    EXPECT_EQ(mSave.mAchClearMission[2], 7);

    mSave.mCampaignChar = 2;
    mSave.checkDifficultyClear(1, 20);
    EXPECT_TRUE(has(22));
    mSave.mCampaignChar = 4;
    mSave.checkDifficultyClear(1, 20);
    EXPECT_TRUE(has(23));
}

TEST_F(sSaveAchievementTest, RankSRunsRecordTheirMissionsAndUnlockOnAnSResult) {
    mHub.mGameDifficulty = 1;
    mHub.mCampaignNo = 1;
    allRankS(mSave.mMissionRecord1, 1);
    mSave.checkRankSAndSecret(2); // the latest result not S: bits, no unlock
    EXPECT_EQ(mSave.mRankSEasyNormal, 0xFFFFFull << 20);
    EXPECT_FALSE(has(8));
    mSave.checkRankSAndSecret(0);
    EXPECT_TRUE(has(8));

    // A mission that is not S stops the run there.
    mSave.mRankSHardRmd = 0;
    mHub.mGameDifficulty = 2;
    allRankS(mSave.mMissionRecord1, 2);
    mSave.mMissionRecord1.mRank[2 * 20 + 6] = 3; // mission 7
    mSave.checkRankSAndSecret(0);
    EXPECT_EQ(mSave.mRankSHardRmd, 0x3Full);
    EXPECT_FALSE(has(9));

    // All twelve secret pieces and the hub's flag.
    mSave.mFlagBluePiece = 0xFFF;
    mSave.checkRankSAndSecret(5);
    EXPECT_FALSE(has(11));
    mHub.mSecretClearFlag = true;
    mSave.checkRankSAndSecret(5);
    EXPECT_TRUE(has(11));
}

TEST_F(sSaveAchievementTest, BossesFelledInTheTopStyleUnlockFromDifficultyTwo) {
    mHub.mMissionFlag = 0x1 | 0x8 | 0x20;
    mHub.mGameDifficulty = 1;
    mSave.checkClearAchievement();
    EXPECT_EQ(mSave.mAchievementFlag, 0u);
    EXPECT_FALSE(mSave.mBossStyleKill[0]);

    mHub.mGameMode = 1; // difficulty 5
    mSave.checkClearAchievement();
    EXPECT_TRUE(has(33) && has(35) && has(37));
    EXPECT_FALSE(has(34) || has(36));
    EXPECT_TRUE(mSave.mBossStyleKill[0] && mSave.mBossStyleKill[3] && mSave.mBossStyleKill[5]);
    EXPECT_FALSE(mSave.mBossStyleKill[2]);

    mSave.mAchievementFlag = 0;
    mHub.mMissionNo = 50; // survival mode: nothing
    mSave.checkBossAchievements(4);
    EXPECT_EQ(mSave.mAchievementFlag, 0u);
}

TEST_F(sSaveAchievementTest, ASurvivalClearUnlocksTheCharacterAndItsConditions) {
    sArea areas;
    aGame* game = new aGame();
    areas.mpArea[1] = game;
    areas.mAreaPt = 2;
    game->mSurvivalStage = 100;
    mSave.checkSurvivalClear();
    EXPECT_EQ(mSave.mAchievementFlag, 0u);

    game->mSurvivalStage = 101;
    mHub.mCampaignNo = 2;
    game->mSecondChar = true;
    mHub.mVigilIncrementTime = 432001.0f;
    mHub.mMissionScore.mSurvivalDamage = 1;
    mSave.checkSurvivalClear();
    EXPECT_EQ(mSave.mAchievementFlag, uint64_t{1} << 27); // Meriel only

    mSave.mAchievementFlag |= (0x1Full << 24) | 0x3F | (uint64_t{1} << 20);
    mHub.mSecretTimer = 1.0f;
    mHub.mMissionScore.mSurvivalDamage = 0;
    mSave.mIsTurbo = true;
    mSave.checkSurvivalClear();
    for (uint32_t id : {29u, 30u, 31u, 32u, 6u}) EXPECT_TRUE(has(id)) << id;

    areas.mAreaPt = 0;
    areas.mpArea[1] = nullptr;
    delete game;
}

} // namespace
