// Job batches: the main system's batches against TBB, OpenMP and a plain
// mutex-and-condition pool, on the "jobs" workloads, with min(4, nproc)
// threads. A batch holds at most 8,096 jobs, so the 65,536 empty jobs go out
// as several batches. Fork-join recursion is left out: a batch may not start
// another batch from one of its jobs, so ours has no form of it.
//
// Every workload runs twice: on the machine as it is (groups jobs_<name>) and
// with one busy process per processor beside it (groups jobs_<name>_busy),
// anchors alike. The benchmark starts the busy processes before the first busy
// run, stops them before a quiet one and at exit; starting and stopping them is
// not timed.
#include "engine/app/sMain.h"
#include "bench/ZrBenchLoad.h"

#include <benchmark/benchmark.h>
#include <omp.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// --- the busy machine ----------------------------------------------------------

ZrBenchBusyMachine gBusy;

/// Runs `Body` with the machine quiet or busy.
template <void (*Body)(benchmark::State&), bool Busy>
void onMachine(benchmark::State& state) {
    gBusy.set(Busy);
    Body(state);
}

const int kThreads = static_cast<int>(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
constexpr uint32_t kEmptyJobs = 65536;
constexpr uint32_t kFloats = 1u << 20;
constexpr uint32_t kGrain = 16u << 10;
constexpr int kStages = 10;
constexpr int kStageJobs = 100;

std::vector<float> gData(kFloats, 1.0f);

// The body of an empty job: a call the compiler cannot drop.
__attribute__((noinline)) void emptyJob() { asm volatile(""); }

void grainWork(uint32_t grain) {
    float* p = gData.data() + size_t(grain) * kGrain;
    for (uint32_t i = 0; i < kGrain; ++i) p[i] = p[i] * 0.9999f + 0.5f;
}

// About 2 microseconds of work.
void twoMicroseconds() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(2);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// --- ours -------------------------------------------------------------------

struct cWork {
    void empty() { emptyJob(); }
    void grain(sMain::Word g) { grainWork(static_cast<uint32_t>(g)); }
    void spin() { twoMicroseconds(); }
};
cWork gWork;

sMain& ours() {
    static sMain* m = [] {
        sMain::setLogicalProcessorOverride(static_cast<uint32_t>(kThreads));
        sMain* s = new sMain;
        s->setJobThreadNum(static_cast<uint32_t>(kThreads));
        s->move(); // the count applies from the next frame
        // Create the workers before timing.
        s->addJob(&gWork, sMain::method<&cWork::empty>());
        s->addJob(&gWork, sMain::method<&cWork::empty>());
        s->executeJob(sMain::JOB_CALL);
        return s;
    }();
    return *m;
}

void emptyOurs(benchmark::State& state) {
    sMain& m = ours();
    const sMain::JobFunction f = sMain::method<&cWork::empty>();
    for (auto _ : state) {
        for (uint32_t done = 0; done < kEmptyJobs;) {
            const uint32_t n = std::min(kEmptyJobs - done, sMain::JOB_NARROW_MAX);
            for (uint32_t i = 0; i < n; ++i) m.addJob(&gWork, f);
            m.executeJob(sMain::JOB_CALL);
            done += n;
        }
    }
}

void loopOurs(benchmark::State& state) {
    sMain& m = ours();
    const sMain::JobFunction f = sMain::method<&cWork::grain>();
    for (auto _ : state) {
        for (uint32_t g = 0; g < kFloats / kGrain; ++g) m.addJob(&gWork, f, g);
        m.executeJob(sMain::JOB_CALL_ARG);
    }
    benchmark::DoNotOptimize(gData.data());
}

void stagesOurs(benchmark::State& state) {
    sMain& m = ours();
    const sMain::JobFunction f = sMain::method<&cWork::spin>();
    for (auto _ : state) {
        for (int s = 0; s < kStages; ++s) {
            for (int i = 0; i < kStageJobs; ++i) m.addJob(&gWork, f);
            m.executeJob(sMain::JOB_CALL);
        }
    }
}

// --- TBB --------------------------------------------------------------------

tbb::task_arena& arena() {
    static tbb::task_arena a(kThreads);
    return a;
}

void emptyTbb(benchmark::State& state) {
    for (auto _ : state) {
        arena().execute([] {
            tbb::task_group g;
            for (uint32_t i = 0; i < kEmptyJobs; ++i) g.run([] { emptyJob(); });
            g.wait();
        });
    }
}

void loopTbb(benchmark::State& state) {
    for (auto _ : state) {
        arena().execute([] {
            tbb::parallel_for(
                tbb::blocked_range<uint32_t>(0, kFloats / kGrain, 1),
                [](const tbb::blocked_range<uint32_t>& r) {
                    for (uint32_t g = r.begin(); g != r.end(); ++g) grainWork(g);
                },
                tbb::simple_partitioner());
        });
    }
    benchmark::DoNotOptimize(gData.data());
}

void stagesTbb(benchmark::State& state) {
    for (auto _ : state) {
        arena().execute([] {
            for (int s = 0; s < kStages; ++s) {
                tbb::parallel_for(
                    tbb::blocked_range<int>(0, kStageJobs, 1),
                    [](const tbb::blocked_range<int>& r) {
                        for (int i = r.begin(); i != r.end(); ++i) twoMicroseconds();
                    },
                    tbb::simple_partitioner());
            }
        });
    }
}

// --- OpenMP -----------------------------------------------------------------

void emptyOmp(benchmark::State& state) {
    for (auto _ : state) {
#pragma omp parallel num_threads(kThreads)
#pragma omp single
        for (uint32_t i = 0; i < kEmptyJobs; ++i) {
#pragma omp task
            emptyJob();
        }
    }
}

void loopOmp(benchmark::State& state) {
    const int grains = static_cast<int>(kFloats / kGrain);
    for (auto _ : state) {
#pragma omp parallel for num_threads(kThreads) schedule(dynamic, 1)
        for (int g = 0; g < grains; ++g) grainWork(static_cast<uint32_t>(g));
    }
    benchmark::DoNotOptimize(gData.data());
}

void stagesOmp(benchmark::State& state) {
    for (auto _ : state) {
#pragma omp parallel num_threads(kThreads)
        for (int s = 0; s < kStages; ++s) {
#pragma omp for schedule(dynamic, 1)
            for (int i = 0; i < kStageJobs; ++i) twoMicroseconds();
        }
    }
}

// --- a mutex-and-condition pool -----------------------------------------------

class cPlainPool {
public:
    explicit cPlainPool(int threads) {
        for (int i = 1; i < threads; ++i) mWorkers.emplace_back([this] { work(); });
    }
    ~cPlainPool() {
        {
            std::lock_guard<std::mutex> g(mMutex);
            mbStop = true;
        }
        mWake.notify_all();
        for (std::thread& t : mWorkers) t.join();
    }
    void submit(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> g(mMutex);
            mQueue.push_back(std::move(job));
            ++mPending;
        }
        mWake.notify_one();
    }
    // The caller helps until every submitted job has finished.
    void wait() {
        std::unique_lock<std::mutex> lock(mMutex);
        while (mPending > 0) {
            if (!mQueue.empty()) runFront(lock);
            else mDone.wait(lock);
        }
    }

private:
    void work() {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            mWake.wait(lock, [this] { return mbStop || !mQueue.empty(); });
            if (mbStop) return;
            runFront(lock);
        }
    }
    // Runs the oldest job outside the lock (held on entry and on return).
    void runFront(std::unique_lock<std::mutex>& lock) {
        std::function<void()> job = std::move(mQueue.front());
        mQueue.pop_front();
        lock.unlock();
        job();
        lock.lock();
        if (--mPending == 0) mDone.notify_all();
    }

    std::mutex mMutex;
    std::condition_variable mWake, mDone;
    std::deque<std::function<void()>> mQueue;
    uint32_t mPending = 0;
    bool mbStop = false;
    std::vector<std::thread> mWorkers;
};

