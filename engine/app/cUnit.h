#pragma once
// The base class of every scene object that lives on a move line of the unit
// system (sUnit.h): models, actors, cameras, lights, effects, screens.
//
// A unit carries its life state, the move line it sits on, its links in that
// line, its unit groups, its draw settings and this frame's delta time, and
// offers the per-frame operations the unit system calls in phases:
// `move`, `moveAfter`, `sync`, `moveFinal` and `draw`.
//
// Life. A unit is created in state 1; the first pass that meets it makes it
// state 2 and calls `startup`. `die` makes it state 3; the next move pass
// over its line makes it state 4 and the one after that takes it off its
// line and deletes it, so other code holding a pointer can test `isAlive`
// for at least one whole frame (and weak pointers, cUnitWatch.h, clear
// themselves in that time).
//
// Profiling. On request a unit keeps a profile record with the duration of
// its last move-type phases and its draw time per job thread; the record is
// created on demand from the `cUnit` class's allocator, possibly on a job
// thread.

#include "engine/core/ZrObject.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

class cDraw;

class cUnit : public ZrObject {
    ZR_DTI_DECLARE(cUnit)

    /// Life states (bits 0-2 of `mBeFlag`).
    enum State : uint32_t {
        STATE_NONE = 0,    ///< taken off its line
        STATE_CREATED = 1, ///< constructed, not yet run
        STATE_ACTIVE = 2,  ///< runs its phases
        STATE_DYING = 3,   ///< will not run again
        STATE_DEAD = 4,    ///< waits for deletion by the next move pass
    };

    /// Bits of `mBeFlag`.
    static constexpr uint32_t BE_STATE_MASK = 0x7;
    static constexpr uint32_t BE_LINE_SHIFT = 3;
    static constexpr uint32_t BE_LINE_MASK = 0x7F << BE_LINE_SHIFT;
    static constexpr uint32_t LINE_NONE = 127;         ///< move line of a unit on no line
    static constexpr uint32_t BE_MOVE = 0x400;         ///< takes part in the move phases
    static constexpr uint32_t BE_DRAW = 0x800;         ///< takes part in the draw pass
    static constexpr uint32_t BE_FIX = 0x2000;         ///< ignores `die`
    static constexpr uint32_t BE_DRAW_ENABLE = 0x4000; ///< second condition of the draw pass
    static constexpr uint32_t BE_VIEW_SHIFT = 16;
    static constexpr uint32_t BE_VIEW_MASK = 0x3FF << BE_VIEW_SHIFT; ///< one bit per viewport 0-9

    static constexpr uint32_t PROFILE_THREAD_NUM = 16;

    /// Timings of one unit, in performance-counter ticks.
    struct ProfileRecord {
        uint32_t mMoveTicks;
        uint32_t mSyncTicks;
        uint32_t mMoveAfterTicks;                       ///< moveAfter or moveFinal, whichever ran last
        uint32_t mDrawTicks[PROFILE_THREAD_NUM];        ///< this frame, per job thread
        uint32_t mPrevDrawTicks[PROFILE_THREAD_NUM];    ///< the previous frame
        uint32_t mMoveThread;
        uint32_t mSyncThread;
        uint32_t mMoveAfterThread;
        uint32_t mFrameStamp;                           ///< unit system frame of the last rollover
        uint32_t mDrawStamp[PROFILE_THREAD_NUM];        ///< per thread, frame of its last rollover
    };

    /// State 1, on no line, move, draw and draw-enable set, viewports 0 to 3.
    cUnit();
    /// Frees the profile record.
    ~cUnit() override;
    cUnit(const cUnit&) = delete;
    cUnit& operator=(const cUnit&) = delete;

    /// True in state 1 or 2.
    bool isAlive() override;
    void createProperty(ZrPropertyList* list) override;

