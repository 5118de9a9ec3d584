#pragma once
// The unit system: owner of every unit (cUnit.h) of the running program.
//
// Units sit on move lines, doubly linked lists whose order is the order in
// which they run, and belong to unit groups, arrays of units selected by a
// 64-bit group mask. Each frame the game's main system runs the passes
//
//   unit->move();        sUnit::move         (sync point 1)
//   unit->moveAfter();   sUnit::moveAfter    (sync point 3)
//   unit->sync();        sUnit::sync         (sync point 2)
//   unit->moveFinal();   sUnit::moveFinal    (sync point 3)
//
// line by line, and the camera system runs the draw pass once per viewport
// (sync point 4), in parallel over every drawn line when job threads exist:
// job thread i records into the system's sub-recorder i.
// A unit met for the first time by any pass becomes active, gets `startup`
// and catches up on the phases it missed this frame, so it always moves
// before its later phases. On a line marked parallel, `move`, `moveAfter`
// and `moveFinal` of its units are queued as one job batch of the main
// system and run on the job threads; the sync pass always runs on the game
// thread. Only the move pass ends units: state 3 becomes 4, and 4 is taken
// off the line and deleted.
//
// Threads: the passes walk the lines on the game thread without locking.
// Line and group changes (`addUnit`, `removeUnit`, `setUnitGroup`,
// `killLine`, `killAll`) take the system's lock, which the main system's
// job batches switch on, so units may call them from their phases.

#include "engine/app/cSystem.h"
#include "engine/app/cUnit.h"
#include "engine/core/ZrArray.h"
#include "engine/render/cDraw.h"

#include <cstdint>

class sUnit : public cSystem {
    ZR_DTI_DECLARE(sUnit)

    static constexpr uint32_t MOVE_LINE_MAX = 64;
    static constexpr uint32_t UNIT_GROUP_MAX = 64;
    static constexpr uint32_t UNIT_GROUP_MIN = 16;
    static constexpr uint32_t DEFAULT_LINE_NUM = 32;
    static constexpr uint32_t DEFAULT_GROUP_NUM = 64;
    /// The system group of model units (`cUnit::getUnitKind` bit 0x20).
    static constexpr uint32_t GROUP_BASE_MODEL = 5;
    /// Draw recorders of the parallel draw pass, one per job thread.
    static constexpr uint32_t SUB_DRAW_NUM = 16;

    /// One move line.
    class MoveLine : public ZrObject {
        ZR_DTI_DECLARE(MoveLine)

        static constexpr uint32_t ATTR_PARALLEL = 0x1;
        static constexpr uint32_t ATTR_PAUSE = 0x2;
        static constexpr uint32_t ATTR_DRAW = 0x4;
        static constexpr uint32_t INDEX_SHIFT = 3;
        static constexpr uint32_t INDEX_MASK = 0x7F << INDEX_SHIFT;

        void createProperty(ZrPropertyList* list) override;

        bool isParallel() const { return (mAttr & ATTR_PARALLEL) != 0; }
        bool isPaused() const { return (mAttr & ATTR_PAUSE) != 0; }
        bool isDrawn() const { return (mAttr & ATTR_DRAW) != 0; }
        void setAttr(uint32_t bit, bool on) { mAttr = on ? (mAttr | bit) : (mAttr & ~bit); }
        /// The line's own index; 127 until the first move pass assigns it.
        uint32_t getIndex() const { return (mAttr & INDEX_MASK) >> INDEX_SHIFT; }
        /// Units on the line, head to tail.
        uint32_t countUnits() const;
        /// The n-th unit from the head, or null beyond the tail.
        cUnit* getUnitAt(uint32_t n) const;

        const char* mName = nullptr;                               ///< "LineN", set by the first move pass
        uint32_t mAttr = ATTR_PARALLEL | ATTR_DRAW | (cUnit::LINE_NONE << INDEX_SHIFT);
        cUnit* mpHead = nullptr;
        cUnit* mpTail = nullptr;
        float mDeltaTime = 1.0f; ///< the line's time rate
    };

