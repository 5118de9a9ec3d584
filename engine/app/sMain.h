#pragma once
// The main system: the first system created on the game thread and the owner of
// the frame.
//
// Frame. `move` paces the frame against a nominal 60 frames per second and
// hands out `mDeltaTime`, the frame's length in nominal frames (1.0 = 1/60 s)
// already scaled by `mGlobalSpeed`. Time is accumulated in counter ticks x
// frames per second, so one nominal frame is worth the counter frequency and no
// division happens per frame but the delta's. Two modes:
//   - variable (default): the frame is at least 1/`mMaxFps` s long; longer frames
//     give larger deltas up to `mDeltaTimeLimite`, the rest is carried to the next
//     frames; a stall over `mDeltaTimeBorder` frames counts as one frame and the
//     excess is summed in `mDelayFrame`;
//   - fixed step (`mFrameWait`): every frame waits for its 1/60 s slot and counts
//     as exactly one frame; time lost to a slow frame is dropped.
// The clock is the performance counter of ZrPerformance and the waits go through
// `ZrPerformance::sleep`, so tests drive the frame with a simulated clock.
//
// Jobs. A batch of small jobs runs on the game thread and up to 15 job workers:
//
//   sMain* m = sMain::getInstance();
//   for (cPart& p : parts) m->addJob(&p, sMain::method<&cPart::update>());
//   m->executeJob(sMain::JOB_CALL);        // returns when every job has run
//
// The workers are created at the first batch; `mJobThreadNum` threads (the game
// thread included) take part, claiming jobs with one atomic increment each.
// While a batch runs on several threads the job mode of cSystem is on, so every
// system takes its lock. A batch of one job, or any batch when one thread is
// asked for, runs inline on the calling thread.
//
// Waiting. A busy machine (a browser, a compositor, tests run side by side) may
// not run a woken worker for milliseconds. So the batch's owner never waits for
// a worker that has not started on the batch: it runs the batch's jobs itself,
// then closes the batch and waits only for the workers inside it to finish the
// jobs they took. A worker that wakes after that finds its batch closed and goes
// back to wait without reading the table. Every wait spins briefly with the
// processor's pause, then yields a few times, then sleeps.
//
// Delayed jobs. `addDelayJob` queues a call into a ring of 4,096 entries that
// min(logical processors, 8) background workers work through; the returned
// ticket tells when the job has finished (`isDelayJobFinished`).
//
// Threads: construction, `move`, batches and the settings run on the game thread;
// `addDelayJob` and the ticket test may be called from any thread.

#include "engine/app/cSystem.h"
#include "engine/core/ZrPerformance.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <semaphore>
#include <thread>

class ZrStream;

class sMain : public cSystem {
    ZR_DTI_DECLARE(sMain)

    static constexpr uint32_t JOB_THREAD_MAX = 16;       ///< thread records of batches; 0 is the game thread
    static constexpr uint32_t DELAY_THREAD_MAX = 8;
    static constexpr uint32_t DELAY_JOB_NUM = 4096;      ///< entries of the delayed-job ring
    static constexpr uint32_t JOB_WIDE_MAX = 2698;       ///< wide entries the job table holds
    static constexpr uint32_t JOB_NARROW_MAX = 8096;     ///< narrow entries the job table holds

    /// A word handed to a job: an argument or a thread's context.
    using Word = uintptr_t;
    /// A job's function, called with the job's object first; cast to the form of the
    /// batch's kind before the call (see the kinds below). `method` makes one from a
    /// member function.
    using JobFunction = void (*)();

    /// Calling forms of a batch (`executeJob`) and of delayed jobs.
    enum JobKind : uint32_t {
        JOB_CALL = 0,             ///< narrow entry; method()
        JOB_CALL_CONTEXT = 1,     ///< narrow entry; method(thread context)
        JOB_CALL_ARG = 2,         ///< wide entry; method(first argument); delayed kind 0
        JOB_CALL_ARG2 = 3,        ///< wide entry; method(first argument, second argument)
        JOB_CALL_ARG_ALT = 4,     ///< wide entry; method(first argument)
        JOB_CALL_CONTEXT_ARG = 5, ///< wide entry; method(thread context, first argument)
    };
    /// Kinds of delayed jobs; other values are skipped.
    static constexpr uint32_t DELAY_CALL_ARG = 0;  ///< method(first argument)
    static constexpr uint32_t DELAY_CALL_ARG2 = 2; ///< method(first argument, second argument)

