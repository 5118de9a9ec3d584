// The schedule stage set playing its schedule through its own player, and the time slow
// holding the slow-down: its hub flag, sound mix, rates and screen-effect schedules.

#include "engine/app/sUnit.h"
#include "engine/app/uScheduler.h"
#include "game/main/flow/aRoom.h"
#include "game/main/sMediator.h"
#include "game/stage/uStageSet.h"
#include "game/stage/uStageSetTimeSlow.h"
#include "tests/game/stage/cStageSetFixture.h"

#include <gtest/gtest.h>

namespace {

class uStageSetSchedulerTest : public cStageSetFixture {};

TEST_F(uStageSetSchedulerTest, TheFirstMoveMakesThePlayerAtTheStartFrame) {
    auto* set = place(7, new uStageSetScheduler(schedule({"gate", "fountain"})));
    set->mStartFrame = 40;
    set->setPause(true);
    // Before the first move the frame is the one it will start at.
    EXPECT_EQ(set->mpSdlUnit, nullptr);
    EXPECT_EQ(set->getFrame(), 40u);

    mUnits.move();
    ASSERT_NE(set->mpSdlUnit, nullptr);
    EXPECT_EQ(set->mpSdlUnit->getResource(), set->mpSdlRes);
    EXPECT_TRUE(set->mpSdlUnit->mPause);
    EXPECT_FALSE(set->mpSdlUnit->mLoop);
    EXPECT_EQ(set->getFrame(), 40u);
    // The track units live on their own line; the player itself on none.
    EXPECT_EQ(mUnits.countLineUnits(4), 2u);
    EXPECT_NE(set->mpSdlUnit->getTrackUnit(0), nullptr);
    EXPECT_EQ(set->mpSdlUnit->getMoveLine(), cUnit::LINE_NONE);

    set->setPause(false);
    EXPECT_FALSE(set->mpSdlUnit->mPause);
    mUnits.move();
    EXPECT_EQ(set->getFrame(), 41u);
    set->setFrame(10);
    EXPECT_EQ(set->getFrame(), 10u);

    // Its death takes the player and the track units with it at once.
    cUnit* gate = set->mpSdlUnit->getTrackUnit(0);
    set->die();
    EXPECT_EQ(set->mpSdlUnit, nullptr);
    EXPECT_FALSE(gate->isAlive());
}

TEST_F(uStageSetSchedulerTest, ClearingEveryLineDeletesASetThatHoldsItsPlayer) {
    // The track units (line 4) are deleted before the set (line 7) that still holds the
    // player playing them: the player must not reach them any more.
    auto* set = place(7, new uStageSetScheduler(schedule({"gate", "fountain"})));
    mUnits.move();
    ASSERT_NE(set->mpSdlUnit, nullptr);
    ASSERT_EQ(mUnits.countLineUnits(4), 2u);
    mUnits.clear();
    EXPECT_EQ(mUnits.countLineUnits(7), 0u);
}

TEST_F(uStageSetSchedulerTest, TheEndSetsTheRoomFlagAndFinishesOnlyWhenAsked) {
    const struct {
        bool loop, finish;
        bool alive, flagged;
        uint32_t frame; ///< after twelve moves, when alive
    } rows[] = {
        {false, true, false, true, 0},  // dies on the frame it reaches the length
        {false, false, true, true, 5},  // stays on the last frame
        {true, true, true, false, 2},   // own looping never reaches the end: 12 mod 5
    };
    for (const auto& r : rows) {
        mRoom->clearEventFlag(12);
        auto* set = place(7, new uStageSetScheduler(schedule({}, 5)));
        set->mRoomFlag = 12;
        set->mLoop = r.loop;
        set->mFinish = r.finish;
        int moves = 0;
        while (moves < 12 && set->isAlive()) {
            mUnits.move();
            ++moves;
        }
        if (!r.alive) {
            EXPECT_EQ(moves, 6) << "the sixth move finds the frame at the length";
        }
        EXPECT_EQ(set->isAlive(), r.alive) << r.loop << r.finish;
        EXPECT_EQ(mRoom->isEventFlag(12), r.flagged) << r.loop << r.finish;
        if (r.alive) {
            EXPECT_EQ(set->getFrame(), r.frame) << r.loop << r.finish;
            set->die();
        }
        mUnits.move();
    }
}

TEST_F(uStageSetSchedulerTest, TheStopFramePausesOnce) {
    auto* set = place(7, new uStageSetScheduler(schedule({})));
    set->mStopFrame = 3;
    for (int i = 0; i < 6; ++i) mUnits.move();
    EXPECT_EQ(set->getFrame(), 3u);
    EXPECT_TRUE(set->mpSdlUnit->mPause);
    EXPECT_EQ(set->mStopFrame, 0xFFFFFFFFu);
    set->setPause(false);
    for (int i = 0; i < 3; ++i) mUnits.move();
    EXPECT_EQ(set->getFrame(), 6u);
}

TEST_F(uStageSetSchedulerTest, TracksShowByNameOrAll) {
    auto* early = place(7, new uStageSetScheduler(schedule({"gate"})));
    early->showAllTracks(false); // nothing to reach before the first move
    early->showTrack("gate", false);
    uStageSetScheduler* set = nullptr;
    const Fountain f = placeFountain(set);
    ASSERT_TRUE(f.gate && f.fountain && f.jet);
    EXPECT_TRUE(early->mpSdlUnit->getTrackUnit(0)->hasFlag(cUnit::BE_DRAW));
    cUnit* gate = f.gate;
    uScheduler* fountain = f.fountain;
    uScheduler* jet = f.jet;

    set->showAllTracks(false);
    EXPECT_FALSE(gate->hasFlag(cUnit::BE_DRAW));
    EXPECT_FALSE(fountain->hasFlag(cUnit::BE_DRAW));
    EXPECT_TRUE(jet->hasFlag(cUnit::BE_DRAW)); // only the schedule's own track units

    set->showTrack("fountain", false);
    EXPECT_FALSE(jet->hasFlag(cUnit::BE_DRAW));
    set->showTrack("fountain", true);
    EXPECT_TRUE(fountain->hasFlag(cUnit::BE_DRAW));
    EXPECT_TRUE(jet->hasFlag(cUnit::BE_DRAW));
    EXPECT_FALSE(gate->hasFlag(cUnit::BE_DRAW));
    set->showTrack("spout", true);
    set->showTrack(nullptr, true);
    EXPECT_FALSE(gate->hasFlag(cUnit::BE_DRAW));
}

class uStageSetTimeSlowTest : public cStageSetFixture {
protected:
    /// A time slow of set `setNo` with both effect schedules, placed on line 1.
    uStageSetTimeSlow* timeSlow(int32_t setNo, float slowTime = 300.0f) {
        auto* t = new uStageSetTimeSlow();
        t->mSetNo = setNo;
        t->mSlowTime = slowTime;
        t->setEffectSdl(mEffect);
        t->setEfcEndSdl(mEffectEnd);
        return place(1, t);
    }
    void SetUp() override {
        cStageSetFixture::SetUp();
        mEffect = schedule({}, 60);
        mEffectEnd = schedule({}, 600);
    }
    rScheduler* mEffect = nullptr;
    rScheduler* mEffectEnd = nullptr;
};

TEST_F(uStageSetTimeSlowTest, StartAndEndOfTheSlowDown) {
    uStageSetTimeSlow* t = timeSlow(3, 3.0f);
    t->mRoomFlag = 11;
    EXPECT_EQ(t->mWorkRate.mGroupFlags, uStageSetTimeSlow::OWN_WORK_RATE_GROUPS);
    mUnits.move();

    // Start: current, hub flag, EQ fading to entry 10, enemies and gimmicks at half speed.
    EXPECT_EQ(uStageSetTimeSlow::getCurrent(), t);
    EXPECT_TRUE(t->mIsActive);
    EXPECT_TRUE(mHub.mTimeSlowFlag);
    EXPECT_EQ(eqIndex(), 10);
    EXPECT_TRUE(mSound->mEqActive[EQ_CATEGORY]);
    EXPECT_EQ(mRates.getRate(4), 0.5f);
    EXPECT_EQ(mRates.getRate(5), 0.5f);
    // The looping screen effect on line 7.
    uStageSetScheduler* effect = uStageSetTimeSlow::getEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getMoveLine(), uStageSetTimeSlow::EFFECT_LINE);
    EXPECT_EQ(effect->mpSdlRes, mEffect);
    EXPECT_TRUE(effect->mOwnedByTimeSlow);
    EXPECT_TRUE(effect->mLoop);
    EXPECT_FALSE(effect->mFinish);
    EXPECT_EQ(effect->mWorkRate.mGroupFlags, uStageSetTimeSlow::OWN_WORK_RATE_GROUPS);

