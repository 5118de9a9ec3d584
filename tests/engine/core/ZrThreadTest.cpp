#include "engine/core/ZrThread.h"

#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <semaphore>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace {

// Records what its body saw; the body runs until a stop is requested.
class cPollingThread : public ZrThread {
public:
    using ZrThread::ZrThread;
    ~cPollingThread() override { stop(); }
    void run(int32_t userValue) override {
        mSeenUser = userValue;
        mRuns.fetch_add(1);
        mStarted.release();
        while (!isStopRequested()) std::this_thread::yield();
    }
    std::atomic<int32_t> mSeenUser{-1};
    std::atomic<int> mRuns{0};
    std::binary_semaphore mStarted{0};
};

} // namespace

TEST(ZrThread, RunsTheBodyOnceWithTheUserValueUntilStopped) {
    cPollingThread t(0x10000, 42, "worker");
    EXPECT_EQ(t.getState(), ZrThread::STATE_CREATED);
    EXPECT_EQ(t.mRuns.load(), 0);

    t.start();
    t.mStarted.acquire();
    EXPECT_EQ(t.getState(), ZrThread::STATE_RUNNING);
    EXPECT_FALSE(t.isStopRequested());
    t.start(); // later starts do nothing
    t.stop();
    EXPECT_TRUE(t.isStopRequested());
    EXPECT_EQ(t.getState(), ZrThread::STATE_FINISHED);
    EXPECT_EQ(t.mRuns.load(), 1);
    EXPECT_EQ(t.mSeenUser.load(), 42);
}

TEST(ZrThread, NeverStartedThreadEndsWithoutRunningItsBody) {
    auto* t = new cPollingThread(0x10000, 1, nullptr);
    std::atomic<int>* runs = &t->mRuns;
    EXPECT_EQ(runs->load(), 0);
    t->stop();
    EXPECT_EQ(t->getState(), ZrThread::STATE_FINISHED);
    EXPECT_EQ(runs->load(), 0);
    delete t;

    // Deleted without any stop: the destructor ends it the same way.
    { cPollingThread never(0x10000, 1, nullptr); }
}

// The second stop returns at once, even while the first still waits for the body.
TEST(ZrThread, SecondStopReturnsAtOnce) {
    class cStubborn : public ZrThread {
    public:
        cStubborn() : ZrThread(0x10000, 0, "stubborn") {}
        ~cStubborn() override { stop(); }
        void run(int32_t) override {
            mInBody.count_down();
            mRelease.acquire(); // ignores the stop request until released
        }
        std::latch mInBody{1};
        std::binary_semaphore mRelease{0};
    } t;
    t.start();
    t.mInBody.wait();

    std::thread firstStopper([&] { t.stop(); });
    while (!t.isStopRequested()) std::this_thread::yield();
    t.stop(); // returns although the body still runs
    EXPECT_EQ(t.getState(), ZrThread::STATE_RUNNING);
    t.mRelease.release();
    firstStopper.join();
    EXPECT_EQ(t.getState(), ZrThread::STATE_FINISHED);
}

TEST(ZrThread, NameIsCutTo63Characters) {
    const std::string longName(100, 'n');
    ZrThread a(0x10000, 0, longName.c_str());
    EXPECT_EQ(std::string(a.getName()), longName.substr(0, 63));
    ZrThread b(0x10000, 0, nullptr);
    EXPECT_STREQ(b.getName(), "ZrThread");
}

TEST(ZrThread, TypeRecordCreatesADefaultThread) {
    ZrObject* o = ZrThread::DTI.newInstance();
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->isKindOf(&ZrThread::DTI));
    auto* t = static_cast<ZrThread*>(o);
    EXPECT_STREQ(t->getName(), "ZrThread");
    EXPECT_EQ(t->getUserValue(), 0);
    EXPECT_EQ(t->getStackSize(), 4096u);
    t->start(); // the base body is empty and returns at once
    t->stop();
    EXPECT_EQ(t->getState(), ZrThread::STATE_FINISHED);
    delete t;
}

TEST(ZrThread, PriorityReachesTheThread) {
    class cNiceReader : public ZrThread {
    public:
        cNiceReader() : ZrThread(0x10000, 0, "nice") {}
        ~cNiceReader() override { stop(); }
        void run(int32_t) override {
            mNice = ::getpriority(PRIO_PROCESS, 0);
            mDone.count_down();
        }
        int mNice = 0;
        std::latch mDone{1};
    } t;
    // Lowering a thread's priority is always allowed.
    EXPECT_TRUE(t.setPriority(-1));
    t.start();
    t.mDone.wait(); // a stop that comes before the body starts would skip it
    t.stop();
    EXPECT_EQ(t.mNice, 5);
    EXPECT_FALSE(t.setPriority(0)); // the thread has ended
}
