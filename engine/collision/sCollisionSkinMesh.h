#pragma once
// The skinned collision meshes of the scene (`uDynamicSbc` units): their
// requests wait in rows per thread slot until the collision system applies
// them, their collision updates run once per frame (in three waves of frame
// jobs when the frame system runs job threads), and one dynamic tree over
// their boxes serves the scene queries.
//
//   sCollision::cSbcSkinMesh::cRegisterInfo* h = skin->regist(unit); // null for a subclass
//   skin->updateAll();                                               // applied and updated
//   skin->release(h);
//
// A release asked for before its registration was applied cancels it: the
// record never becomes active and is deleted by the next apply step, whichever
// of `applyReleases` (start of frame) and `updateAll` comes first.
//
// Threads: `regist` and `release` from any thread without a lock; the rest on
// the collision system's thread, under its lock.

#include "engine/collision/cCollisionRequestRows.h"
#include "engine/collision/sCollision.h"
#include "engine/core/ZrArray.h"
#include "engine/core/ZrObject.h"
#include "engine/geometry/cDynamicBVHCollision.h"

#include <atomic>
#include <cstdint>

class uDynamicSbc;

class sCollision::cSbcSkinMesh : public ZrObject {
    ZR_DTI_DECLARE(cSbcSkinMesh)

    /// The handle a unit keeps (`isActive`: registered and no release asked for).
    class cRegisterInfo : public nCollision::cCollisionRequest {
        ZR_DTI_DECLARE(cRegisterInfo)

        cRegisterInfo() = default;

        uDynamicSbc* mpUnit = nullptr;
        cDynamicBVHCollision::Node* mpLeaf = nullptr; ///< null until the first update
    };

    cSbcSkinMesh();
    /// Deletes the registered records; records still waiting in the rows are not deleted.
    ~cSbcSkinMesh() override;
    cSbcSkinMesh(const cSbcSkinMesh&) = delete;
    cSbcSkinMesh& operator=(const cSbcSkinMesh&) = delete;

    /// A new record for `unit`, queued on the calling thread's row; null for a null unit, a
    /// unit of a class derived from `uDynamicSbc`, or when the record or row could not grow.
    cRegisterInfo* regist(uDynamicSbc* unit);
    /// Queues a registered record's release; cancels a pending one; a second release is
    /// ignored.
    void release(cRegisterInfo* info);
    void applyRegistrations();
    void applyReleases();
    /// Registrations and releases applied, then the collision update of every registered
    /// unit in state 2 with the move flag, and its leaf refitted or inserted.
    void updateAll();
    /// The tree deletes its spare nodes.
    void deleteSpareNodes() { mTree.deleteNoUseNode(); }

    void setClearMark(bool on) { mbClearMark = on ? 1 : 0; }
    [[nodiscard]] bool isClearMark() const { return mbClearMark != 0; }
    [[nodiscard]] const ZrArray& getRegistered() const { return mRegistered; }
    [[nodiscard]] const cDynamicBVHCollision& getTree() const { return mTree; }
    [[nodiscard]] cDynamicBVHCollision& getTree() { return mTree; }

private:
    /// The record's leaf takes the unit's box (inserted when it has none).
    void placeLeaf(cRegisterInfo* info);

    ZrArray mRegistered; ///< owning
    nCollision::cCollisionRequestRows mRegistRows;
    nCollision::cCollisionRequestRows mReleaseRows;
    cDynamicBVHCollision mTree;
    uint8_t mbClearMark = 0;
};
