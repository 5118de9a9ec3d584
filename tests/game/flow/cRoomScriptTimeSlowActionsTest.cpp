// Room script actions on the time slow (0x42) and on the track units of a stage set's
// schedule (0x44). Each script ends in a room flag action, so a wrong operand length
// shows as a lost flag.

#include "engine/app/sUnit.h"
#include "engine/app/uScheduler.h"
#include "game/main/flow/cRoomScript.h"
#include "game/stage/uStageSet.h"
#include "game/stage/uStageSetTimeSlow.h"
#include "tests/game/stage/cStageSetFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class cRoomScriptTimeSlowActionsTest : public cStageSetFixture {};

TEST_F(cRoomScriptTimeSlowActionsTest, EndOfTheTimeSlowRestartsItsEffectSchedule) {
    // Without a live time slow nothing happens.
    EXPECT_TRUE(runScript({0x42}).synced);
    EXPECT_EQ(mUnits.countLineUnits(7), 0u);
    EXPECT_EQ(uStageSetTimeSlow::getEffect(), nullptr);

    rScheduler* loop = schedule({}, 60);
    rScheduler* end = schedule({}, 600);
    auto* t = new uStageSetTimeSlow();
    t->mSetNo = 2;
    t->setEffectSdl(loop);
    t->setEfcEndSdl(end);
    place(1, t);
    mUnits.move();
    uStageSetScheduler* before = uStageSetTimeSlow::getEffect();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->mpSdlRes, loop);

    EXPECT_TRUE(runScript({0x42}).synced);
    EXPECT_EQ(t->mTimer, 0.0f);
    EXPECT_FALSE(before->isAlive());
    EXPECT_EQ(before->mpSdlUnit, nullptr); // killed with its player at once
    uStageSetScheduler* after = uStageSetTimeSlow::getEffect();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->getMoveLine(), 7u);
    EXPECT_EQ(after->mpSdlRes, end);
    EXPECT_TRUE(after->mOwnedByTimeSlow);
    EXPECT_EQ(after->mWorkRate.mGroupFlags, 5);
    EXPECT_EQ(after->mStartFrame, 590u);
    EXPECT_FALSE(after->mPause);
    EXPECT_FALSE(after->mLoop);
    EXPECT_TRUE(after->mFinish);

    // The next frame ends the slow-down; the end effect plays on from frame 590.
    mUnits.move();
    EXPECT_FALSE(mHub.mTimeSlowFlag);
    EXPECT_EQ(eqIndex(), 0);
    ASSERT_NE(after->mpSdlUnit, nullptr);
    EXPECT_EQ(after->getFrame(), 591u);

    // Without an end schedule the effect is only killed. The current one is gone now, so
    // make another.
    auto* u = new uStageSetTimeSlow();
    u->mSetNo = 3;
    u->setEffectSdl(loop);
    place(1, u);
    mUnits.move();
    EXPECT_EQ(uStageSetTimeSlow::getCurrent(), u);
    uStageSetScheduler* looping = uStageSetTimeSlow::getEffect();
    ASSERT_NE(looping, nullptr);
    EXPECT_TRUE(runScript({0x42}).synced);
    EXPECT_FALSE(looping->isAlive());
    EXPECT_EQ(uStageSetTimeSlow::getEffect(), nullptr);
}

TEST_F(cRoomScriptTimeSlowActionsTest, TrackDrawBitsOfAStageSetSchedule) {
    auto* named = useNamedRoom();
    named->mNames = {"fountain", "gate", "none"};
    auto* plain = place(9, new uStageSet(4));
    uStageSetScheduler* set = nullptr;
    const Fountain f = placeFountain(set);
    ASSERT_TRUE(f.gate && f.fountain && f.jet);
    set->mSetNo = 6;
    cUnit* gate = f.gate;
    uScheduler* fountain = f.fountain;
    uScheduler* jet = f.jet;

    const auto shown = [&] {
        return std::vector<bool>{gate->hasFlag(cUnit::BE_DRAW), fountain->hasFlag(cUnit::BE_DRAW),
                                 jet->hasFlag(cUnit::BE_DRAW), plain->hasFlag(cUnit::BE_DRAW)};
    };
    const struct {
        std::vector<uint8_t> bytes;
        std::vector<bool> shown; ///< gate, fountain, jet, the plain set
        const char* what;
    } rows[] = {
        {{0x44, 6, 0xFF, 0}, {false, false, true, true}, "0xFF off: every track unit, not the sub-units"},
        {{0x44, 6, 0xFF, 3}, {true, true, true, true}, "0xFF on by bit 0"},
        {{0x44, 6, 0xFF, 2}, {false, false, true, true}, "bit 0 clear is off"},
        {{0x44, 6, 0, 1}, {false, true, true, true}, "named: the track and its sub-units"},
        {{0x44, 6, 0, 0}, {false, false, false, true}, "named off"},
        {{0x44, 6, 7, 1}, {false, false, false, true}, "no name of that entry: nothing"},
        {{0x44, 6, 2, 1}, {false, false, false, true}, "no track of that name: nothing"},
        {{0x44, 4, 0xFF, 0}, {false, false, false, true}, "not a schedule set: nothing"},
        {{0x44, 5, 0xFF, 1}, {false, false, false, true}, "no such set: nothing"},
        {{0x44, 6, 1, 1}, {true, false, false, true}, "the gate has no sub-units"},
    };
    for (const auto& r : rows) {
        EXPECT_TRUE(runScript(r.bytes).synced) << r.what;
        EXPECT_EQ(shown(), r.shown) << r.what;
    }
}

} // namespace
