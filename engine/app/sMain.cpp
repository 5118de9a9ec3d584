#include "engine/app/sMain.h"

#include "engine/app/cUnitWatch.h"
#include "engine/app/sBenchmark.h"
#include "engine/app/sApp.h"
#include "engine/app/sSyncPoint.h"
#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrArray.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrFileStream.h"
#include "engine/io/ZrSerializer.h"
#include "engine/io/cResource.h"
#include "engine/io/sResource.h"
#include "engine/io/ZrStream.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <sys/resource.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define ZR_MAIN_X86 1
#endif

ZR_DTI_DEFINE(sMain, cSystem, 0)

constinit std::atomic<sMain*> sMain::spInstance{nullptr};
constinit uint32_t sMain::sLogicalProcessorOverride = 0;

namespace {

#ifdef NDEBUG
#define ZR_MAIN_CONFIGURATION "Release"
#else
#define ZR_MAIN_CONFIGURATION "Debug"
#endif
// Configuration, platform, build date and time.
const char* sBuildVersion = ZR_MAIN_CONFIGURATION " Linux " __DATE__ " " __TIME__;

// How long a waiter keeps the processor before it sleeps. Waking a sleeping thread
// costs about 14 us each way on the machines this runs on, more than a batch of
// small jobs, so a waiter first spins on the processor's pause for a short while
// (long enough to catch the next batch of a frame's run of batches), then yields
// a few times, then sleeps. On a machine with every core busy a longer spin
// would only hold a core the batch's owner needs.
constexpr std::chrono::microseconds kMainSpinTime{40};
constexpr uint32_t kMainSpinCheck = 16; // pauses between two clock reads
constexpr uint32_t kMainYieldCount = 4;

void spinPause() {
#ifdef ZR_MAIN_X86
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

/// Spins, then yields, until `ready` holds; false when it still does not and the caller
/// should sleep.
template <class Ready>
bool mainSpinUntil(Ready&& ready) {
    const auto until = std::chrono::steady_clock::now() + kMainSpinTime;
    for (uint32_t i = 1;; ++i) {
        if (ready()) return true;
        spinPause();
        if (i % kMainSpinCheck == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    for (uint32_t i = 0; i < kMainYieldCount; ++i) {
        if (ready()) return true;
        std::this_thread::yield();
    }
    return ready();
}

bool systemCpuid(uint32_t leaf, sMain::CpuidRegs* out) {
#ifdef ZR_MAIN_X86
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (leaf == 4) {
        // The cache-parameter leaf needs its sub-leaf; the first cache tells the cores.
        if (__get_cpuid_max(0, nullptr) < 4) return false;
        __cpuid_count(4, 0, a, b, c, d);
    } else if (!__get_cpuid(leaf, &a, &b, &c, &d)) {
        return false;
    }
    *out = {a, b, c, d};
    return true;
#else
    (void)leaf;
    (void)out;
    return false;
#endif
}

uint32_t systemLogicalProcessors() {
    uint32_t n = std::thread::hardware_concurrency();
    if (n == 0) {
        const long s = ::sysconf(_SC_NPROCESSORS_ONLN);
        n = s > 0 ? static_cast<uint32_t>(s) : 1;
    }
    return n;
}

// The "model name" of the first processor in /proc/cpuinfo, at most 255 bytes; "" when missing.
void readProcessorName(char* out, uint32_t size) {
    out[0] = '\0';
    FILE* f = std::fopen("/proc/cpuinfo", "r");
    if (!f) return;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "model name", 10) != 0) continue;
        const char* colon = std::strchr(line, ':');
        if (!colon) continue;
        char value[256];
        std::snprintf(value, sizeof value, "%s", colon + 1);
        value[std::strcspn(value, "\r\n")] = '\0';
        sMain::collapseSpaces(value, out, size);
        break;
    }
    std::fclose(f);
}

bool bit(uint32_t word, uint32_t n) { return (word >> n) & 1u; }

} // namespace

// --- processor -------------------------------------------------------------------

void sMain::collapseSpaces(const char* name, char* out, uint32_t size) {
    if (size == 0) return;
    uint32_t n = 0;
    bool space = true; // drops leading spaces
    for (const char* p = name; *p && n + 1 < size; ++p) {
        if (*p == ' ') {
            if (space) continue;
            space = true;
        } else {
            space = false;
        }
        out[n++] = *p;
    }
    out[n] = '\0';
}

