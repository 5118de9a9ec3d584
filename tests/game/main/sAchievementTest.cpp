#include "engine/network/ZrNetMediator.h"
#include "engine/network/nAchievement.h"
#include "engine/network/sNetwork.h"
#include "game/main/sAchievement.h"
#include "platform/online/ZrPlatformOnline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace {

/// Records the award-list answers the achievement object gives.
class AwardRecorder : public nNetwork::nAchievement::Listener {
public:
    void onNtcAwardList(uint32_t, uint32_t id, int32_t result) override { mAnswers.emplace_back(id, result); }
    std::vector<std::pair<uint32_t, int32_t>> mAnswers;
};

// A running local platform, the network system and a started achievement system whose
// start-up and start answers have arrived.
class sAchievementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZrPlatformOnline::setFailStats(false);
        ASSERT_TRUE(ZrPlatformOnline::init());
        ZrPlatformOnline::clearAchievements();
    }
    void TearDown() override {
        ZrPlatformOnline::setFailStats(false);
        ZrPlatformOnline::shutdown();
    }
    /// Starts the system and lets the start-up and start answers arrive.
    void startReady() {
        mAchievement.start();
        ASSERT_NE(object(), nullptr);
        ZrPlatformOnline::runCallbacks(); // start-up answer: start requested
        ZrPlatformOnline::runCallbacks(); // start answer
        ASSERT_EQ(object()->getState(), nNetwork::nAchievement::Object::STATE_READY);
        ASSERT_TRUE(object()->addListener(&mRecorder));
    }
    nNetwork::nAchievement::Object* object() { return mNetwork.getAchievement(); }

    sNetwork mNetwork;
    sAchievement mAchievement;
    AwardRecorder mRecorder;
};