    /// The narrow form of a job entry (kinds 0 and 1).
    struct NarrowJob {
        void* mpObject;
        JobFunction mpMethod;
    };
    /// The wide form (kinds 2 to 5 and delayed jobs).
    struct Job {
        void* mpObject;
        JobFunction mpMethod;
        Word mArg0;
        Word mArg1;
        uint32_t mDelayKind;
    };

    /// A member function as a job function: `sMain::method<&cThing::update>()`. The
    /// function's parameters must be the words of the batch's kind.
    template <auto Method>
    static JobFunction method();

    /// Processor feature bits of `mCPUCaps`.
    enum CpuCaps : uint32_t {
        CPU_MMX = 0x01,
        CPU_MMX_AMD = 0x02,
        CPU_SSE = 0x04,
        CPU_SSE2 = 0x08,
        CPU_SSE3 = 0x10,
        CPU_3DNOW = 0x20,
        CPU_3DNOW_EXT = 0x40,
    };

    /// The registers of one processor identification leaf.
    struct CpuidRegs {
        uint32_t mEax, mEbx, mEcx, mEdx;
    };
    /// Reads leaf `leaf`; false when the processor has no identification instruction.
    using CpuidSource = bool (*)(uint32_t leaf, CpuidRegs* out);
    /// What the identification leaves tell.
    struct ProcessorInfo {
        uint32_t mCaps = 0;
        uint32_t mCoreNum = 1;
        bool mMultiThreading = false;
    };
    /// Decodes features and cores from the identification leaves, for a machine with
    /// `logical` logical processors.
    [[nodiscard]] static ProcessorInfo decodeProcessor(CpuidSource source, uint32_t logical);
    /// Copies a processor name into `out` (`size` bytes, terminated): leading spaces
    /// dropped, each run of spaces made one.
    static void collapseSpaces(const char* name, char* out, uint32_t size);

    /// Replaces the logical processor count the constructor detects (0 = the system's).
    /// Used by tests to build machines of other sizes.
    static void setLogicalProcessorOverride(uint32_t count);

    /// Detects the processor, starts the delayed-job workers and publishes the instance.
    /// Ends the process when the processor lacks SSE2.
    sMain();
    /// Stops every thread and clears the instance.
    ~sMain() override;

    /// The one instance, or null.
    /// Any thread: published by the constructor on the game thread, read by the primary one too.
    static sMain* getInstance() { return spInstance.load(std::memory_order_acquire); }

    void createProperty(ZrPropertyList* list) override;
    void createMenu(ZrPropertyList* menu) override;

    // --- frame ---------------------------------------------------------------------

    /// The timing step, once per frame before every other system's.
    void move() override;
    /// True when this frame runs game updates: a single step is pending, or neither
    /// `mPause` nor the halt word is set.
    [[nodiscard]] bool isRunFrame() const { return mSingleStep != 0 || (!mPause && mHalt == 0); }
    /// True when this frame's game updates are stopped (set by `move`).
    [[nodiscard]] bool isHalted() const { return mbHalted; }
    /// Non-zero stops the game updates like `mPause`.
    void setHalt(uint32_t halt) { mHalt = halt; }
    /// Runs exactly one more frame of updates while paused ("Skip").
    void skipFrame() { mSingleStep = 2; }
    /// The next frame starts fresh: delta 1.0, no carried time, `mDelayFrame` 0.
    void resetFrame();
    /// Switches fixed-step mode, then as `resetFrame`.
    virtual void setFrameWait(bool on);
    /// `mTimer` and `mFrameTimer` count again from 0.
    void resetTimer();