    /// The members of one unit group, in the order they joined.
    class UnitGroup : public ZrObject {
        ZR_DTI_DECLARE(UnitGroup)

        const char* mName = nullptr;
        ZrArray mUnits; ///< holds, never owns
    };

    /// The program's configuration: 32 lines, 64 groups.
    sUnit();
    /// `lineNum` lines (at most 64) and `groupNum` groups; a group count above 64 is
    /// reported and limited to 64, one below 16 is reported and used.
    sUnit(uint32_t lineNum, uint32_t groupNum);
    /// Deletes every unit.
    ~sUnit() override;

    /// The one instance, or null.
    static sUnit* getInstance() { return spInstance; }
    /// True when this frame runs game updates (the main system's run test); without a
    /// main system every frame runs. The passes, the areas and the cameras go by it.
    static bool isFrameRunning();

    void createProperty(ZrPropertyList* list) override;

    /// Deletes every unit: schedulers first, then every line head to tail; groups emptied.
    void clear() override;
    /// The move pass over every line; ends units (state 3 to 4, 4 to deletion).
    void move() override;
    /// `addPosLine` for every line in use.
    virtual void addPosAll(const ZrVector3& offset, uint32_t argument);
    virtual void moveLine(uint32_t line);
    virtual void moveAfterLine(uint32_t line);
    virtual void moveAfter();
    virtual void moveFinalLine(uint32_t line);
    virtual void moveFinal();
    virtual void syncLine(uint32_t line);
    virtual void sync();
    /// `cUnit::addPos` on every unit of the line, without locking.
    virtual void addPosLine(uint32_t line, const ZrVector3& offset, uint32_t argument);
    /// "Line0" to "Line63"; "Undefined" beyond.
    virtual const char* getLineName(uint32_t index);
    /// "SystemFilter" ... "Group63"; "undefined" beyond.
    virtual const char* getGroupName(uint32_t index);
    /// The draw pass into `context`: every drawable unit whose draw mode, view and
    /// groups the context selects. Serial when called from a job or with one job thread.
    virtual void draw(cDraw* context);
    /// The unit's groups become its default groups; nothing for null.
    virtual void resetUnitGroup(cUnit* unit);

    /// Appends `unit` to line `line` with the groups of `groups` (0: its defaults). False
    /// for a null unit. The unit's state is not touched.
    bool addUnit(uint32_t line, cUnit* unit, uint64_t groups);
    /// As `addUnit`, at the head of the line.
    bool addUnitTop(uint32_t line, cUnit* unit, uint64_t groups);
    /// As `addUnit` with the groups of `source` (0 for a null source).
    bool addUnitFrom(uint32_t line, cUnit* unit, cUnit* source);
    /// Takes `unit` off its line and out of its groups; not deleted, state unchanged.
    /// False for null or a unit on no line.
    bool removeUnit(cUnit* unit);
    /// Replaces the unit's groups by `groups` (0: its defaults), plus its kind bits.
    void setUnitGroup(cUnit* unit, uint64_t groups);
    /// Takes the unit out of every group it is in; `mUnitGroup` becomes 0.
    void removeFromGroups(cUnit* unit);
    /// `die` on every unit of the line not already dying or dead.
    void killLine(uint32_t line);
    void killAll();
    uint32_t countLineUnits(uint32_t line);
    /// True when the unit is linked in a line in use.
    bool isOnLine(const cUnit* unit);
    /// True when the unit has no group outside the move (draw) group mask; false for null.
    bool checkMoveGroup(const cUnit* unit) const;
    bool checkDrawGroup(const cUnit* unit) const;
    /// State 2, draw and draw-enable bits, on a drawn line and inside the draw groups.
    bool isDrawable(const cUnit* unit) const;
    /// The draw pass's test of one unit against a draw context.
    bool isDrawTarget(const cUnit* unit, const cDraw* context) const;
    /// Job thread `thread`'s draw recorder of the parallel draw pass.
    cDraw& getSubDraw(uint32_t thread) { return mSubDraw[thread]; }