sMain::ProcessorInfo sMain::decodeProcessor(CpuidSource source, uint32_t logical) {
    ProcessorInfo info;
    CpuidRegs r{};
    if (!source || !source(0, &r)) return info;
    const uint32_t maxLeaf = r.mEax;
    char vendor[13];
    std::memcpy(vendor + 0, &r.mEbx, 4);
    std::memcpy(vendor + 4, &r.mEdx, 4);
    std::memcpy(vendor + 8, &r.mEcx, 4);
    vendor[12] = '\0';

    uint32_t perPackage = 1; // logical processors per package
    if (maxLeaf != 0 && source(1, &r)) {
        if (bit(r.mEdx, 23)) info.mCaps |= CPU_MMX;
        if (bit(r.mEdx, 25)) {
            info.mCaps |= CPU_SSE;
            if (bit(r.mEdx, 26)) {
                info.mCaps |= CPU_SSE2;
                if (bit(r.mEcx, 0)) info.mCaps |= CPU_SSE3;
            }
        }
        if (bit(r.mEdx, 28)) {
            info.mMultiThreading = true;
            perPackage = (r.mEbx >> 16) & 0xFF;
        }
    }

    uint32_t cores = 1; // per package
    if (std::strcmp(vendor, "GenuineIntel") == 0) {
        if (maxLeaf >= 4 && source(4, &r)) cores = (r.mEax >> 26) + 1;
    } else if (std::strcmp(vendor, "AuthenticAMD") == 0) {
        CpuidRegs ext{};
        const uint32_t maxExt = source(0x80000000u, &ext) ? ext.mEax : 0;
        if (maxExt != 0 && source(0x80000001u, &ext)) {
            if (bit(ext.mEdx, 23)) info.mCaps |= CPU_MMX;
            if (bit(ext.mEdx, 22)) info.mCaps |= CPU_MMX_AMD;
            if (bit(ext.mEdx, 31)) {
                info.mCaps |= CPU_3DNOW;
                if (bit(ext.mEdx, 30)) info.mCaps |= CPU_3DNOW_EXT;
            }
            const bool legacyCmp = bit(ext.mEcx, 0);
            if (maxExt >= 0x80000008u && source(0x80000008u, &r)) {
                cores = (r.mEcx & 0xFF) + 1;
                if (legacyCmp) perPackage = cores;
            }
        }
    }

    if (perPackage == logical) info.mCoreNum = cores;
    else if (perPackage != 0 && logical % perPackage == 0) info.mCoreNum = logical / perPackage * cores;
    return info;
}

void sMain::setLogicalProcessorOverride(uint32_t count) { sLogicalProcessorOverride = count; }

void sMain::detectProcessor() {
    readProcessorName(mCPUName, sizeof mCPUName);
    mCPULogicalProcessorNum = sLogicalProcessorOverride ? sLogicalProcessorOverride : systemLogicalProcessors();
    const ProcessorInfo info = decodeProcessor(&systemCpuid, mCPULogicalProcessorNum);
    mCPUCaps = info.mCaps;
    mCPUCoreNum = info.mCoreNum;
    mbMultiThreading = info.mMultiThreading;
}

const char* sMain::getBuildVersion() { return sBuildVersion; }

// --- construction ----------------------------------------------------------------

sMain::sMain() {
    mbOwnLock = true;
    spInstance.store(this, std::memory_order_release);
    mbThreadsStopped = false;

    ZrDTI::sortAll();

    detectProcessor();
#ifdef ZR_MAIN_X86
    if (!(mCPUCaps & CPU_SSE2)) ZrLog::fatal("ERR02 : Could not use SSE2 instructions.");
#endif

    mGameThreadId = std::this_thread::get_id();

    // One thread of the machine is left to the rest of the system once there are four.
    uint32_t n = std::min(mCPULogicalProcessorNum, JOB_THREAD_MAX);
    if (n >= 4) n -= 1;
    mJobThreadNum = mRequestedJobThreadNum = n;

    std::memset(static_cast<void*>(mDelayJobs), 0, sizeof mDelayJobs);
    createDelayJobThreads();

    mFrameClock.reset();
    resetTimer();

    // The number of job threads is a user setting once the application exists.
    if (sApp* app = sApp::getInstance()) {
        const ZrProperty e = ZrProperty::accessor("JobThread", ZrProperty::TYPE_U32, 0, this,
                                                  &getJobThreadNumProperty, &setJobThreadNumProperty);
        app->addIntItem(sApp::CATEGORY_CPU, e, 1, static_cast<int32_t>(mCPULogicalProcessorNum), nullptr);
    }
}