    /// Asks the program to end: destroys the application's main window, which ends its
    /// message loop, and returns once that is done.
    void requestQuit();
    [[nodiscard]] bool isQuitRequested() const { return mbQuitRequested; }
    /// True when the program may end now.
    [[nodiscard]] virtual bool isQuitAllowed();

    // --- scene and configuration trees ----------------------------------------------

    /// Writes this system and everything its properties reach as an XML tree (scene mode,
    /// root "Brannoc Scene 1.0"). False when the stream is not writable or output was lost.
    [[nodiscard]] virtual bool saveScene(ZrStream* stream);
    /// Reads such a tree into this system. False when the stream is not readable or the
    /// XML reader fails.
    [[nodiscard]] virtual bool loadScene(ZrStream* stream);
    /// As `saveScene` in configuration mode (the selection set: `mFps`, `mMaxFps`,
    /// `mFrameWait`), root "Brannoc Config 1.0".
    [[nodiscard]] virtual bool saveConfig(ZrStream* stream);
    /// As `loadScene` in configuration mode.
    [[nodiscard]] virtual bool loadConfig(ZrStream* stream);
    /// Reads the configuration tree from `name` (null: "ini.xml") in the resource system's
    /// resource folder. A missing or unreadable file changes nothing.
    void loadIni(const char* name = nullptr);

    // --- jobs ----------------------------------------------------------------------

    /// Queues a narrow entry for a kind 0 or 1 batch; returns its index, or -1 (refused
    /// and counted) when the table is full.
    int32_t addJob(void* object, JobFunction method);
    /// Queues a wide entry for a kind 2 to 5 batch; returns its index, or -1 (refused and
    /// counted) when the table is full.
    int32_t addJob(void* object, JobFunction method, Word arg0, Word arg1 = 0);
    /// Runs the queued batch in the form of `kind` and empties the table; returns when
    /// every job has run. Game thread (or a job of no running batch).
    void executeJob(uint32_t kind);
    /// Sets the context word thread `threadNo` (0 the game thread, 1 to 15 the workers)
    /// hands to kinds 1 and 5.
    void setJobContext(uint32_t threadNo, Word context) {
        if (threadNo < JOB_THREAD_MAX) mJobThreads[threadNo].mContext = context;
    }
    /// 0 on the game thread, 1 to 15 on a job worker, -1 elsewhere. Takes no lock.
    [[nodiscard]] int32_t getThreadNo() const;
    /// 0 on the game thread, 0 to 7 on a delayed-job worker, -1 elsewhere. Takes no lock.
    [[nodiscard]] int32_t getDelayThreadNo() const;
    /// Requests `n` threads for batches, raised to 1 and limited to the logical processors
    /// and to 16; applied at the start of the next frame.
    void setJobThreadNum(uint32_t n);
    [[nodiscard]] uint32_t getJobThreadNum() const { return mJobThreadNum; }
    [[nodiscard]] uint32_t getRequestedJobThreadNum() const { return mRequestedJobThreadNum; }
    /// Entries refused because the job table or the delayed-job ring was full.
    [[nodiscard]] uint32_t getRefusedJobCount() const { return mRefusedJobs.load(); }

    /// Queues method(argument) on `object` for the delayed-job workers; returns its ticket
    /// (from 1), or 0 when refused (null object or method, or the entry's slot still holds
    /// an unfinished job: 4,096 are pending). Once the workers are stopped the call runs at
    /// once on the calling thread. Any thread.
    uint64_t addDelayJob(void* object, JobFunction method, Word argument);
    /// As above, for method(first argument, second argument) (delayed kind 2).
    uint64_t addDelayJob(void* object, JobFunction method, Word arg0, Word arg1);
    /// True when the job of `ticket` has run: its slot was emptied or has been reused
    /// (4,096 or more tickets behind). Any thread.
    [[nodiscard]] bool isDelayJobFinished(uint64_t ticket);
    /// Polls `isDelayJobFinished` with 1 ms sleeps until it holds.
    void waitDelayJob(uint64_t ticket);

