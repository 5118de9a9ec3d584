#include "engine/core/ZrDTI.h"
#include "engine/core/ZrPropertyList.h"
#include "game/enemy/cMissionEvaluate.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/save/sSave.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

namespace {

class cMissionEvaluateTest : public ::testing::Test {
protected:
    /// A result of mission 1 at difficulty 1 with every grade at its best: style points
    /// `points`, play time 3600 frames, no orbs placed; flags 1 and 3 set, so that no
    /// modifier applies.
    void bestResult(float points) {
        mHub.mMissionNo = 1;
        mHub.mGameDifficulty = 1;
        mScore.BattlePointTotal = points * 10.0f;
        mScore.mPlayTime = 3600.0f;
        mScore.setFlag(1, true);
        mScore.setFlag(3, true);
    }

    sDip mDip;
    sMediator mHub;
    cMissionEvaluate& mScore = mHub.mMissionScore;
};

TEST_F(cMissionEvaluateTest, GradesChangeExactlyAtTheThresholds) {
    // Mission 1, difficulty 1: time 10800 7200 5400 3600 (descending, a longer time is
    // worse), style points 315 330 410 500 (ascending).
    const struct {
        float time;
        uint8_t grade;
    } times[] = {{10800.5f, 4}, {10800.0f, 3}, {7200.0f, 2}, {5400.0f, 1}, {3601.0f, 1}, {3600.0f, 0}, {0.0f, 0}};
    for (const auto& c : times) EXPECT_EQ(cMissionEvaluate::gradeTime(1, 1, c.time), c.grade) << c.time;
    const struct {
        uint32_t points;
        uint8_t grade;
    } styles[] = {{0, 4}, {314, 4}, {315, 3}, {330, 2}, {410, 1}, {499, 1}, {500, 0}, {100000, 0}};
    for (const auto& c : styles) EXPECT_EQ(cMissionEvaluate::gradeStylePoint(1, 1, c.points), c.grade) << c.points;
    const struct {
        uint32_t got, all;
        uint8_t grade;
    } orbs[] = {{44, 100, 4}, {45, 100, 3}, {60, 100, 2}, {75, 100, 1}, {94, 100, 1},
                {95, 100, 0}, {300, 100, 0}, {0, 0, 0}, {0, 100, 4}};
    for (const auto& c : orbs) EXPECT_EQ(cMissionEvaluate::gradeOrbs(c.got, c.all), c.grade) << c.got << "/" << c.all;
    // Rows and indices outside the tables grade nothing rather than read past them.
    EXPECT_EQ(cMissionEvaluate::gradeTime(4, 1, 1e9f), 0);
    EXPECT_EQ(cMissionEvaluate::gradeStylePoint(1, 21, 0), 0);
    EXPECT_EQ(cMissionEvaluate::gradeStylePoint(-1, 0, 0), 0);
}

TEST_F(cMissionEvaluateTest, RankPointsMultiplyTheGradesFactorsAndTheFinalGradeFollows) {
    // No flags: flag 1 clear gives 1.5 and flags 3 and 4 clear 1.2; with the clear bonus of
    // mission 1 (500): (500 + 500) x 3.0 (time 0) x 2.0 (no orbs placed) x 1.8 x 1.0.
    mHub.mMissionNo = 1;
    mHub.mGameDifficulty = 1;
    mScore.BattlePointTotal = 5000.0f;
    mScore.mPlayTime = 3600.0f;
    EXPECT_EQ(mScore.calcRank(true), 10800);
    EXPECT_EQ(mScore.HunterRankPoint, 10800);
    EXPECT_EQ(mScore.mTimeRank, 0);
    EXPECT_EQ(mScore.mStyleRank, 0);
    EXPECT_EQ(mScore.mOrbRank, 0);
    EXPECT_EQ(mScore.mFinalRank, 0);
    EXPECT_EQ(mScore.mModifierNum, 2);
    EXPECT_EQ(mScore.getStylePoint(), 500u);

    // Slower, fewer orbs, no bonus: 500 x 1.0 (time 4) x 1.75 (orbs 3 of 4 = 0.75: grade 1)
    // x 1.8 = 1575, between the rank thresholds 1200 and 2200.
    mScore.mPlayTime = 20000.0f;
    mHub.mOrbMissionGet = 3;
    mHub.mOrbMissionAll = 4;
    EXPECT_EQ(mScore.calcRank(false), 1575);
    EXPECT_EQ(mScore.mTimeRank, 4);
    EXPECT_EQ(mScore.mOrbRank, 1);
    EXPECT_EQ(mScore.mFinalRank, 3);

    // The final grade at the rank thresholds of mission 1, difficulty 1 (1200 2200 3600 6000):
    // with no modifiers the points are style points x 6.
    const struct {
        float points;
        uint8_t grade;
    } finals[] = {{1000.0f, 0}, {999.0f, 1}, {600.0f, 1}, {599.0f, 2}, {367.0f, 2}, {366.0f, 3}, {200.0f, 3}, {199.0f, 4}};
    for (const auto& c : finals) {
        bestResult(c.points);
        mHub.mOrbMissionAll = 0;
        mScore.calcRank(false);
        EXPECT_EQ(mScore.HunterRankPoint, static_cast<int32_t>(c.points) * 6) << c.points;
        EXPECT_EQ(mScore.mFinalRank, c.grade) << c.points;
        EXPECT_EQ(mScore.mModifierNum, 0);
    }
}

TEST_F(cMissionEvaluateTest, MissionRowAndDifficultyIndexAreHeldToTheTables) {
    // Play time 4000 is grade 1 in mission 1 at difficulty index 1 (last threshold 3600) and
    // grade 0 at index 2 (last threshold 4500); mission 20 at index 1 ends at 11700.
    const struct {
        int32_t mission, difficulty;
        uint8_t grade;
    } cases[] = {{1, 1, 1}, {0, 1, 1}, {-5, 1, 1}, {1, 2, 0}, {1, 4, 0}, {1, 7, 1}, {1, -3, 1}, {25, 1, 0}, {20, 1, 0}};
    for (const auto& c : cases) {
        mHub.mMissionNo = c.mission;
        mHub.mGameDifficulty = c.difficulty;
        mScore.mPlayTime = 4000.0f;
        mScore.calcRank(false);
        EXPECT_EQ(mScore.mTimeRank, c.grade) << c.mission << " " << c.difficulty;
    }
    mHub.mMissionNo = 25; // row 20: 46800 28800 18000 11700 at difficulty index 1
    mHub.mGameDifficulty = 1;
    mScore.mPlayTime = 11701.0f;
    mScore.calcRank(false);
    EXPECT_EQ(mScore.mTimeRank, 1);
}

TEST_F(cMissionEvaluateTest, ConditionFlagsSetTheModifiers) {
    const struct {
        bool flag4, flag3, flag7;
        int32_t points, count;
    } cases[] = {
        // 6000 x 0.64 (flag 5 with the continue assist), then 1.2 (flags 3 and 4 clear) and 0.2.
        {false, false, true, 921, 4},
        {false, false, false, 4608, 3},
        {true, false, false, 2688, 3}, // x 0.7; flag 3 gets set
        {false, true, false, 3840, 2}, // flag 3 set and 4 clear: no factor
    };
    for (const auto& c : cases) {
        bestResult(1000.0f);
        for (int32_t n = 1; n <= cMissionEvaluate::FLAG_NUM; ++n) mScore.setFlag(n, false);
        mScore.setFlag(5, true);
        mScore.setFlag(4, c.flag4);
        mScore.setFlag(3, c.flag3);
        mScore.setFlag(7, c.flag7);
        mHub.mContinueCount = 3;
        EXPECT_EQ(mScore.calcRank(false), c.points);
        EXPECT_EQ(mScore.mModifierNum, c.count);
        EXPECT_TRUE(mScore.getFlag(1));
        EXPECT_TRUE(mScore.getFlag(2));
        EXPECT_TRUE(mScore.getFlag(6));
        EXPECT_EQ(mScore.getFlag(3), c.flag3 || c.flag4);
    }
    // Without the continue assist (two continues) flag 5 gives 0.8 alone and flag 6 stays clear.
    bestResult(1000.0f);
    mScore.setFlag(6, false);
    mHub.mContinueCount = 2;
    mScore.setFlag(5, true);
    EXPECT_EQ(mScore.calcRank(false), 4800);
    EXPECT_FALSE(mScore.getFlag(6));
    EXPECT_EQ(mScore.mModifierNum, 1);
    EXPECT_FALSE(mScore.getFlag(0));
    EXPECT_FALSE(mScore.getFlag(8));
}

TEST_F(cMissionEvaluateTest, DebugSwitchesForceTheFinalGrade) {
    bestResult(100.0f); // 600 points: final grade 4
    mDip.mData.mDipSw[157] = true;
    mScore.calcRank(false);
    EXPECT_EQ(mScore.mFinalRank, 0);
    mDip.mData.mDipSw[187] = true; // the second switch wins
    mScore.calcRank(false);
    EXPECT_EQ(mScore.mFinalRank, 4);
    EXPECT_EQ(mScore.HunterRankPoint, 600);
}

TEST_F(cMissionEvaluateTest, BattlePointsWeighKindStyleAndRepeats) {
    mScore.addBattlePoint(100.0f, 12, 7, 1); // 100 x 2.0 x 5.0
    EXPECT_FLOAT_EQ(mScore.BattlePointTotal, 1000.0f);
    EXPECT_FLOAT_EQ(mScore.mLastTotal, 1000.0f);
    EXPECT_FLOAT_EQ(mScore.EnemyMultilple, 2.0f);
    EXPECT_FLOAT_EQ(mScore.StylishMultilple, 5.0f);
    const struct {
        int32_t repeat, n, divisor;
        float factor;
    } cases[] = {{0, 1, 1, 1.0f}, {1, 1, 1, 1.0f}, {3, 3, 2, 1.0f / 6.0f}, {10, 10, 5, 1.0f / 50.0f},
                 {100, 100, 10, 1.0f / 1000.0f}, {101, 101, 10, 0.0f}};
    for (const auto& c : cases) {
        const float before = mScore.BattlePointTotal;
        mScore.addBattlePoint(60.0f, 0, 0, c.repeat);
        EXPECT_EQ(mScore.Keisu_N, c.n) << c.repeat;
        EXPECT_EQ(mScore.Keisu_A, c.divisor) << c.repeat;
        EXPECT_FLOAT_EQ(mScore.Keisu_Answer, c.factor) << c.repeat;
        EXPECT_FLOAT_EQ(mScore.BattlePointAdd, 60.0f * c.factor) << c.repeat;
        EXPECT_FLOAT_EQ(mScore.BattlePointTotal, before + 60.0f * c.factor) << c.repeat;
        EXPECT_FLOAT_EQ(mScore.DamageValue, 60.0f);
    }
    // The total stops at 100000000.
    mScore.addBattlePoint(1e9f, 12, 7, 1);
    EXPECT_EQ(mScore.BattlePointTotal, cMissionEvaluate::BATTLE_POINT_MAX);

    // A kind or style rank outside the tables adds nothing and says so.
    ZrLogCapture log;
    mScore.BattlePointTotal = 0.0f;
    mScore.addBattlePoint(100.0f, 41, 0, 1);
    mScore.addBattlePoint(100.0f, 0, 8, 1);
    mScore.addBattlePoint(100.0f, -1, -1, 1);
    EXPECT_EQ(mScore.BattlePointTotal, 0.0f);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "outside the tables"));
}

