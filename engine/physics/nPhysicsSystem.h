#pragma once
// The rigid-body physics system's table of its worker threads. Workers register
// themselves when they start; the scene collision system looks a thread up in the
// table to give it its own work slot (24 plus its position).
//
// Threads: registration takes a lock; the lookup takes none (a slot is written
// before the count that publishes it).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace nPhysics {

class System {
public:
    /// Workers the table holds.
    static constexpr uint32_t WORKER_MAX = 16;

    /// Adds the calling thread; its position, or -1 when the table is full. A thread
    /// already in the table keeps its position.
    static int32_t registWorkerThread() {
        std::lock_guard<std::mutex> guard(table().mLock);
        const int32_t known = getWorkerIndex(std::this_thread::get_id());
        if (known >= 0) return known;
        const uint32_t n = table().mCount.load(std::memory_order_relaxed);
        if (n >= WORKER_MAX) return -1;
        table().mIds[n] = std::this_thread::get_id();
        table().mCount.store(n + 1, std::memory_order_release);
        return static_cast<int32_t>(n);
    }
    /// Empties the table (the workers have stopped).
    static void clearWorkerThreads() {
        std::lock_guard<std::mutex> guard(table().mLock);
        table().mCount.store(0, std::memory_order_release);
    }
    /// The position of a thread in the table, or -1.
    static int32_t getWorkerIndex(std::thread::id id) {
        const uint32_t n = table().mCount.load(std::memory_order_acquire);
        for (uint32_t i = 0; i < n && i < WORKER_MAX; ++i)
            if (table().mIds[i] == id) return static_cast<int32_t>(i);
        return -1;
    }
    static uint32_t getWorkerThreadNum() { return table().mCount.load(std::memory_order_acquire); }

private:
    struct Table {
        std::mutex mLock;
        std::atomic<uint32_t> mCount{0};
        std::thread::id mIds[WORKER_MAX];
    };
    static Table& table() {
        static Table t;
        return t;
    }
};

}  // namespace nPhysics
