#include "platform/online/ZrPlatformOnline.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(ZrPlatformOnlineTest, CallbacksQueuedAnywhereRunOnTheCallingThreadInOrder) {
    ASSERT_TRUE(ZrPlatformOnline::init());
    std::vector<int> ran;
    std::thread::id where;
    std::thread other([&] {
        ZrPlatformOnline::queueCallback([&] { ran.push_back(1); where = std::this_thread::get_id(); });
        ZrPlatformOnline::queueCallback([&] {
            ran.push_back(2);
            // Queued by a callback: runs on the next pass.
            ZrPlatformOnline::queueCallback([&] { ran.push_back(3); });
        });
    });
    other.join();
    EXPECT_TRUE(ran.empty());
    ZrPlatformOnline::runCallbacks();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(where, std::this_thread::get_id());
    ZrPlatformOnline::runCallbacks();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

    // After shutdown nothing is queued or run; a refused start stays down.
    ZrPlatformOnline::queueCallback([&] { ran.push_back(4); });
    ZrPlatformOnline::shutdown();
    ZrPlatformOnline::runCallbacks();
    EXPECT_EQ(ran.size(), 3u);
    ZrPlatformOnline::setFailInit(true);
    EXPECT_FALSE(ZrPlatformOnline::init());
    EXPECT_FALSE(ZrPlatformOnline::isRunning());
    ZrPlatformOnline::setFailInit(false);
}

TEST(ZrPlatformOnlineTest, AchievementsAreSetOnlyWhileTheStatsCanBeRead) {
    ZrPlatformOnline::clearAchievements();
    EXPECT_FALSE(ZrPlatformOnline::requestStats()); // not running
    EXPECT_FALSE(ZrPlatformOnline::setAchievement("FIRST_CLEAR"));
    ASSERT_TRUE(ZrPlatformOnline::init());
    EXPECT_TRUE(ZrPlatformOnline::requestStats());
    EXPECT_TRUE(ZrPlatformOnline::setAchievement("FIRST_CLEAR"));
    EXPECT_TRUE(ZrPlatformOnline::setAchievement("FIRST_CLEAR")); // again: still set
    EXPECT_FALSE(ZrPlatformOnline::setAchievement(""));
    EXPECT_FALSE(ZrPlatformOnline::setAchievement(nullptr));
    EXPECT_TRUE(ZrPlatformOnline::isAchievementSet("FIRST_CLEAR"));
    EXPECT_FALSE(ZrPlatformOnline::isAchievementSet("OTHER"));
    EXPECT_FALSE(ZrPlatformOnline::isAchievementSet(nullptr));
    ZrPlatformOnline::setFailStats(true);
    EXPECT_FALSE(ZrPlatformOnline::requestStats());
    EXPECT_FALSE(ZrPlatformOnline::setAchievement("OTHER"));
    ZrPlatformOnline::setFailStats(false);
    ZrPlatformOnline::clearAchievements();
    EXPECT_FALSE(ZrPlatformOnline::isAchievementSet("FIRST_CLEAR"));
    ZrPlatformOnline::shutdown();
}

} // namespace