TEST_F(cMissionEvaluateTest, CapsOnPlayTimeAndRankPoints) {
    mScore.mPlayTime = cMissionEvaluate::PLAY_TIME_MAX - 0.5f;
    mScore.addPlayTime(); // one frame without the work-rate system
    EXPECT_EQ(mScore.mPlayTime, cMissionEvaluate::PLAY_TIME_MAX);
    mScore.addPlayTime();
    EXPECT_EQ(mScore.mPlayTime, cMissionEvaluate::PLAY_TIME_MAX);

    mHub.mMissionNo = 19;
    mHub.mGameDifficulty = 3;
    mScore.BattlePointTotal = cMissionEvaluate::BATTLE_POINT_MAX;
    mScore.mPlayTime = 0.0f;
    EXPECT_EQ(mScore.calcRank(true), cMissionEvaluate::RANK_POINT_MAX);
    EXPECT_EQ(mScore.mFinalRank, 0);
}

TEST_F(cMissionEvaluateTest, ASecretMissionNeitherAccumulatesNorGrades) {
    bestResult(1000.0f);
    mScore.calcRank(false);
    ASSERT_EQ(mScore.HunterRankPoint, 6000);
    mHub.mSecretMissionFlag = true;
    mScore.mPlayTime = 99999.0f;
    EXPECT_EQ(mScore.calcRank(true), 0);
    EXPECT_EQ(mScore.HunterRankPoint, 6000);
    EXPECT_EQ(mScore.mTimeRank, 0);
    mScore.addBattlePoint(100.0f, 12, 7, 1);
    EXPECT_EQ(mScore.BattlePointTotal, 10000.0f);
    mScore.addPlayTime();
    EXPECT_EQ(mScore.mPlayTime, 99999.0f);
}

