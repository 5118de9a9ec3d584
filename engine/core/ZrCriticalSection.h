#pragma once
// A re-entrant lock that can be constant-initialised, so that objects which
// must exist before any static initialiser runs (the default allocator, the
// allocator registry) can carry one. The owner may enter again; each enter
// needs its leave.

#include <atomic>
#include <cstdint>
#include <mutex>

class ZrCriticalSection {
public:
    constexpr ZrCriticalSection() = default;
    ZrCriticalSection(const ZrCriticalSection&) = delete;
    ZrCriticalSection& operator=(const ZrCriticalSection&) = delete;

    void enter() {
        const uintptr_t self = threadToken();
        if (mOwner.load(std::memory_order_relaxed) == self) {
            ++mCount;
            return;
        }
        mMutex.lock();
        mOwner.store(self, std::memory_order_relaxed);
        mCount = 1;
    }
    [[nodiscard]] bool tryEnter() {
        const uintptr_t self = threadToken();
        if (mOwner.load(std::memory_order_relaxed) == self) {
            ++mCount;
            return true;
        }
        if (!mMutex.try_lock()) return false;
        mOwner.store(self, std::memory_order_relaxed);
        mCount = 1;
        return true;
    }
    void leave() {
        if (--mCount == 0) {
            mOwner.store(0, std::memory_order_relaxed);
            mMutex.unlock();
        }
    }
    /// True when the calling thread holds the lock.
    bool isHeldByCaller() const { return mOwner.load(std::memory_order_relaxed) == threadToken(); }

    // Lockable, for std::lock_guard and std::unique_lock.
    void lock() { enter(); }
    void unlock() { leave(); }
    bool try_lock() { return tryEnter(); }

    /// A value unique to each live thread: the address of a thread-local byte. Aligned, so
    /// that a lock may keep a mark in its lowest bit.
    static uintptr_t threadToken() {
        alignas(4) static thread_local char token;
        return reinterpret_cast<uintptr_t>(&token);
    }

private:

    std::mutex mMutex;
    std::atomic<uintptr_t> mOwner{0};
    uint32_t mCount = 0;
};