    /// Stops the delayed-job and job workers; once only. Also run by the destructor.
    virtual void stopThreads();

    /// Makes the allocators that the delayed-job and loader threads share with the game
    /// thread always lock: those of the `cSystem`, `ZrArray` and `cResource` records, table slots 1
    /// (GLOBAL) and 5 (TEMPORARY) and the string allocator (slot 2). Called by the game's
    /// main system at start-up, before other threads allocate.
    static void enableThreadSafeAllocators();
    /// The last step of the program's shutdown, after the main system is gone: frees the
    /// property-entry pool's extra blocks and destroys every allocator. Nothing may be
    /// allocated through the allocator table afterwards.
    static void releaseMemory();

    // --- processor -----------------------------------------------------------------

    [[nodiscard]] const char* getProcessorName() const { return mCPUName; }
    [[nodiscard]] bool isMultiThreadingCapable() const { return mbMultiThreading; }
    [[nodiscard]] static const char* getBuildVersion();

    float mFps = 60;                 ///< nominal frame rate
    float mMaxFps = 3000;            ///< highest real frame rate
    bool mFrameWait = false;         ///< fixed-step mode; switch it with `setFrameWait`
    float mActualFps = 0;            ///< measured frames per second (one-second windows)
    uint64_t mTimer = 0;             ///< milliseconds since `resetTimer`
    uint32_t mFrameTimer = 0;        ///< whole nominal frames since `resetTimer`
    bool mPause = false;
    float mDeltaTime = 1.0f;         ///< this frame's delta in nominal frames, times `mGlobalSpeed`
    float mDeltaTimeBorder = 100;    ///< a longer stall counts as one frame
    float mDeltaTimeLimite = 16;     ///< the largest delta handed out
    float mGlobalSpeed = 1.0f;
    float mDelayFrame = 0;           ///< frames lost to stalls over the border, summed
    uint32_t mJobThreadNum = 1;      ///< threads that run a batch this frame, the game thread included
    uint32_t mDelayJobThreadNum = 0; ///< delayed-job workers created
    uint64_t mDelayJobWritePt = 1;   ///< next ticket to hand out
    uint64_t mDelayJobReadPt = 1;    ///< next ticket to run
    uint32_t mCPUCaps = 0;
    uint32_t mCPUCoreNum = 1;
    uint32_t mCPULogicalProcessorNum = 1;

private:
    /// The plain function that calls a member function on a job's object.
    template <auto Method>
    struct Thunk;
    template <class T, class... A, void (T::*Method)(A...)>
    struct Thunk<Method> {
        static void call(void* object, A... args) { (static_cast<T*>(object)->*Method)(args...); }
    };

    /// An auto-reset event: a waiter spins briefly (the processor's pause, then yields)
    /// before it sleeps on the word itself; setting it wakes a sleeper only when one is
    /// there, so a set that finds its waiter spinning costs no system call.
    class Event {
    public:
        void set();
        /// Clears a signal nobody has taken; a sleeping waiter stays asleep.
        void reset();
        void wait();

    private:
        static constexpr uint32_t CLEAR = 0, SIGNALLED = 1, SLEEPER = 2;
        std::atomic<uint32_t> mState{CLEAR};
    };

    struct ThreadRecord {
        Word mContext = 0;            ///< handed to kinds 1 and 5 of this thread
        std::thread mThread;
        std::atomic<std::thread::id> mId{};
        Event mStart;
        Event mDone;
        uint32_t mThreadNo = 0;
        uint32_t mEnabled = 0;        ///< bit 0: woken for batches
        std::atomic<bool> mbStop{false};
        std::atomic<uint32_t> mBatch{0}; ///< serial of the batch the last start was for
    };