cPlainPool& pool() {
    static cPlainPool p(kThreads);
    return p;
}

void emptyPool(benchmark::State& state) {
    for (auto _ : state) {
        for (uint32_t i = 0; i < kEmptyJobs; ++i) pool().submit(&emptyJob);
        pool().wait();
    }
}

void stagesPool(benchmark::State& state) {
    for (auto _ : state) {
        for (int s = 0; s < kStages; ++s) {
            for (int i = 0; i < kStageJobs; ++i) pool().submit(&twoMicroseconds);
            pool().wait();
        }
    }
}

} // namespace

// Each workload quiet ("jobs_<group>/<impl>") and busy ("jobs_<group>_busy/<impl>").
#define ZR_JOBS_BENCH(fn, group, impl)                                                                          \
    BENCHMARK(onMachine<fn, false>)->Name("jobs_" group "/" impl)->Unit(benchmark::kMicrosecond)->UseRealTime(); \
    BENCHMARK(onMachine<fn, true>)->Name("jobs_" group "_busy/" impl)->Unit(benchmark::kMicrosecond)->UseRealTime()

ZR_JOBS_BENCH(emptyOurs, "empty", "ours");
ZR_JOBS_BENCH(emptyTbb, "empty", "tbb");
ZR_JOBS_BENCH(emptyOmp, "empty", "openmp");
ZR_JOBS_BENCH(emptyPool, "empty", "mutex_pool");
ZR_JOBS_BENCH(loopOurs, "loop", "ours");
ZR_JOBS_BENCH(loopTbb, "loop", "tbb");
ZR_JOBS_BENCH(loopOmp, "loop", "openmp");
ZR_JOBS_BENCH(stagesOurs, "stages", "ours");
ZR_JOBS_BENCH(stagesTbb, "stages", "tbb");
ZR_JOBS_BENCH(stagesOmp, "stages", "openmp");
ZR_JOBS_BENCH(stagesPool, "stages", "mutex_pool");
