#include "game/main/save/PlayTimeCounter.h"

#include "game/main/sWorkRate.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

void playTimeExpect(const PlayTimeCounter& c, float h, float m, float s, float f) {
    EXPECT_EQ(c.getHours(), h);
    EXPECT_EQ(c.getMinutes(), m);
    EXPECT_EQ(c.getSeconds(), s);
    EXPECT_EQ(c.getFrames(), f);
}

TEST(PlayTimeCounterTest, TheFirstTickStartsAndLaterTicksCountFrames) {
    // Without the work-rate system a frame counts 1.0.
    std::unique_ptr<PlayTimeCounter> c(new PlayTimeCounter);
    c->tick();
    EXPECT_EQ(c->getState(), 1);
    playTimeExpect(*c, 0, 0, 0, 0);
    for (int i = 0; i < 59; ++i) c->tick();
    playTimeExpect(*c, 0, 0, 0, 59);
    c->tick();
    playTimeExpect(*c, 0, 0, 1, 0);
    // Seconds carry into minutes and minutes into hours.
    c->set(0, 59, 59, 59);
    c->tick();
    playTimeExpect(*c, 1, 0, 0, 0);
    // A reset clears the counts but keeps counting.
    c->reset();
    c->tick();
    playTimeExpect(*c, 0, 0, 0, 1);
}

TEST(PlayTimeCounterTest, SecondsSplitIntoHoursMinutesSecondsAndTheTopHolds) {
    PlayTimeCounter* c = new PlayTimeCounter;
    c->setSeconds(3725);
    playTimeExpect(*c, 1, 2, 5, 0);
    EXPECT_EQ(c->getTotalSeconds(), 3725);

    c->setSeconds(3599999);
    playTimeExpect(*c, 999, 59, 59, 0);
    c->tick(); // starts
    for (int i = 0; i < 60; ++i) c->tick();
    playTimeExpect(*c, 999, 59, 59, 0);
    EXPECT_EQ(c->getTotalSeconds(), 3599999);

    // Values a file may hold beyond what the counter shows are held to its range.
    c->setSeconds(-5);
    EXPECT_EQ(c->getTotalSeconds(), 0);
    c->setSeconds(INT_MAX);
    EXPECT_EQ(c->getTotalSeconds(), PlayTimeCounter::MAX_SECONDS);
    delete c;
}

TEST(PlayTimeCounterTest, FramesFollowWorkRateGroupOneAndCarryOneSecondACall) {
    sWorkRate rates;
    PlayTimeCounter c;
    c.tick();
    rates.setRate(0, 0.5f);
    c.tick();
    playTimeExpect(c, 0, 0, 0, 0.5f);
    // Rate 2 is not in group 1.
    rates.setRate(2, 10.0f);
    c.tick();
    playTimeExpect(c, 0, 0, 0, 1.0f);
    // 150 frames in one call carry a single second.
    rates.setRate(0, 150.0f);
    c.tick();
    playTimeExpect(c, 0, 0, 1, 91.0f);
}

} // namespace
