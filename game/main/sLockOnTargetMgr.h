#pragma once
// The lock-on target manager: every record the player can lock on to
// (`cLockOnTarget`) sits in one of two singly linked lists, the target list and
// the priority list. While a record of the priority list can be locked on to,
// the priority list replaces the target list for every query (the "list in
// use"), so a scene can force its own targets ahead of the ordinary ones;
// debug switch 142 leaves no list in use. The manager also keeps the player's
// lock-on option `LockOnType` (0-2) and the two distances the targeting reads.
//
//   mgr->addTarget(&record, false, true);   // appended, then the list sorted
//   cLockOnTarget* t = mgr->getBestTarget();
//
// Threads: registration and `dropDeadOwners` hold the system's (re-entrant) lock;
// the queries walk the lists without it, on the game thread. The manager never
// frees records: their owners do.

#include "engine/app/cSystem.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

class cLockOnTarget;
class cUnit;
class uCoord;

class sLockOnTargetMgr : public cSystem {
    ZR_DTI_DECLARE(sLockOnTargetMgr)

    sLockOnTargetMgr();
    ~sLockOnTargetMgr() override;

    [[nodiscard]] static sLockOnTargetMgr* getInstance() { return spInstance; }

    void createProperty(ZrPropertyList* list) override;

    [[nodiscard]] int32_t getLockOnType() const { return LockOnType; }
    /// Ignores values above 2 (unsigned comparison, so negative ones too).
    void setLockOnType(int32_t type) {
        if (static_cast<uint32_t>(type) <= 2) LockOnType = type;
    }

    // --- registration (under the lock) ------------------------------------------------------
    /// Links `record` at the head or the tail of the target list (a record already in it
    /// stays where it is); with `sort`, the list is then sorted and its choice brought to
    /// the head.
    void addTarget(cLockOnTarget* record, bool atHead, bool sort);
    /// Unlinks `record` from the target list (when there) and clears its next link; with
    /// `notify`, the list is sorted again and the player forgets the record's owner.
    void removeTarget(cLockOnTarget* record, bool notify);
    void addPriorityTarget(cLockOnTarget* record, bool atHead);
    void removePriorityTarget(cLockOnTarget* record);
    /// Sorts the list in use and brings the record `mode` picks to its head.
    void sortTargets(int32_t mode);
    /// Records whose owner is neither starting nor active lose their owner.
    void dropDeadOwners();
    /// The first lockable type-1 record of the list in use goes to the head of its list.
    void promoteTypeOneTarget();
    /// Moves `record` to the head of whichever list holds it.
    void moveToHead(cLockOnTarget* record);

    // --- queries (no lock) ------------------------------------------------------------------
    [[nodiscard]] cLockOnTarget* getTargetList() const;
    /// The priority list while one of its records is lockable, else the target list; null
    /// while debug switch 142 is on.
    [[nodiscard]] cLockOnTarget* getActiveList() const;
    [[nodiscard]] bool isPriorityListIdle() const;
    [[nodiscard]] cLockOnTarget* getCurrentTarget() const;
    [[nodiscard]] cLockOnTarget* getInterTarget() const;
    [[nodiscard]] cLockOnTarget* getTypeOneTarget() const;
    [[nodiscard]] cLockOnTarget* getBestTarget() const;
    /// The nearest (by distance to the player) lockable record whose direction from
    /// `owner` (null: the player) lies within `minDot` of `dir`.
    [[nodiscard]] cLockOnTarget* findTargetInDirection(const ZrVector3& dir, float minDot,
                                                       const uCoord* owner = nullptr) const;
    /// As `findTargetInDirection` in the horizontal plane.
    [[nodiscard]] cLockOnTarget* findTarget(const ZrVector3& dir, float minDot, const uCoord* owner = nullptr) const;
    /// The best-aligned lockable record of `type` within `minDot` of `dir`.
    [[nodiscard]] cLockOnTarget* findTypeTargetInDirection(const ZrVector3& dir, float minDot, int32_t type,
                                                           const uCoord* owner = nullptr) const;
    [[nodiscard]] cLockOnTarget* findNearestTarget(const ZrVector3& pos) const;
    /// Null without a player.
    [[nodiscard]] cLockOnTarget* findNearestToPlayer() const;

    cLockOnTarget* mpTargetList = nullptr;
    cLockOnTarget* mpPriorityList = nullptr;
    int32_t LockOnType = 0;
    float mInterNearLen = 375.0f;
    float mSnatchLen = 1000.0f;

private:
    static void link(cLockOnTarget*& head, cLockOnTarget* record, bool atHead);
    static bool unlink(cLockOnTarget*& head, cLockOnTarget* record);
    static bool contains(const cLockOnTarget* head, const cLockOnTarget* record);
    /// The direction searches: `flat` drops y; `type` -1 keeps the nearest, else the
    /// best-aligned record of that type.
    [[nodiscard]] cLockOnTarget* findAligned(const ZrVector3& dir, float minDot, const uCoord* owner, bool flat,
                                             int32_t type) const;

    static sLockOnTargetMgr* spInstance;
};