sMain::~sMain() {
    sMain::stopThreads();
    sMain* self = this;
    spInstance.compare_exchange_strong(self, nullptr);
}

// --- frame -----------------------------------------------------------------------

void sMain::move() {
    mJobThreadNum = mRequestedJobThreadNum;

    // A pending single step runs this frame; otherwise it is dropped.
    if (mPause && mSingleStep != 0) --mSingleStep;
    else mSingleStep = 0;
    mbHalted = mSingleStep == 0 && (mPause || mHalt != 0);

    measureFrameRate();

    const uint64_t frequency = ZrPerformance::getFrequency();
    const int64_t f = static_cast<int64_t>(frequency);
    mFrameClock.mFrequency = frequency;
    mFrameClock.mPeriod = 1.0 / static_cast<double>(frequency);
    mFrameClock.tick();
    const uint64_t now = mFrameClock.mCounter.mCurrent;
    if (mLastCounter == 0) mLastCounter = now;

    // Milliseconds in two steps, so that the product cannot overflow.
    const int64_t sinceBase = static_cast<int64_t>(now - mTimerBase);
    mTimer = static_cast<uint64_t>(sinceBase / f * 1000 + sinceBase % f * 1000 / f);
    const uint32_t wholeFps = mFps >= 1.0f && mFps < 4294967296.0f ? static_cast<uint32_t>(mFps) : 0;
    mFrameTimer = static_cast<uint32_t>(mTimer * wholeFps / 1000);

    addTicks(now);

    // A rate that is not positive would never fill the accumulator: no waiting then.
    const bool paced = mFps > 0;
    float delta;
    if (mFrameWait) {
        // Fixed step: wait for the slot, count exactly one frame.
        while (paced && static_cast<int64_t>(mAccumulated) < static_cast<int64_t>(mFrameTarget)) {
            ZrPerformance::sleep(1);
            accumulate();
        }
        mFrameTarget += frequency;
        delta = 1.0f;
        // More than a frame behind: the lost time is dropped, never caught up.
        if (static_cast<int64_t>(mAccumulated) > static_cast<int64_t>(mFrameTarget)) mAccumulated = mFrameTarget;
    } else {
        const float minFrame = (paced && mMaxFps > 0) ? mFps / mMaxFps : 0.0f;
        auto ahead = [&] {
            return static_cast<float>(static_cast<double>(static_cast<int64_t>(mAccumulated - mFrameTarget)) /
                                      static_cast<double>(frequency));
        };
        delta = ahead();
        // Sleep whole milliseconds short of the slot, then spin on the counter.
        if (paced) {
            const float wait = std::min((minFrame - delta) * (1000.0f / mFps), 4.0e9f);
            if (wait >= 2.0f) ZrPerformance::sleep(static_cast<uint32_t>(wait) - 1);
        }
        while (minFrame > delta) {
            accumulate();
            delta = ahead();
        }
        if (delta < 0) delta = 0;
        if (delta > mDeltaTimeBorder) {
            // A stall (a load, a debugger break) counts as one frame.
            mDelayFrame += delta - 1.0f;
            delta = 1.0f;
            mFrameTarget = mAccumulated;
        }
        if (delta > mDeltaTimeLimite) delta = mDeltaTimeLimite; // the rest stays in the target
        mFrameTarget += static_cast<uint64_t>(static_cast<int64_t>(static_cast<double>(delta) * f));
    }
    mDeltaTime = delta * mGlobalSpeed;

    {
        sSyncPoint::Scope scope(0);
        checkUnitWatchList();
    }
}

void sMain::checkUnitWatchList() { cUnitWatchList::get().checkAll(); }

void sMain::addTicks(uint64_t now) {
    if (mLastCounter > now) mLastCounter = now; // the counter went back
    if (mFps > 0) mAccumulated += static_cast<uint64_t>(static_cast<double>(now - mLastCounter) * mFps);
    mLastCounter = now;
}

uint64_t sMain::accumulate() {
    mFrameClock.tick();
    const uint64_t now = mFrameClock.mCounter.mCurrent;
    addTicks(now);
    return now;
}