    static void threadEntry(sMain* self, ThreadRecord* record, bool delayed);
    /// Starts a worker on `record`; false (the record stays disabled) when the system refuses.
    bool startThread(ThreadRecord& record, uint32_t threadNo, bool delayed);
    void jobThreadMain(ThreadRecord* record);
    void delayJobThreadMain(ThreadRecord* record);
    void createJobThreads();
    void createDelayJobThreads();
    void claimJobs(Word context);
    /// A worker woken for batch `serial` takes part when that batch is still open; false
    /// when it has ended (the worker woke late) and nothing of the batch may be read.
    bool joinBatch(uint32_t serial);
    /// The worker is done with the batch; the last one out of a closed batch wakes its owner.
    void leaveBatch();
    /// The owner's end of a batch: no worker may join any more; waits for those inside.
    void closeBatch();
    /// Saves or loads this system's tree through the XML serialiser in `mode`.
    bool saveTree(ZrStream* stream, const char* root, int32_t mode);
    bool loadTree(ZrStream* stream, const char* root, int32_t mode);
    /// Puts a delayed job into the ring (see `addDelayJob`); its ticket, or 0 when refused.
    uint64_t queueDelayJob(const Job& job);
    /// Calls a delayed job in the form of its kind; other kinds are skipped.
    static void runDelayJob(const Job& job);
    void detectProcessor();

    /// Reads the counter through the frame clock and adds the ticks since the last read.
    uint64_t accumulate();
    /// Adds the ticks from the last counter read to `now`, times the frame rate.
    void addTicks(uint64_t now);
    /// Frames per second over one-second windows.
    void measureFrameRate();
    /// Unit watch list check of the frame (within sync point 0): weak pointers to ended
    /// units are cleared once a frame (cUnitWatch.h).
    void checkUnitWatchList();

    static uint8_t getFrameWaitProperty(void* owner);
    static void setFrameWaitProperty(void* owner, uint8_t value);
    static uint32_t getJobThreadNumProperty(void* owner);
    static void setJobThreadNumProperty(void* owner, uint32_t value);
    static void resetFrameEvent(void* owner);
    static void resetTimerEvent(void* owner);
    static void skipEvent(void* owner);
    static void exitEvent(void* owner);

    uint32_t mHalt = 0;
    uint64_t mTimerBase = 0;
    bool mbQuitRequested = false;
    uint64_t mAccumulated = 0;
    uint64_t mFrameTarget = 0;
    uint64_t mLastCounter = 0;
    uint32_t mSingleStep = 0;
    bool mbHalted = false;
    bool mbWorkersCreated = false;
    bool mbThreadsStopped = false;
    std::thread::id mGameThreadId;
    uint32_t mJobCount = 0;
    std::atomic<int32_t> mNextJob{0};
    // The running batch: serial in the high word, BATCH_OPEN, and the workers inside it in
    // the low bits. Workers join and leave it; its owner waits only for those inside.
    static constexpr uint64_t BATCH_OPEN = 1ull << 31;
    static constexpr uint64_t BATCH_INSIDE = BATCH_OPEN - 1;
    std::atomic<uint64_t> mBatchState{0};
    uint32_t mBatchSerial = 0;
    uint32_t mJobKind = 0;
    uint32_t mRequestedJobThreadNum = 1;
    std::atomic<uint32_t> mRefusedJobs{0};
    // Room for a full ring plus the wake-ups of `stopThreads`.
    std::counting_semaphore<DELAY_JOB_NUM + DELAY_THREAD_MAX> mDelayJobSemaphore{0};
    union {
        Job mJobs[JOB_WIDE_MAX];
        NarrowJob mNarrowJobs[JOB_NARROW_MAX];
    };
    Job mDelayJobs[DELAY_JOB_NUM];
    ThreadRecord mJobThreads[JOB_THREAD_MAX];
    ThreadRecord mDelayThreads[DELAY_THREAD_MAX];
    float mMeasuredTime = 0;
    float mWindowStart = 0;
    float mMeasuredRate = 0;
    uint32_t mWindowFrames = 0;
    ZrPerformance mFrameClock;
    bool mbMultiThreading = false;
    char mCPUName[256] = {};

    static std::atomic<sMain*> spInstance;
    static uint32_t sLogicalProcessorOverride;
};

template <auto Method>
sMain::JobFunction sMain::method() {
    return reinterpret_cast<JobFunction>(&Thunk<Method>::call);
}
