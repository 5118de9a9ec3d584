#include "engine/core/ZrThread.h"

#include "engine/core/ZrAssert.h"
#include "engine/core/ZrLog.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

// Its construction starts a thread.
ZR_DTI_DEFINE(ZrThread, ZrObject, ZrDTI::FLAG_NOT_FROM_FILES)

ZrThread::ZrThread(uint32_t stackSize, int32_t userValue, const char* name)
    : mUserValue(userValue), mStackSize(stackSize) {
    const char* text = name ? name : "ZrThread";
    const size_t len = std::min(std::strlen(text), size_t(NAME_SIZE - 1));
    std::memcpy(mName, text, len);
    mName[len] = 0;
    try {
        mThread = std::thread(&ZrThread::entry, this);
    } catch (const std::system_error& e) {
        ZrLog::print("ZrThread: cannot create thread \"%s\": %s\n", mName, e.what());
        std::lock_guard<ZrCriticalSection> guard(mLock);
        mbExited = true;
        return;
    }
    // The thread exists once it has told its id.
    mSystemId.wait(0);
}

ZrThread::~ZrThread() {
    stop();
    // A second stop from elsewhere may still be waiting; the thread is joined exactly once.
    std::lock_guard<std::mutex> join(mJoinLock);
    if (mThread.joinable()) mThread.join();
}

void ZrThread::run(int32_t) {}

void ZrThread::start() {
    std::lock_guard<ZrCriticalSection> guard(mLock);
    if (mState != STATE_CREATED) return;
    mState = STATE_RUNNING;
    mResume.release();
}

void ZrThread::stop() {
    {
        std::lock_guard<ZrCriticalSection> guard(mLock);
        if (mbStopRequest.load(std::memory_order_relaxed)) return;
        ZR_ASSERT_MSG(!mThread.joinable() || mThread.get_id() != std::this_thread::get_id(),
                      "ZrThread::stop() called from the thread's own body");
        if (mThread.joinable() && mThread.get_id() == std::this_thread::get_id()) return;
        mbStopRequest.store(true, std::memory_order_release);
        // A thread that never started runs now, sees the request and ends at once.
        if (mState == STATE_CREATED) {
            mState = STATE_RUNNING;
            mResume.release();
        }
    }
    {
        std::lock_guard<std::mutex> join(mJoinLock);
        if (mThread.joinable()) mThread.join();
    }
    std::lock_guard<ZrCriticalSection> guard(mLock);
    mState = STATE_FINISHED;
}

bool ZrThread::setPriority(int32_t priority) {
    const int nice = std::clamp(-priority * 5, -20, 19);
    // Under the lock the thread cannot pass its exit, so its id still names it.
    std::lock_guard<ZrCriticalSection> guard(mLock);
    if (mbExited) return false;
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(mSystemId.load()), nice) == 0;
}

uint32_t ZrThread::getState() const {
    std::lock_guard<ZrCriticalSection> guard(mLock);
    return mState;
}

void ZrThread::entry(ZrThread* self) {
    self->mSystemId.store(static_cast<int32_t>(::gettid()));
    self->mSystemId.notify_all();
    self->mResume.acquire();
    if (!self->isStopRequested()) {
        {
            std::lock_guard<ZrCriticalSection> guard(self->mLock);
            self->mState = STATE_RUNNING;
        }
        self->run(self->mUserValue);
        std::lock_guard<ZrCriticalSection> guard(self->mLock);
        self->mState = STATE_FINISHED;
    }
    std::lock_guard<ZrCriticalSection> guard(self->mLock);
    self->mbExited = true;
}