void sMain::measureFrameRate() {
    mFrameClock.tick();
    ++mWindowFrames;
    mMeasuredTime = static_cast<float>(mFrameClock.mCurrentSeconds);
    if (mMeasuredTime - mWindowStart > 1.0f) {
        mMeasuredRate = static_cast<float>(mWindowFrames) / (mMeasuredTime - mWindowStart);
        mWindowStart = mMeasuredTime;
        mWindowFrames = 0;
    }
    mActualFps = mMeasuredRate;
}

void sMain::resetFrame() {
    mFrameTarget = mAccumulated;
    mDeltaTime = 1.0f;
    mLastCounter = 0;
    mDelayFrame = 0;
}

void sMain::setFrameWait(bool on) {
    mFrameWait = on;
    resetFrame();
}

void sMain::resetTimer() {
    mFrameClock.tick();
    mTimerBase = mFrameClock.mCounter.mCurrent;
    mTimer = 0;
    mFrameTimer = 0;
}

void sMain::requestQuit() {
    mbQuitRequested = true;
    // Destroying the main window ends the application's message loop.
    if (sApp* app = sApp::getInstance()) app->sendDestroyMainWindow();
}

bool sMain::isQuitAllowed() {
    // The benchmark mode refuses while the automation kit is in control.
    sBenchmark* benchmark = sBenchmark::getInstance();
    return !benchmark || benchmark->allowQuit();
}

// --- scene and configuration trees ----------------------------------------------

namespace {
constexpr const char* kSceneRoot = "Brannoc Scene 1.0";
constexpr const char* kConfigRoot = "Brannoc Config 1.0";
constexpr int32_t kTreeObjectMax = 65536; // the serialiser's work table
} // namespace

bool sMain::saveTree(ZrStream* stream, const char* root, int32_t mode) {
    if (!stream) return false;
    ZrSerializer serializer;
    serializer.setObjectMax(kTreeObjectMax);
    return serializer.saveXml(stream, root, this, mode, 0);
}

bool sMain::loadTree(ZrStream* stream, const char* root, int32_t mode) {
    if (!stream || !stream->isReadable()) return false;
    ZrSerializer serializer;
    serializer.setObjectMax(kTreeObjectMax);
    return serializer.loadXml(stream, root, this, mode, 0) != nullptr;
}

bool sMain::saveScene(ZrStream* stream) { return saveTree(stream, kSceneRoot, 0); }
bool sMain::loadScene(ZrStream* stream) { return loadTree(stream, kSceneRoot, 0); }
bool sMain::saveConfig(ZrStream* stream) { return saveTree(stream, kConfigRoot, 1); }
bool sMain::loadConfig(ZrStream* stream) { return loadTree(stream, kConfigRoot, 1); }

void sMain::loadIni(const char* name) {
    sResource* resources = sResource::getInstance();
    if (!resources) return;
    char path[600];
    std::snprintf(path, sizeof(path), "%s\\%s", resources->mResourcePath.getText(), name ? name : "ini.xml");
    // A missing file is the normal case (the built-in settings apply): no message.
    if (!ZrFile::exists(path)) return;
    ZrFile file(path, ZrFile::MODE_READ);
    ZrFileStream stream(&file);
    if (stream.isReadable()) (void)loadConfig(&stream);
    stream.close();
}

// --- properties ------------------------------------------------------------------

uint8_t sMain::getFrameWaitProperty(void* owner) { return static_cast<sMain*>(owner)->mFrameWait ? 1 : 0; }
void sMain::setFrameWaitProperty(void* owner, uint8_t value) { static_cast<sMain*>(owner)->setFrameWait(value != 0); }
uint32_t sMain::getJobThreadNumProperty(void* owner) { return static_cast<sMain*>(owner)->mRequestedJobThreadNum; }
void sMain::setJobThreadNumProperty(void* owner, uint32_t value) { static_cast<sMain*>(owner)->setJobThreadNum(value); }
void sMain::resetFrameEvent(void* owner) { static_cast<sMain*>(owner)->resetFrame(); }
void sMain::resetTimerEvent(void* owner) { static_cast<sMain*>(owner)->resetTimer(); }
void sMain::skipEvent(void* owner) { static_cast<sMain*>(owner)->skipFrame(); }
void sMain::exitEvent(void* owner) { static_cast<sMain*>(owner)->requestQuit(); }

namespace {
using P = ZrProperty;
constexpr uint16_t kMainHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
constexpr uint16_t kInfo = P::ATTR_READONLY | P::ATTR_NOSTORE;
} // namespace