    /// The models' draw-command cache, once a frame from the renderer's recording.
    void updateCommandCache();
    /// Every model unit drops its cached draw commands.
    void flushCommandCache();
    /// Every model of the model group checks its cache, as one job batch.
    void refreshCommandCache();

    void setProfileMove(bool on) { setProfileSwitch(PROFILE_MOVE, on); }
    void setProfileMoveAfter(bool on) { setProfileSwitch(PROFILE_MOVE_AFTER, on); }
    void setProfileSync(bool on) { setProfileSwitch(PROFILE_SYNC, on); }
    void setProfileDraw(bool on) { setProfileSwitch(PROFILE_DRAW, on); }
    /// A profile switch ("Profile Move", "Profile MoveAfter", "Profile Sync", "Profile Draw").
    [[nodiscard]] bool isProfile(uint32_t which) const { return which < 4 && mProfile[which]; }
    void ensureProfileRecords();
    void freeProfileRecords();

    uint32_t getLineNum() const { return mLineNum; }
    uint32_t getGroupNum() const { return mGroupNum; }
    MoveLine& getLine(uint32_t line) { return mLines[line]; }
    UnitGroup& getGroup(uint32_t group) { return mGroups[group]; }
    uint32_t getFrameCounter() const { return mFrameCounter; }
    uint32_t getLineNameChecksum() const { return mLineNameChecksum; }

    uint64_t mMoveGroupMask = ~0ull; ///< units with a group outside it skip the move-type passes
    uint64_t mDrawGroupMask = ~0ull; ///< the same for the draw pass
    uint8_t mCommandCacheActive = 1;
    uint8_t mCommandCacheRequest = 1; ///< "Draw Command Cache Enable"

private:
    enum ProfileSwitch : uint32_t { PROFILE_MOVE = 0, PROFILE_MOVE_AFTER = 1, PROFILE_SYNC = 2, PROFILE_DRAW = 3 };
    enum Pass : uint32_t { PASS_MOVE, PASS_MOVE_AFTER, PASS_SYNC, PASS_MOVE_FINAL };

    void setProfileSwitch(uint32_t which, bool on);
    /// State 2 with the draw and draw-enable bits.
    static bool isShown(const cUnit* unit);
    bool insertUnit(uint32_t line, cUnit* unit, uint64_t groups, bool atHead);
    /// One pass over one line (see the class comment).
    void runLine(uint32_t line, Pass pass);
    /// Queues `function` on `object` as a kind 0 job (run at once without a main system);
    /// a full job table runs its batch first.
    void queueJob(void* object, void (*function)());
    /// Every unit of every line in use, head to tail (the next read before the call).
    template <class F>
    void forEachUnit(F f);

    static uint8_t getProfileProperty(void* owner, uint32_t which);
    template <uint32_t Which>
    static uint8_t getProfile(void* owner);
    template <uint32_t Which>
    static void setProfile(void* owner, uint8_t value);
    static void flushEvent(void* owner);
    /// Kind 1 jobs of the parallel draw pass: the unit draws into the thread's recorder.
    static void drawJob(void* unit, uintptr_t context);
    static void drawProfiledJob(void* unit, uintptr_t context);

    MoveLine mLines[MOVE_LINE_MAX];
    uint32_t mLineNum = 0;
    uint32_t mLineNameChecksum = 0;
    UnitGroup mGroups[UNIT_GROUP_MAX];
    uint32_t mGroupNum = 0;
    cDraw mSubDraw[SUB_DRAW_NUM];
    bool mProfile[4] = {};
    uint32_t mFrameCounter = 0;

    static sUnit* spInstance;
};
