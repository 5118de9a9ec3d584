#include "engine/app/cSystem.h"
#include "engine/app/sSyncPoint.h"
#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrPropertyList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class cTestSystem : public cSystem {
public:
    void setOwnLock(bool on) { mbOwnLock = on; }
};

// Whether another thread could take the system's lock at this moment.
bool lockFreeForOthers(cSystem& s) {
    bool got = false;
    std::thread t([&] {
        got = s.getLock().tryEnter();
        if (got) s.getLock().leave();
    });
    t.join();
    return got;
}

} // namespace

TEST(cSystem, LocksOnlyWithItsOwnFlagOrDuringAParallelBatch) {
    cTestSystem s;
    ASSERT_FALSE(cSystem::isJobMode());
    // Outside a batch a system without its own flag runs unlocked.
    s.lock();
    EXPECT_TRUE(lockFreeForOthers(s));
    s.unlock();

    // During a batch a job takes the lock, and the allocators switch with it.
    cSystem::setJobMode(true);
    EXPECT_TRUE(gZrJobMode.load());
    std::atomic<bool> held{false};
    std::thread job([&] {
        s.lock();
        held = s.getLock().isHeldByCaller();
        s.unlock();
    });
    job.join();
    EXPECT_TRUE(held);
    s.lock();
    EXPECT_FALSE(lockFreeForOthers(s));
    s.lock(); // re-entrant for its owner
    s.unlock();
    EXPECT_FALSE(lockFreeForOthers(s));
    s.unlock();
    EXPECT_TRUE(lockFreeForOthers(s));
    cSystem::setJobMode(false);
    EXPECT_FALSE(gZrJobMode.load());

    // A system with its own flag always locks.
    s.setOwnLock(true);
    s.lock();
    EXPECT_FALSE(lockFreeForOthers(s));
    s.unlock();
}

TEST(cSystem, RecordsAndDefaults) {
    EXPECT_EQ(ZrDTI::findByName("cSystem"), &cSystem::DTI);
    EXPECT_TRUE(cSystem::DTI.isAbstract());
    EXPECT_EQ(cSystem::DTI.getParent(), &ZrObject::DTI);
    EXPECT_EQ(ZrDTI::findByName("sSyncPoint")->getParent(), &cSystem::DTI);
    EXPECT_EQ(ZrDTI::findByName("sSyncPoint::syncPointElement")->getParent(), &ZrObject::DTI);
    cTestSystem s;
    EXPECT_TRUE(s.isAlive());
    EXPECT_EQ(s.notifyProperty(nullptr), 0u);
    ZrPropertyList list;
    s.createProperty(&list);
    s.createMenu(&list);
    EXPECT_EQ(list.getCount(), 0u);
}

// ---------------------------------------------------------------------------

namespace {

class cMortal : public ZrObject {
public:
    bool isAlive() override { return mAlive; }
    bool mAlive = true;
};

std::vector<std::string> sCalls;

void record(ZrObject* object, void* argument) {
    sCalls.push_back(std::string(static_cast<const char*>(argument)) + (object ? "+object" : ""));
}

class sSyncPointTest : public ::testing::Test {
protected:
    void SetUp() override { sCalls.clear(); }
    sSyncPoint mSync;
};

} // namespace

TEST_F(sSyncPointTest, InertUntilPublished) {
    EXPECT_EQ(sSyncPoint::getInstance(), nullptr);
    EXPECT_FALSE(mSync.addCallback(1, nullptr, record, (void*)"a"));
    mSync.signal(1); // no queues: nothing to run
    EXPECT_EQ(mSync.getCurrentPoint(), 1u);
    { sSyncPoint::Scope scope(2); } // no published instance: nothing happens
    EXPECT_EQ(mSync.getCurrentPoint(), 1u);
    // Too small a pool for one entry per point is refused.
    EXPECT_FALSE(mSync.publish(5));
    EXPECT_EQ(sSyncPoint::getInstance(), nullptr);
}

