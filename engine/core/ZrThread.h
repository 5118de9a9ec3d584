#pragma once
// A named worker thread whose body is a virtual operation.
//
// The thread exists from construction on but waits until `start`; `stop`
// sets a flag that the body polls between pieces of work and then waits for
// the thread to end; deleting the object always waits for the thread.
//
//   class cLoader : public ZrThread {
//       void run(int32_t) override {
//           while (!isStopRequested()) doOnePieceOfWork();
//       }
//   public:
//       ~cLoader() override { stop(); }   // before the members the body uses go away
//   };
//
// A subclass whose body touches its own members must call `stop` in its own
// destructor: by the time the base destructor runs, the subclass part is gone.
// `stop` must not be called from the body itself.

#include "engine/core/ZrCriticalSection.h"
#include "engine/core/ZrObject.h"

#include <atomic>
#include <cstdint>
#include <semaphore>
#include <thread>

class ZrThread : public ZrObject {
    ZR_DTI_DECLARE(ZrThread)

    static constexpr uint32_t NAME_SIZE = 64;

    enum State : uint32_t {
        STATE_CREATED = 0,  ///< waiting for `start`
        STATE_RUNNING = 1,
        STATE_FINISHED = 2, ///< the body returned, or `stop` saw the thread end
    };

    /// Creates the thread, waiting for `start`. The stack size is advisory: threads get the
    /// platform's default stack. A null name gives "ZrThread"; longer names keep 63 characters.
    explicit ZrThread(uint32_t stackSize = 4096, int32_t userValue = 0, const char* name = nullptr);
    /// Stops the thread and waits for it to end.
    ~ZrThread() override;
    ZrThread(const ZrThread&) = delete;
    ZrThread& operator=(const ZrThread&) = delete;

    /// The body, run once on the thread with the user value; empty here.
    virtual void run(int32_t userValue);

    /// Lets the thread run; only the first call has an effect.
    void start();
    /// Sets the stop request and waits for the thread to end (a thread never started ends
    /// without running its body). A second call returns at once. Not from the body.
    void stop();
    /// True once a stop was requested; the body polls it. Any thread may call it.
    bool isStopRequested() const { return mbStopRequest.load(std::memory_order_acquire); }
    /// Sets the thread's priority, given on the scale -15 (idle) .. 0 (normal) .. 15
    /// (time critical); each step is five steps of the thread's nice value, clamped to
    /// -20..19. True when the system accepted it; false once the thread has ended.
    [[nodiscard]] bool setPriority(int32_t priority);

    const char* getName() const { return mName; }
    int32_t getUserValue() const { return mUserValue; }
    uint32_t getStackSize() const { return mStackSize; }
    /// The state word (see State), read under the lock.
    uint32_t getState() const;

private:
    static void entry(ZrThread* self);

    mutable ZrCriticalSection mLock;
    int32_t mUserValue;
    std::atomic<bool> mbStopRequest{false};
    char mName[NAME_SIZE];
    uint32_t mState = STATE_CREATED;
    uint32_t mStackSize;
    bool mbExited = false;                ///< the entry has returned or is about to (under the lock)
    std::atomic<int32_t> mSystemId{0};    ///< the system's id of the thread, once it runs
    std::binary_semaphore mResume{0};     ///< released by the first start
    std::mutex mJoinLock;
    std::thread mThread;                  ///< last: created when every other member exists
};
