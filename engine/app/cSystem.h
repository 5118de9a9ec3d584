#pragma once
// The base of every system: the singletons the main system creates at start-up
// and steps once per frame (renderer, unit system, resource system, input, the
// game's own systems).
//
// Locking convention. Each system has one re-entrant lock, taken around every
// access to its shared state only when
//   - the system always needs it (its own lock flag, set by systems that are
//     used from the delayed-job or loader threads at any time), or
//   - the main system is running a parallel job batch (the job-mode flag).
// A system with its own lock flag clear therefore runs without locking outside
// parallel batches. The job-mode flag changes only on the game thread between
// batches, so a lock entered under it is left under the same decision.
//
//   void sThing::add(cItem* item) {
//       lock();
//       ...
//       unlock();
//   }

#include "engine/core/ZrCriticalSection.h"
#include "engine/core/ZrObject.h"

#include <atomic>

class cSystem : public ZrObject {
    ZR_DTI_DECLARE(cSystem)

    cSystem() = default;
    ~cSystem() override = default;
    cSystem(const cSystem&) = delete;
    cSystem& operator=(const cSystem&) = delete;

    /// Preparation step: the game's main system calls it on the main system before
    /// loading its start-up scene. Nothing in the base.
    virtual void prepare() {}
    /// Releases what the system holds before a scene is loaded; the game's main system
    /// asks its systems in a fixed order. Nothing in the base.
    virtual void clear() {}
    /// The per-frame step, called by the game's main system in a fixed order.
    virtual void move() {}
    /// Adds the system's tool-menu entries to a menu property list. Nothing in the base.
    virtual void createMenu(ZrPropertyList* menu);

    /// Enters the lock when the convention asks for it (see above).
    void lock() {
        if (needsLock()) mLock.enter();
    }
    /// Leaves the lock under the same test as `lock`.
    void unlock() {
        if (needsLock()) mLock.leave();
    }
    /// True when `lock` takes the lock now.
    bool needsLock() const { return mbOwnLock || sJobMode.load(std::memory_order_relaxed); }

    /// Sets the systems' and the allocators' job-mode flags. Only the main system calls
    /// it, on the game thread, around a parallel job batch.
    static void setJobMode(bool on);
    static bool isJobMode() { return sJobMode.load(std::memory_order_relaxed); }

    /// The system's lock, for the rare code that must test or hold it directly.
    ZrCriticalSection& getLock() { return mLock; }

protected:
    /// Set by subclasses whose data is used from several threads at all times.
    bool mbOwnLock = false;

private:
    ZrCriticalSection mLock;
    static std::atomic<bool> sJobMode;
};