TEST_F(sSyncPointTest, SignalRunsTheQueueOfThePointInOrder) {
    ASSERT_TRUE(mSync.publish(24)); // four entries per point
    EXPECT_EQ(sSyncPoint::getInstance(), &mSync);
    EXPECT_EQ(sSyncPoint::getPoolSize(), 24u);
    cMortal alive;
    EXPECT_TRUE(mSync.addCallback(1, nullptr, record, (void*)"first"));
    EXPECT_TRUE(mSync.addCallback(1, &alive, record, (void*)"second"));
    EXPECT_TRUE(mSync.addCallback(3, nullptr, record, (void*)"other point"));
    EXPECT_FALSE(mSync.addCallback(6, nullptr, record, (void*)"no such point"));
    EXPECT_FALSE(mSync.addCallback(1, nullptr, nullptr, nullptr));

    { sSyncPoint::Scope scope(1); }
    EXPECT_EQ(mSync.getCurrentPoint(), 1u);
    EXPECT_EQ(sCalls, (std::vector<std::string>{"first", "second+object"}));
    EXPECT_EQ(mSync.getElement(1).mCallbackRPtr, 2u);

    // Signalling again finds the next entry empty and runs nothing.
    mSync.signal(1);
    EXPECT_EQ(sCalls.size(), 2u);
    mSync.signal(3);
    EXPECT_EQ(sCalls.back(), "other point");
    mSync.signal(9); // unknown points are ignored
    EXPECT_EQ(mSync.getCurrentPoint(), 3u);
}

TEST_F(sSyncPointTest, DeadObjectsEntryIsDroppedWithoutACall) {
    ASSERT_TRUE(mSync.publish(12));
    cMortal dead;
    dead.mAlive = false;
    ASSERT_TRUE(mSync.addCallback(0, &dead, record, (void*)"dead"));
    ASSERT_TRUE(mSync.addCallback(0, nullptr, record, (void*)"after"));
    mSync.signal(0);
    EXPECT_EQ(sCalls, std::vector<std::string>{"after"});
    mSync.signal(0);
    EXPECT_EQ(sCalls.size(), 1u) << "the dropped entry was cleared";
}

TEST_F(sSyncPointTest, QueuesAreRingsThatRefuseWhenFull) {
    ASSERT_TRUE(mSync.publish(18)); // three entries per point
    for (int round = 0; round < 3; ++round) {
        sCalls.clear();
        EXPECT_TRUE(mSync.addCallback(2, nullptr, record, (void*)"a"));
        EXPECT_TRUE(mSync.addCallback(2, nullptr, record, (void*)"b"));
        EXPECT_TRUE(mSync.addCallback(2, nullptr, record, (void*)"c"));
        EXPECT_FALSE(mSync.addCallback(2, nullptr, record, (void*)"d")) << "round " << round;
        mSync.signal(2);
        EXPECT_EQ(sCalls, (std::vector<std::string>{"a", "b", "c"})) << "round " << round;
    }
}

TEST_F(sSyncPointTest, CallbackMayQueueForItsOwnPoint) {
    ASSERT_TRUE(mSync.publish(24));
    static sSyncPoint* sync;
    sync = &mSync;
    ASSERT_TRUE(mSync.addCallback(
        4, nullptr, [](ZrObject*, void*) { sync->addCallback(4, nullptr, record, (void*)"queued inside"); }, nullptr));
    mSync.signal(4);
    // The new entry sits right behind the one that ran, so the same signal reaches it.
    EXPECT_EQ(sCalls, std::vector<std::string>{"queued inside"});
}

TEST_F(sSyncPointTest, PropertyList) {
    ASSERT_TRUE(mSync.publish(60));
    ZrPropertyList list;
    mSync.createProperty(&list);
    ZrProperty* pool = list.find("Pool size");
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->mAttr, 0x0003);
    EXPECT_EQ(*static_cast<uint32_t*>(pool->mpLocation), 60u);
    ZrProperty* info = list.find("mCallbackInfo");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mAttr, 0x0023);
    EXPECT_EQ(info->mCount, 6u);

    ZrPropertyList element;
    const_cast<sSyncPoint::syncPointElement&>(mSync.getElement(0)).createProperty(&element);
    ASSERT_EQ(element.getCount(), 2u);
    EXPECT_STREQ(element.getAt(0)->mName, "mCallbackWPtr");
    EXPECT_STREQ(element.getAt(1)->mName, "mCallbackRPtr");
}

TEST_F(sSyncPointTest, CreatedThroughItsRecord) {
    ZrObject* object = ZrDTI::findByName("sSyncPoint")->newInstance();
    ASSERT_NE(object, nullptr);
    auto* sync = static_cast<sSyncPoint*>(object);
    EXPECT_TRUE(sync->needsLock()) << "the sync-point system always locks";
    ASSERT_TRUE(sync->publish(6));
    EXPECT_EQ(sSyncPoint::getInstance(), sync);
    delete object;
    EXPECT_EQ(sSyncPoint::getInstance(), nullptr);
}