TEST_F(cMissionEvaluateTest, ResetKeepsTheLastDamageAndTakesFlagSevenFromTheSave) {
    sSave save;
    save.mIsSuperChara = true;
    mScore.addBattlePoint(100.0f, 12, 7, 1);
    mScore.mPlayTime = 50.0f;
    mScore.setFlag(5, true);
    mScore.mSurvivalDamage = 1;
    mScore.markContinue();
    mScore.reset();
    EXPECT_EQ(mScore.BattlePointTotal, 0.0f);
    EXPECT_EQ(mScore.BattlePointAdd, 0.0f);
    EXPECT_EQ(mScore.DamageValue, 100.0f);
    EXPECT_EQ(mScore.mPlayTime, 0.0f);
    EXPECT_FALSE(mScore.getFlag(5));
    EXPECT_TRUE(mScore.getFlag(7));
    EXPECT_EQ(mScore.mSurvivalDamage, 0);
    EXPECT_FALSE(mScore.mbContinued);
    // Its properties, by the names the screens and the debug overlay use.
    ZrPropertyList list;
    mScore.createProperty(&list);
    EXPECT_NE(list.find("HunterRankPoint"), nullptr);
    EXPECT_NE(list.find("Play_Time"), nullptr);
    EXPECT_NE(ZrDTI::findByName("cMissionEvaluate"), nullptr);
}

} // namespace