void sMain::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    list->addField("Main", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE, this, nullptr);

    list->addField("FrameRate", P::TYPE_GROUP, kMainHeader, this, nullptr);
    list->addField("mFps", P::TYPE_F32, P::ATTR_SELECT, this, &mFps);
    list->addField("mActualFps", P::TYPE_F32, P::ATTR_READONLY, this, &mActualFps);
    list->addField("mMaxFps", P::TYPE_F32, P::ATTR_SELECT, this, &mMaxFps);
    list->addAccessor("mFrameWait", P::TYPE_BOOL, P::ATTR_SELECT, this, &getFrameWaitProperty, &setFrameWaitProperty);

    list->addField("Time", P::TYPE_GROUP, kMainHeader, this, nullptr);
    list->addField("mTimer", P::TYPE_U64, kInfo, this, &mTimer);
    list->addField("mFrameTimer", P::TYPE_U32, kInfo, this, &mFrameTimer);
    list->addField("mDeltaTime", P::TYPE_F32, kInfo, this, &mDeltaTime);
    list->addField("mDeltaTimeLimite", P::TYPE_F32, P::ATTR_NOSTORE, this, &mDeltaTimeLimite);
    list->addField("mDeltaTimeBorder", P::TYPE_F32, P::ATTR_NOSTORE, this, &mDeltaTimeBorder);
    list->addField("mDelayFrame", P::TYPE_F32, kInfo, this, &mDelayFrame);
    list->addField("mGlobalSpeed", P::TYPE_F32, P::ATTR_NOSTORE, this, &mGlobalSpeed);
    list->addField("mPause", P::TYPE_BOOL, 0, this, &mPause);
    list->addEvent("ResetFrame", this, &resetFrameEvent);
    list->addEvent("ResetTimer", this, &resetTimerEvent);

    list->addField("System", P::TYPE_GROUP, kMainHeader, this, nullptr);
    list->addAccessor("mJobThreadNum", P::TYPE_U32, P::ATTR_NOSTORE, this, &getJobThreadNumProperty,
                &setJobThreadNumProperty);
    list->addField("mDelayJobThreadNum", P::TYPE_U32, kInfo, this, &mDelayJobThreadNum);
    list->addField("mDelayJobWritePt", P::TYPE_U64, kInfo, this, &mDelayJobWritePt);
    list->addField("mDelayJobReadPt", P::TYPE_U64, kInfo, this, &mDelayJobReadPt);
    list->addField("mBuildVersion", P::TYPE_CSTRING, kInfo, this, &sBuildVersion);
    list->addField("mCPUCaps", P::TYPE_U32, kInfo, this, &mCPUCaps);
    list->addField("mCPUCoreNum", P::TYPE_U32, kInfo, this, &mCPUCoreNum);
    list->addField("mCPULogicalProcessorNum", P::TYPE_U32, kInfo, this, &mCPULogicalProcessorNum);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("", P::TYPE_PAGEEND, P::ATTR_NOSTORE, this, nullptr);
}

void sMain::createMenu(ZrPropertyList* menu) {
    cSystem::createMenu(menu);
    menu->addField("mPause", P::TYPE_BOOL, 0, this, &mPause);
    menu->addEvent("Skip", this, &skipEvent);
    if (sApp* app = sApp::getInstance()) app->createMenu(menu);
    menu->addField("App", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE, this, nullptr);
    menu->addEvent("Exit", this, &exitEvent);
    menu->addField("", P::TYPE_PAGEEND, P::ATTR_NOSTORE, this, nullptr);
}

// --- jobs ------------------------------------------------------------------------

void sMain::Event::set() {
    // Only a waiter that went to sleep needs the system call.
    if (mState.exchange(SIGNALLED, std::memory_order_acq_rel) == SLEEPER) mState.notify_one();
}

void sMain::Event::reset() {
    uint32_t expected = SIGNALLED;
    mState.compare_exchange_strong(expected, CLEAR, std::memory_order_relaxed);
}

void sMain::Event::wait() {
    auto take = [this] {
        uint32_t expected = SIGNALLED;
        return mState.load(std::memory_order_relaxed) == SIGNALLED &&
               mState.compare_exchange_strong(expected, CLEAR, std::memory_order_acquire);
    };
    if (mainSpinUntil(take)) return;
    for (;;) {
        uint32_t state = mState.load(std::memory_order_acquire);
        if (state == SIGNALLED) {
            if (take()) return;
            continue;
        }
        // Announce the sleeper, so that `set` knows to wake it; one event has one waiter.
        if (state == CLEAR && !mState.compare_exchange_strong(state, SLEEPER, std::memory_order_acq_rel)) continue;
        mState.wait(SLEEPER, std::memory_order_acquire);
    }
}