    /// Called once, when the unit first becomes active.
    virtual void startup() {}
    /// Group mask used when the unit is given no explicit groups.
    virtual uint64_t getDefaultUnitGroup() { return 0; }
    /// System-group bits of the class, always added to the unit's groups.
    virtual uint64_t getUnitKind() { return 0; }
    virtual void move() {}
    virtual void moveAfter() {}
    virtual void moveFinal() {}
    virtual void sync() {}
    /// Records the unit's draw commands into `draw`.
    virtual void draw(cDraw* draw) { (void)draw; }
    /// The phases timed into the profile record (created on demand).
    virtual void moveProfiled();
    virtual void moveAfterProfiled();
    virtual void moveFinalProfiled();
    virtual void syncProfiled();
    /// `draw` timed into this thread's draw entry; never creates the record.
    virtual void drawProfiled(cDraw* draw);
    /// Copies the bounding sphere (centre, radius in w) and returns true; false and
    /// nothing written in the base.
    virtual bool getBoundingSphere(ZrVector4* sphere) {
        (void)sphere;
        return false;
    }
    /// The display name: the type record's name in the base.
    virtual const char* getTypeName() { return getDTI()->getName(); }
    /// Moves the unit by `offset`; nothing in the base.
    virtual void addPos(const ZrVector3& offset, uint32_t argument) {
        (void)offset;
        (void)argument;
    }
    /// Requests the unit's end: state 3 from 1 or 2 unless the fix bit is set.
    virtual void die();
    /// Stores 10 and 0.
    virtual void getDefaultParams(int32_t* first, int32_t* second) {
        *first = 10;
        *second = 0;
    }

    uint32_t getState() const { return mBeFlag & BE_STATE_MASK; }
    void setState(uint32_t state) { mBeFlag = (mBeFlag & ~BE_STATE_MASK) | (state & BE_STATE_MASK); }
    uint32_t getMoveLine() const { return (mBeFlag & BE_LINE_MASK) >> BE_LINE_SHIFT; }
    void setMoveLine(uint32_t line) { mBeFlag = (mBeFlag & ~BE_LINE_MASK) | ((line & 0x7F) << BE_LINE_SHIFT); }
    uint32_t getDrawView() const { return (mBeFlag & BE_VIEW_MASK) >> BE_VIEW_SHIFT; }
    void setDrawView(uint32_t view) { mBeFlag = (mBeFlag & ~BE_VIEW_MASK) | ((view & 0x3FF) << BE_VIEW_SHIFT); }
    void setFlag(uint32_t bit, bool on) { mBeFlag = on ? (mBeFlag | bit) : (mBeFlag & ~bit); }
    bool hasFlag(uint32_t bit) const { return (mBeFlag & bit) != 0; }
    /// True in state 2 with the move bit set: the unit runs the move-type phases.
    bool isMoving() const { return getState() == STATE_ACTIVE && hasFlag(BE_MOVE); }

    /// Creates the zero-filled profile record when there is none; nothing when refused.
    void ensureProfileRecord();
    void freeProfileRecord();
    const ProfileRecord* getProfileRecord() const { return mpProfile; }
    /// Last durations in ticks; 0 without a record or while the frame is not running.
    uint32_t getMoveTicks() const;
    uint32_t getMoveAfterTicks() const;
    uint32_t getSyncTicks() const;
    /// Sum and maximum of the previous frame's draw entries, under the same conditions.
    uint32_t getDrawTicksTotal() const;
    uint32_t getDrawTicksMax() const;
    /// Counter ticks as milliseconds, through whole nanoseconds.
    static float ticksToMs(uint32_t ticks);

    /// Adds an accessor-form entry (attribute 0x80 added); `count` makes it indexed.
    static ZrProperty* addAccessor(ZrPropertyList* list, const char* name, uint16_t type, uint16_t attr, void* owner,
                                   ZrProperty::Function getter, ZrProperty::Function setter,
                                   ZrProperty::Function count = nullptr);

    uint32_t mRno = 0;       ///< free-use number of the owning code
    uint32_t mUnitParam = 0; ///< free-use parameter word
    uint32_t mBeFlag = 0;    ///< life state, move line and flag bits
    uint32_t mDrawMode = 0;  ///< draw-mode bits matched against the draw context's masks
    cUnit* mpNext = nullptr; ///< next unit of the same move line
    cUnit* mpPrev = nullptr; ///< previous unit of the same move line
    float mDeltaTime = 1.0f; ///< this frame's delta for the unit, in frames
    uint64_t mUnitGroup = 0; ///< one bit per unit group the unit belongs to

private:
    /// Brings the record to the unit system's current frame.
    void rollOver();
    /// Runs `phase` timed into `ticks`, with the calling job thread in `thread`.
    void runProfiled(void (cUnit::*phase)(), uint32_t ProfileRecord::*ticks, uint32_t ProfileRecord::*thread);
    bool hasRunningRecord() const;

    ProfileRecord* mpProfile = nullptr;
};