    // The time (not slowed by its own rates) runs out on the third frame: the room flag,
    // then the flag cleared, EQ back to entry 0, rates 1.
    mUnits.move();
    EXPECT_TRUE(mHub.mTimeSlowFlag);
    mUnits.move();
    EXPECT_FALSE(mHub.mTimeSlowFlag);
    EXPECT_FALSE(t->mIsActive);
    EXPECT_TRUE(mRoom->isEventFlag(11));
    EXPECT_EQ(eqIndex(), 0);
    EXPECT_TRUE(mSound->mEqActive[EQ_CATEGORY]);
    EXPECT_EQ(mRates.getRate(4), 1.0f);
    EXPECT_EQ(mRates.getRate(5), 1.0f);
    EXPECT_EQ(uStageSetTimeSlow::getCurrent(), nullptr);

    // Killing the effect's set forgets it.
    effect->die();
    EXPECT_EQ(uStageSetTimeSlow::getEffect(), nullptr);
}

TEST_F(uStageSetTimeSlowTest, SameSetRenewsAnotherTakesOver) {
    uStageSetTimeSlow* first = timeSlow(3);
    mUnits.move();
    mUnits.move();
    EXPECT_LT(first->mTimer, 300.0f);
    uStageSetScheduler* effect = uStageSetTimeSlow::getEffect();

    // The same set number renews the first one's time and dies; the looping effect stays.
    uStageSetTimeSlow* again = timeSlow(3);
    mUnits.move();
    EXPECT_FALSE(again->isAlive());
    EXPECT_EQ(uStageSetTimeSlow::getCurrent(), first);
    EXPECT_EQ(first->mTimer, 300.0f); // its own frame came first on the line, then the renewal
    EXPECT_EQ(uStageSetTimeSlow::getEffect(), effect);
    EXPECT_TRUE(effect->isAlive());

    // Another number takes the slow-down over; the flag stays on.
    uStageSetTimeSlow* other = timeSlow(4);
    mUnits.move();
    EXPECT_EQ(uStageSetTimeSlow::getCurrent(), other);
    EXPECT_FALSE(first->mIsActive);
    EXPECT_TRUE(mHub.mTimeSlowFlag);

    // Its death ends the slow-down.
    other->die();
    EXPECT_FALSE(mHub.mTimeSlowFlag);
    EXPECT_EQ(eqIndex(), 0);
    EXPECT_EQ(uStageSetTimeSlow::getCurrent(), nullptr);
}

TEST_F(uStageSetTimeSlowTest, SwitchedOffAtStartItDoesNothing) {
    uStageSetTimeSlow* t = timeSlow(3);
    t->mOffStart = true;
    mUnits.move();
    EXPECT_EQ(uStageSetTimeSlow::getCurrent(), nullptr);
    EXPECT_EQ(uStageSetTimeSlow::getEffect(), nullptr);
    EXPECT_FALSE(mHub.mTimeSlowFlag);
    EXPECT_EQ(eqIndex(), -1);
}

} // namespace