int32_t sMain::addJob(void* object, JobFunction method) {
    if (mJobCount >= JOB_NARROW_MAX) {
        mRefusedJobs.fetch_add(1);
        return -1;
    }
    mNarrowJobs[mJobCount] = {object, method};
    return static_cast<int32_t>(mJobCount++);
}

int32_t sMain::addJob(void* object, JobFunction method, Word arg0, Word arg1) {
    if (mJobCount >= JOB_WIDE_MAX) {
        mRefusedJobs.fetch_add(1);
        return -1;
    }
    mJobs[mJobCount] = {object, method, arg0, arg1, 0};
    return static_cast<int32_t>(mJobCount++);
}

void sMain::claimJobs(Word context) {
    const int32_t count = static_cast<int32_t>(mJobCount);
    while (mNextJob.load(std::memory_order_relaxed) < count) {
        const int32_t d = mNextJob.fetch_add(1, std::memory_order_acq_rel) + 1;
        if (d > count) break;
        const uint32_t i = static_cast<uint32_t>(d - 1);
        switch (mJobKind) {
        case JOB_CALL:
        case JOB_CALL_CONTEXT: {
            const NarrowJob& e = mNarrowJobs[i];
            if (!e.mpMethod) break;
            if (mJobKind == JOB_CALL) reinterpret_cast<void (*)(void*)>(e.mpMethod)(e.mpObject);
            else reinterpret_cast<void (*)(void*, Word)>(e.mpMethod)(e.mpObject, context);
            break;
        }
        case JOB_CALL_ARG:
        case JOB_CALL_ARG_ALT:
            if (mJobs[i].mpMethod) reinterpret_cast<void (*)(void*, Word)>(mJobs[i].mpMethod)(mJobs[i].mpObject, mJobs[i].mArg0);
            break;
        case JOB_CALL_ARG2:
            if (mJobs[i].mpMethod)
                reinterpret_cast<void (*)(void*, Word, Word)>(mJobs[i].mpMethod)(mJobs[i].mpObject, mJobs[i].mArg0,
                                                                                 mJobs[i].mArg1);
            break;
        case JOB_CALL_CONTEXT_ARG:
            if (mJobs[i].mpMethod)
                reinterpret_cast<void (*)(void*, Word, Word)>(mJobs[i].mpMethod)(mJobs[i].mpObject, context,
                                                                                 mJobs[i].mArg0);
            break;
        default:
            break; // an unknown kind calls nothing
        }
    }
}

void sMain::executeJob(uint32_t kind) {
    if (mJobCount == 0) return;
    if (!mbWorkersCreated && !mbThreadsStopped) {
        createJobThreads();
        mbWorkersCreated = true;
    }
    mNextJob.store(0, std::memory_order_relaxed);
    mJobKind = kind;

    // One job, one thread asked for, or the workers already stopped: inline.
    if (mJobCount == 1 || mJobThreadNum <= 1 || mbThreadsStopped) {
        const uint32_t saved = mJobThreadNum;
        mJobThreadNum = 1;
        claimJobs(mJobThreads[0].mContext);
        mJobThreadNum = saved;
        mJobCount = 0;
        return;
    }

    cSystem::setJobMode(true);
    const uint32_t threads = std::min(mJobThreadNum, JOB_THREAD_MAX);
    // Open the batch before the first wake-up; the workers inside the last one have left.
    const uint32_t serial = ++mBatchSerial;
    mBatchState.store(uint64_t(serial) << 32 | BATCH_OPEN, std::memory_order_release);
    for (uint32_t i = 1; i < threads; ++i) {
        ThreadRecord& r = mJobThreads[i];
        if (!(r.mEnabled & 1)) continue;
        r.mBatch.store(serial, std::memory_order_relaxed);
        r.mStart.set();
    }
    // The owner runs the jobs that no worker has taken yet, however many have woken.
    claimJobs(mJobThreads[0].mContext);
    closeBatch();
    cSystem::setJobMode(false);
    mJobCount = 0;
}

bool sMain::joinBatch(uint32_t serial) {
    uint64_t state = mBatchState.load(std::memory_order_acquire);
    for (;;) {
        if ((state >> 32) != serial || !(state & BATCH_OPEN)) return false;
        if (mBatchState.compare_exchange_weak(state, state + 1, std::memory_order_acq_rel)) return true;
    }
}