TEST_F(sAchievementTest, StartRegistersTheListenerAndHandsOverTheIdentifiers) {
    startReady();
    EXPECT_EQ(mAchievement.mListener.mpOwner.load(), &mAchievement);
    EXPECT_EQ(ZrNetMediator::getAchievementCount(), sAchievement::ID_NUM);
    EXPECT_STREQ(ZrNetMediator::getAchievementName(41), sAchievement::getPlatformName(41));
    EXPECT_EQ(ZrNetMediator::getAchievementName(42), nullptr);
    // Distinct non-empty names, upper case and underscores only.
    for (uint32_t i = 0; i < sAchievement::ID_NUM; ++i) {
        const char* name = sAchievement::getPlatformName(i);
        ASSERT_NE(name, nullptr);
        ASSERT_GT(std::strlen(name), 0u);
        for (const char* c = name; *c; ++c) EXPECT_TRUE((*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_') << name;
        for (uint32_t j = 0; j < i; ++j) EXPECT_STRNE(name, sAchievement::getPlatformName(j));
    }
}

TEST_F(sAchievementTest, AnIdReportedTwiceIsSentTwiceThenIgnoredOnceConfirmed) {
    startReady();
    mAchievement.unlock(5);
    mAchievement.unlock(5);
    EXPECT_EQ(mAchievement.mRequestState, sAchievement::REQUEST_SEND);
    mAchievement.move();
    EXPECT_EQ(mAchievement.mRequestState, sAchievement::REQUEST_NONE);
    EXPECT_EQ(mAchievement.mSendList[0], 2u);
    EXPECT_EQ(mAchievement.mSendList[1], 5u);
    EXPECT_EQ(mAchievement.mSendList[2], 5u);
    EXPECT_EQ(mAchievement.mQueue[0], 0u);
    ZrPlatformOnline::runCallbacks();
    ASSERT_EQ(mRecorder.mAnswers.size(), 2u);
    EXPECT_EQ(mRecorder.mAnswers[0], std::make_pair(5u, 0));
    EXPECT_TRUE(mAchievement.isUnlocked(5));
    EXPECT_EQ(mAchievement.mUnlockedBits[0].load(), 1u << 5);
    EXPECT_TRUE(ZrPlatformOnline::isAchievementSet(sAchievement::getPlatformName(5)));

    mAchievement.unlock(5);
    EXPECT_EQ(mAchievement.mQueue[0], 0u);
    EXPECT_EQ(mAchievement.mRequestState, sAchievement::REQUEST_NONE);
}

TEST_F(sAchievementTest, IdFortyIsBitEightOfTheSecondWord) {
    startReady();
    mAchievement.unlock(40);
    mAchievement.move();
    ZrPlatformOnline::runCallbacks();
    EXPECT_EQ(mAchievement.mUnlockedBits[0].load(), 0u);
    EXPECT_EQ(mAchievement.mUnlockedBits[1].load(), 1u << 8);
    mAchievement.unlock(40);
    EXPECT_EQ(mAchievement.mQueue[0], 0u);
}

TEST_F(sAchievementTest, ABusyFrameKeepsTheQueueForOneListOnTheNextReadyFrame) {
    startReady();
    mAchievement.unlock(3);
    ASSERT_TRUE(object()->award(0, 7)); // a request of someone else is outstanding
    EXPECT_FALSE(object()->awardList(0, mAchievement.mSendList));
    mAchievement.move();
    EXPECT_EQ(mAchievement.mQueue[0], 1u);
    EXPECT_EQ(mAchievement.mRequestState, sAchievement::REQUEST_SEND);
    mAchievement.unlock(4);
    ZrPlatformOnline::runCallbacks(); // the award is answered: ready again
    EXPECT_TRUE(mRecorder.mAnswers.empty());
    mAchievement.move();
    ASSERT_EQ(mAchievement.mSendList[0], 2u);
    EXPECT_EQ(mAchievement.mSendList[1], 3u);
    EXPECT_EQ(mAchievement.mSendList[2], 4u);
    ZrPlatformOnline::runCallbacks();
    EXPECT_EQ(mRecorder.mAnswers.size(), 2u);
    EXPECT_TRUE(mAchievement.isUnlocked(3));
    EXPECT_TRUE(mAchievement.isUnlocked(4));
}

TEST_F(sAchievementTest, AFailedEntryStaysUnconfirmedAndIsQueuedAgainOnTheNextReport) {
    startReady();
    ZrPlatformOnline::setFailStats(true);
    mAchievement.unlock(9);
    mAchievement.move();
    ZrPlatformOnline::runCallbacks();
    ASSERT_EQ(mRecorder.mAnswers.size(), 1u);
    EXPECT_NE(mRecorder.mAnswers[0].second, 0);
    EXPECT_FALSE(mAchievement.isUnlocked(9));
    mAchievement.unlock(9);
    EXPECT_EQ(mAchievement.mQueue[0], 1u);
}

TEST_F(sAchievementTest, AFailedStartUpShutsTheServiceDownAfterOneFrame) {
    ZrPlatformOnline::setFailStats(true);
    mAchievement.start();
    ASSERT_NE(object(), nullptr);
    ZrPlatformOnline::runCallbacks(); // the failed start-up answer
    EXPECT_EQ(mAchievement.mListener.mpOwner.load(), nullptr);
    EXPECT_NE(object(), nullptr);
    mAchievement.move();
    EXPECT_EQ(object(), nullptr);
    mAchievement.unlock(2);
    EXPECT_EQ(mAchievement.mQueue[0], 0u);
    mAchievement.move(); // nothing left to do
}

TEST_F(sAchievementTest, WithoutTheServiceOrWithABadIdNothingIsQueued) {
    mAchievement.unlock(1); // not started: no achievement object
    EXPECT_EQ(mAchievement.mQueue[0], 0u);
    startReady();
    mAchievement.unlock(42);
    mAchievement.unlock(0xFFFFFFFFu);
    EXPECT_EQ(mAchievement.mQueue[0], 0u);
    EXPECT_EQ(mAchievement.mRequestState, sAchievement::REQUEST_NONE);
    // No send requested: flush sends nothing and the object stays ready.
    mAchievement.flush();
    EXPECT_EQ(object()->getState(), nNetwork::nAchievement::Object::STATE_READY);
}

TEST_F(sAchievementTest, AFullQueueDropsFurtherIdsWithoutWritingPastIt) {
    startReady();
    ASSERT_TRUE(object()->award(0, 0)); // keeps the object busy
    for (uint32_t i = 0; i < sAchievement::QUEUE_MAX + 5; ++i) mAchievement.unlock(i % sAchievement::ID_NUM);
    EXPECT_EQ(mAchievement.mQueue[0], sAchievement::QUEUE_MAX);
    EXPECT_EQ(mAchievement.mDroppedNum, 5u);
    EXPECT_EQ(mAchievement.mQueue[sAchievement::QUEUE_MAX], (sAchievement::QUEUE_MAX - 1) % sAchievement::ID_NUM);
    ZrPlatformOnline::runCallbacks();
    mAchievement.move();
    EXPECT_EQ(mAchievement.mSendList[0], sAchievement::QUEUE_MAX);
    ZrPlatformOnline::runCallbacks();
    EXPECT_EQ(mRecorder.mAnswers.size(), sAchievement::QUEUE_MAX);
    for (uint32_t i = 0; i < sAchievement::ID_NUM; ++i) EXPECT_TRUE(mAchievement.isUnlocked(i)) << i;
}

TEST(sAchievementObjectTest, ListenerSlotsAndAnswersAfterShutdown) {
    ASSERT_TRUE(ZrPlatformOnline::init());
    {
        sNetwork network;
        network.bootupAchievement();
        nNetwork::nAchievement::Object* object = network.getAchievement();
        ASSERT_NE(object, nullptr);
        AwardRecorder listeners[nNetwork::nAchievement::Object::LISTENER_NUM + 1];
        for (uint32_t i = 0; i < nNetwork::nAchievement::Object::LISTENER_NUM; ++i) EXPECT_TRUE(object->addListener(&listeners[i]));
        EXPECT_TRUE(object->addListener(&listeners[0])); // already there
        EXPECT_FALSE(object->addListener(&listeners[nNetwork::nAchievement::Object::LISTENER_NUM]));
        EXPECT_FALSE(object->addListener(nullptr));
        object->removeListener(&listeners[3]);
        EXPECT_TRUE(object->addListener(&listeners[nNetwork::nAchievement::Object::LISTENER_NUM]));
        // An answer queued for an object that was shut down is dropped.
        network.shutdownAchievement();
        EXPECT_EQ(network.getAchievement(), nullptr);
        ZrPlatformOnline::runCallbacks();
    }
    ZrPlatformOnline::shutdown();
}

TEST(sAchievementObjectTest, AnswersOnTheCallbackThreadNeverMeetAShutDownObject) {
    ASSERT_TRUE(ZrPlatformOnline::init());
    std::atomic<bool> done{false};
    std::thread callbacks([&done] {
        while (!done.load()) ZrPlatformOnline::runCallbacks();
    });
    {
        sNetwork network;
        for (int round = 0; round < 200; ++round) {
            sAchievement achievement;
            achievement.start();
            for (int frame = 0; frame < 5; ++frame) {
                achievement.unlock(static_cast<uint32_t>(round % sAchievement::ID_NUM));
                achievement.move();
            }
        } // each round's object is shut down with answers possibly under way
    }
    done.store(true);
    callbacks.join();
    ZrPlatformOnline::shutdown();
}

} // namespace
