#pragma once
// Per-thread request rows: any thread appends a record to the row of its
// thread slot without a lock (slot 40, which unrelated threads share, under a
// lock of its own) and counts it; the owner drains every row, slots 0 to 40
// in order, at its safe points. The rows never own their records.
//
//   nCollision::cCollisionRequestRows rows;
//   rows.push(record);                            // any thread
//   rows.drain([](ZrObject* r) { ... });          // the owner's thread
//
// Threads: `push` from any thread; `drain` and `clear` only while no thread
// pushes (the collision system's frame steps).

#include "engine/collision/sCollision.h"
#include "engine/core/ZrArray.h"
#include "engine/core/ZrCriticalSection.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace nCollision {

class cCollisionRequestRows {
public:
    static constexpr uint32_t ROW_NUM = sCollision::THREAD_MAX;

    cCollisionRequestRows() = default;
    /// Frees the rows' storage; the records in them are not deleted.
    ~cCollisionRequestRows() { clear(true); }
    cCollisionRequestRows(const cCollisionRequestRows&) = delete;
    cCollisionRequestRows& operator=(const cCollisionRequestRows&) = delete;

    /// Appends to the calling thread's row and counts the request. False (nothing
    /// counted) when the row could not grow.
    bool push(ZrObject* record) {
        const uint32_t slot = sCollision::getThreadIndex();
        bool ok;
        if (slot >= sCollision::SHARED_SLOT) {
            std::lock_guard<ZrCriticalSection> lock(mSharedLock);
            ok = mRow[sCollision::SHARED_SLOT].append(record);
        } else {
            ok = mRow[slot].append(record);
        }
        if (ok) mCount.fetch_add(1, std::memory_order_acq_rel);
        return ok;
    }

    /// When any request was counted: count := 0, then `visit` for each record of rows 0 to
    /// 40 in order; the rows are emptied (their storage kept).
    template <class Visit>
    void drain(Visit&& visit) {
        if (mCount.load(std::memory_order_acquire) == 0) return;
        mCount.store(0, std::memory_order_release);
        for (ZrArray& row : mRow) {
            for (uint32_t i = 0; i < row.mLength; ++i) visit(row.mpArray[i]);
            row.mLength = 0;
        }
    }

    /// Empties every row (the records are dropped, not deleted) and the count; with
    /// `freeStorage` the rows' storage is given back.
    void clear(bool freeStorage) {
        for (ZrArray& row : mRow) {
            row.mLength = 0; // the rows never own their records
            if (freeStorage) row.clear(true);
        }
        mCount.store(0, std::memory_order_release);
    }

    uint32_t getCount() const { return mCount.load(std::memory_order_acquire); }
    const ZrArray& getRow(uint32_t slot) const { return mRow[slot < ROW_NUM ? slot : ROW_NUM - 1]; }

private:
    std::atomic<uint32_t> mCount{0};
    ZrArray mRow[ROW_NUM];
    ZrCriticalSection mSharedLock;
};

} // namespace nCollision
