#pragma once
// Sync points: six queues of deferred calls, one per point of the frame. The
// frame and the unit passes mark the points with `sSyncPoint::Scope`; reaching
// a point runs the calls queued for it. Points used by the frame: 0 the main
// system's timing step, 1 unit move, 2 unit sync, 3 moveAfter and moveFinal,
// 4 draw.
//
// The system is inert until an instance is published with a pool size: the
// pool is one block of call entries split evenly between the six points, each
// point's share used as a ring. A call whose object has died by the time its
// point is reached is dropped without being made.
//
//   sSyncPoint* sync = ...; sync->publish(96);         // 16 entries per point
//   sync->addCallback(1, unit, &onMoveDone, arg);      // runs at the next move pass
//   { sSyncPoint::Scope scope(1); ...move pass... }

#include "engine/app/cSystem.h"

#include <cstdint>

class sSyncPoint : public cSystem {
    ZR_DTI_DECLARE(sSyncPoint)

    static constexpr uint32_t POINT_NUM = 6;

    /// A deferred call: routine(object, argument). With an object, the call is made
    /// only while the object is alive.
    using Routine = void (*)(ZrObject* object, void* argument);

    struct CallEntry {
        ZrObject* mpObject;
        Routine mpRoutine;
        void* mpArgument;
        uint32_t mExtra;
    };

    /// The queue of one point.
    class syncPointElement : public ZrObject {
        ZR_DTI_DECLARE(syncPointElement)

        void createProperty(ZrPropertyList* list) override;

        CallEntry* mpQueue = nullptr;
        uint32_t mCallbackWPtr = 0; ///< next entry to fill
        uint32_t mCallbackRPtr = 0; ///< next entry to run
    };

    /// Marks the start of a stretch of the frame with a point: signals it on the
    /// published instance. Leaving the scope does nothing.
    class Scope {
    public:
        explicit Scope(uint32_t point) {
            if (sSyncPoint* s = spInstance) s->signal(point);
        }
    };

    sSyncPoint();
    ~sSyncPoint() override;

    void createProperty(ZrPropertyList* list) override;

    /// Makes `point` the current point and runs its queue up to the first empty entry.
    void signal(uint32_t point);

    /// Sets the pool size, allocates the queues (pool size / 6 entries each) and makes
    /// this the instance the scopes signal. False, leaving the system inert, when the
    /// pool is too small for one entry per point or the allocator refuses.
    bool publish(uint32_t poolSize);
    /// Queues a call at a point. False when the point is unknown, the system has no
    /// queues, the routine is null or the point's queue is full.
    bool addCallback(uint32_t point, ZrObject* object, Routine routine, void* argument, uint32_t extra = 0);

    uint32_t getCurrentPoint() const { return mCurrentPoint; }
    const syncPointElement& getElement(uint32_t point) const { return mCallbackInfo[point]; }
    /// The published instance, or null.
    static sSyncPoint* getInstance() { return spInstance; }
    /// Entries of the pool shared by all points.
    static uint32_t getPoolSize() { return sPoolSize; }

private:
    uint32_t entriesPerPoint() const { return sPoolSize / POINT_NUM; }

    uint32_t mCurrentPoint = 0;
    syncPointElement mCallbackInfo[POINT_NUM];

    static sSyncPoint* spInstance;
    static uint32_t sPoolSize;
};
