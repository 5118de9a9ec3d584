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
#include "engine/core/ZrLog.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace nCollision {

/// A record registered and released through request rows: pending until the owner applies
/// the registration, active while registered, then released. A release asked for while
/// the record is pending cancels the registration instead: the owner deletes the record
/// when it drains the row, and the record never becomes active.
class cCollisionRequest : public ZrObject {
    ZR_DTI_DECLARE(cCollisionRequest)

    enum Request : uint32_t { REQUEST_PENDING = 0, REQUEST_ACTIVE = 1, REQUEST_RELEASED = 2, REQUEST_CANCELLED = 3 };

    cCollisionRequest() = default;
    /// 1 while registered; 0 before the registration is applied and once a release is asked for.
    [[nodiscard]] uint8_t isActive() const { return mRequest.load(std::memory_order_acquire) == REQUEST_ACTIVE; }
    [[nodiscard]] bool isCancelled() const {
        return mRequest.load(std::memory_order_acquire) == REQUEST_CANCELLED;
    }
    /// The owner applies the registration: true when the record became active, false when
    /// its release came first (the owner deletes it).
    bool activate() {
        uint32_t expected = REQUEST_PENDING;
        return mRequest.compare_exchange_strong(expected, REQUEST_ACTIVE, std::memory_order_acq_rel);
    }
    /// Asks for the release: true when the caller must queue the record for release (it was
    /// active); false when a pending registration was cancelled or a release was asked already.
    bool beginRelease() {
        uint32_t expected = REQUEST_PENDING;
        if (mRequest.compare_exchange_strong(expected, REQUEST_CANCELLED, std::memory_order_acq_rel)) return false;
        if (expected != REQUEST_ACTIVE) return false;
        mRequest.store(REQUEST_RELEASED, std::memory_order_release);
        return true;
    }
    /// The record could not be registered after all: inactive, and a later release is a
    /// no-op (the record is then its holder's to delete).
    void withdraw() { mRequest.store(REQUEST_CANCELLED, std::memory_order_release); }
    /// The release could not be queued: the record stays registered.
    void undoRelease() { mRequest.store(REQUEST_ACTIVE, std::memory_order_release); }

    std::atomic<uint32_t> mRequest{REQUEST_PENDING};
};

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

    /// Drains the rows of registrations: `visit` for each record that became active, the
    /// cancelled ones deleted.
    template <class Visit>
    void applyRegistrations(Visit&& visit) {
        drain([&visit](ZrObject* object) {
            auto* record = static_cast<cCollisionRequest*>(object);
            if (!record) return;
            if (record->activate()) {
                visit(record);
            } else {
                delete record; // released before it was registered
            }
        });
    }
    /// Deletes the cancelled records still waiting (the owner's destructor); the others
    /// belong to the units that hold them.
    void deleteCancelled() {
        drain([](ZrObject* object) {
            auto* record = static_cast<cCollisionRequest*>(object);
            if (record && record->isCancelled()) delete record;
        });
    }
    /// Queues a new record's registration; false, the record deleted and a message naming
    /// `what` printed, when the row cannot grow.
    bool requestRegistration(cCollisionRequest* record, const char* what) {
        if (!record) return false;
        if (push(record)) return true;
        ZrLog::print("%s: no room for a registration\n", what);
        delete record;
        return false;
    }
    /// Queues a registered record's release; cancels a pending one. `what` names the owner
    /// in the message when the row cannot grow (the record then stays registered).
    void requestRelease(cCollisionRequest* record, const char* what) {
        if (!record || !record->beginRelease()) return;
        if (!push(record)) {
            ZrLog::print("%s: no room for a release\n", what);
            record->undoRelease();
        }
    }

    uint32_t getCount() const { return mCount.load(std::memory_order_acquire); }
    const ZrArray& getRow(uint32_t slot) const { return mRow[slot < ROW_NUM ? slot : ROW_NUM - 1]; }

private:
    std::atomic<uint32_t> mCount{0};
    ZrArray mRow[ROW_NUM];
    ZrCriticalSection mSharedLock;
};

} // namespace nCollision