void sMain::leaveBatch() {
    const uint64_t before = mBatchState.fetch_sub(1, std::memory_order_acq_rel);
    // The last worker out of a closed batch wakes the owner, should it have gone to sleep.
    if ((before & BATCH_INSIDE) == 1 && !(before & BATCH_OPEN)) mBatchState.notify_one();
}

void sMain::closeBatch() {
    // Every job has been claimed: from now on no worker joins, and the owner waits only
    // for the jobs still running on the workers inside.
    uint64_t state = mBatchState.fetch_and(~BATCH_OPEN, std::memory_order_acq_rel) & ~BATCH_OPEN;
    auto empty = [&] {
        state = mBatchState.load(std::memory_order_acquire);
        return (state & BATCH_INSIDE) == 0;
    };
    if (mainSpinUntil(empty)) return;
    while (!empty()) mBatchState.wait(state, std::memory_order_acquire);
}

int32_t sMain::getThreadNo() const {
    const std::thread::id self = std::this_thread::get_id();
    if (self == mGameThreadId) return 0;
    for (uint32_t i = 0; i < JOB_THREAD_MAX; ++i) {
        if (mJobThreads[i].mId.load(std::memory_order_relaxed) == self) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t sMain::getDelayThreadNo() const {
    const std::thread::id self = std::this_thread::get_id();
    if (self == mGameThreadId) return 0;
    for (uint32_t i = 0; i < mDelayJobThreadNum; ++i) {
        if (mDelayThreads[i].mId.load(std::memory_order_relaxed) == self) return static_cast<int32_t>(i);
    }
    return -1;
}

void sMain::setJobThreadNum(uint32_t n) {
    n = std::max(n, 1u);
    n = std::min(n, mCPULogicalProcessorNum);
    mRequestedJobThreadNum = std::min(n, JOB_THREAD_MAX);
}

void sMain::threadEntry(sMain* self, ThreadRecord* record, bool delayed) {
    record->mId.store(std::this_thread::get_id());
    if (delayed) self->delayJobThreadMain(record);
    else self->jobThreadMain(record);
}

bool sMain::startThread(ThreadRecord& record, uint32_t threadNo, bool delayed) {
    record.mEnabled = 1;
    record.mbStop.store(false);
    record.mThreadNo = threadNo;
    // Creating a thread is the one step here that reports failure by exception.
    try {
        record.mThread = std::thread(&threadEntry, this, &record, delayed);
    } catch (const std::system_error&) {
        record.mEnabled = 0;
        ZrLog::print("sMain : could not create %s thread %u\n", delayed ? "delayed-job" : "job", threadNo);
        return false;
    }
    return true;
}

void sMain::createJobThreads() {
    mJobThreads[0].mId.store(std::this_thread::get_id());
    bool started[JOB_THREAD_MAX] = {};
    for (uint32_t i = 1; i < JOB_THREAD_MAX; ++i) started[i] = startThread(mJobThreads[i], i, false);
    // Each worker signals once when it runs.
    for (uint32_t i = 1; i < JOB_THREAD_MAX; ++i) {
        if (started[i]) mJobThreads[i].mDone.wait();
    }
}

void sMain::jobThreadMain(ThreadRecord* record) {
    record->mDone.set();
    while (!record->mbStop.load()) {
        record->mStart.wait();
        if (record->mbStop.load()) break;
        // A worker that wakes after its batch has ended has nothing to do and must not
        // read the table, which the owner may already be filling again.
        if (!joinBatch(record->mBatch.load(std::memory_order_relaxed))) continue;
        claimJobs(record->mContext);
        leaveBatch();
    }
}

void sMain::createDelayJobThreads() {
    mDelayJobThreadNum = std::min(mCPULogicalProcessorNum, DELAY_THREAD_MAX);
    for (uint32_t i = 0; i < mDelayJobThreadNum; ++i) startThread(mDelayThreads[i], i, true);
}

uint64_t sMain::addDelayJob(void* object, JobFunction method, Word argument) {
    return queueDelayJob({object, method, argument, 0, DELAY_CALL_ARG});
}

uint64_t sMain::addDelayJob(void* object, JobFunction method, Word arg0, Word arg1) {
    return queueDelayJob({object, method, arg0, arg1, DELAY_CALL_ARG2});
}

uint64_t sMain::queueDelayJob(const Job& job) {
    if (!job.mpObject || !job.mpMethod) {
        mRefusedJobs.fetch_add(1);
        return 0;
    }
    lock();
    if (mbThreadsStopped || mDelayJobThreadNum == 0) {
        // No worker will ever take it: run it now, under a ticket that reads as finished.
        const uint64_t ticket = mDelayJobWritePt++;
        unlock();
        runDelayJob(job);
        return ticket;
    }
    Job& slot = mDelayJobs[mDelayJobWritePt & (DELAY_JOB_NUM - 1)];
    // An entry whose object is still set is pending or running: 4,096 jobs are out.
    if (slot.mpObject) {
        unlock();
        mRefusedJobs.fetch_add(1);
        ZrLog::print("sMain::addDelayJob : %u delayed jobs are pending; the job is refused\n", DELAY_JOB_NUM);
        return 0;
    }
    const uint64_t ticket = mDelayJobWritePt++;
    slot = job;
    unlock();
    mDelayJobSemaphore.release();
    return ticket;
}

void sMain::runDelayJob(const Job& job) {
    if (!job.mpMethod) return;
    if (job.mDelayKind == DELAY_CALL_ARG)
        reinterpret_cast<void (*)(void*, Word)>(job.mpMethod)(job.mpObject, job.mArg0);
    else if (job.mDelayKind == DELAY_CALL_ARG2)
        reinterpret_cast<void (*)(void*, Word, Word)>(job.mpMethod)(job.mpObject, job.mArg0, job.mArg1);
}

bool sMain::isDelayJobFinished(uint64_t ticket) {
    if (ticket == 0) return true; // a refused job
    lock();
    const bool finished =
        mDelayJobWritePt - ticket >= DELAY_JOB_NUM || mDelayJobs[ticket & (DELAY_JOB_NUM - 1)].mpObject == nullptr;
    unlock();
    return finished;
}

void sMain::waitDelayJob(uint64_t ticket) {
    while (!isDelayJobFinished(ticket)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void sMain::delayJobThreadMain(ThreadRecord* record) {
    // Below normal priority: the background work yields to the frame.
    const id_t tid = static_cast<id_t>(::gettid());
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, tid);
    if (errno == 0) (void)::setpriority(PRIO_PROCESS, tid, std::min(nice + 5, 19));

    while (!record->mbStop.load()) {
        mDelayJobSemaphore.acquire();
        lock();
        if (mDelayJobReadPt >= mDelayJobWritePt) {
            unlock();
            if (!record->mbStop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        Job& slot = mDelayJobs[mDelayJobReadPt & (DELAY_JOB_NUM - 1)];
        ++mDelayJobReadPt;
        const Job job = slot;
        slot.mpMethod = nullptr;
        unlock();

        runDelayJob(job);
        // The completion mark the ticket test reads; the slot may be reused from now on.
        lock();
        slot.mpObject = nullptr;
        unlock();
    }
}

void sMain::enableThreadSafeAllocators() {
    ZrAllocator* shared[] = {ZrDTI::getAllocator(&cSystem::DTI), ZrDTI::getAllocator(&ZrArray::DTI),
                             ZrDTI::getAllocator(&cResource::DTI), gZrAllocatorTable[1], gZrAllocatorTable[5],
                             gZrAllocatorTable[2]};
    for (ZrAllocator* a : shared) {
        if (a) a->mAttr |= ZrAllocator::ATTR_THREADSAFE;
    }
}

void sMain::releaseMemory() {
    ZrPropertyList::releasePool();
    ZrAllocator::destroyAllAllocators();
}

void sMain::stopThreads() {
    lock();
    const bool stopped = mbThreadsStopped;
    mbThreadsStopped = true;
    unlock();
    if (stopped) return;

    for (uint32_t i = 0; i < mDelayJobThreadNum; ++i) mDelayThreads[i].mbStop.store(true);
    mDelayJobSemaphore.release(mDelayJobThreadNum);
    for (uint32_t i = 0; i < mDelayJobThreadNum; ++i) {
        if (mDelayThreads[i].mThread.joinable()) mDelayThreads[i].mThread.join();
    }

    for (uint32_t i = 1; i < JOB_THREAD_MAX; ++i) {
        ThreadRecord& r = mJobThreads[i];
        if (!r.mThread.joinable()) continue;
        r.mbStop.store(true);
        r.mDone.reset();
        r.mStart.set();
        r.mThread.join();
    }
}
