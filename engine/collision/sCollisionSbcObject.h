#pragma once
// The broad phase of the scroll-collision geometry units: moving pieces of
// scenery that the scene queries must find. Per scroll group (32) it keeps two
// dynamic trees of the units' boxes, one for still units and one for moving
// ones, so that queries can treat the moving ones apart.
//
// Units register and release from any thread; the requests wait in rows per
// thread slot until the collision system applies them at its safe points
// (`updateAll` in its move, `applyReleases` also at the start of each frame).
//
//   sCollision::SbcObject::cRegisterInfo* h = broad->regist(unit);  // any thread
//   broad->updateAll();                                             // applied
//   broad->release(h);                                              // h is gone after the next apply
//
// A release asked for before its registration was applied cancels that
// registration: the record is deleted by the next `applyRegistrations`
// without ever entering a tree, so the unit may go away at once.
//
// Threads: `regist` and `release` from any thread without a lock; everything
// else on the collision system's thread, under its lock.

#include "engine/collision/cCollisionRequestRows.h"
#include "engine/collision/sCollision.h"
#include "engine/core/ZrArray.h"
#include "engine/core/ZrObject.h"
#include "engine/geometry/cDynamicBVHCollision.h"

#include <atomic>
#include <cstdint>

class uScrollCollisionGeometry;

class sCollision::SbcObject : public ZrObject {
    ZR_DTI_DECLARE(SbcObject)

    static constexpr uint32_t GROUP_NUM = 32;
    /// Which tree a record's leaf is in.
    enum Kind : int32_t { KIND_NONE = -1, KIND_STILL = 0, KIND_MOVING = 1 };

    /// The handle a unit keeps (`isActive`: registered and no release asked for).
    class cRegisterInfo : public nCollision::cCollisionRequest {
        ZR_DTI_DECLARE(cRegisterInfo)

        cRegisterInfo() = default;

        uScrollCollisionGeometry* mpUnit = nullptr;
        cDynamicBVHCollision::Node* mpLeaf = nullptr;
        int32_t mKind = KIND_NONE;
        uint32_t mGroupIndex = 0; ///< the unit's group when the release was asked for
        uint32_t mTreeGroup = 0;  ///< the group whose tree holds the leaf
    };

    SbcObject();
    /// Destroys the trees and deletes the registered records; records still waiting in the
    /// rows are not deleted (their units hold them).
    ~SbcObject() override;
    SbcObject(const SbcObject&) = delete;
    SbcObject& operator=(const SbcObject&) = delete;

    /// A new record for `unit` (not yet active), queued on the calling thread's row. Null
    /// for a null unit or when the record or the row could not grow.
    cRegisterInfo* regist(uScrollCollisionGeometry* unit);
    /// Asks for the record's release. A registered record is queued for `applyReleases` with
    /// the unit's current group; a pending one is cancelled; a second release is ignored.
    void release(cRegisterInfo* info);
    /// Puts the record's leaf in the tree its unit's state and group call for, or refits it
    /// in place; a leaf that cannot be had leaves the record without one (kind -1).
    void update(cRegisterInfo* info);
    void applyRegistrations();
    void applyReleases();
    /// Registrations, releases, then every registered unit's collision update; the
    /// free-nodes switch is cleared.
    void updateAll();
    /// Moves every registered unit's current and previous placements to `position`
    /// (rotation kept) and runs its collision update.
    void replaceAll(const ZrVector3& position);
    /// Deletes the spare nodes of every tree and drops the waiting requests (the records in
    /// them are not deleted).
    void clearPending();

    void setFreeNodes(bool on) { mbFreeNodes = on ? 1 : 0; }
    [[nodiscard]] bool isFreeNodes() const { return mbFreeNodes != 0; }
    [[nodiscard]] const ZrArray& getRegistered() const { return mRegistered; }
    [[nodiscard]] const cDynamicBVHCollision& getStillTree(uint32_t group) const {
        return mStillTree[group < GROUP_NUM ? group : 0];
    }
    [[nodiscard]] const cDynamicBVHCollision& getMovingTree(uint32_t group) const {
        return mMovingTree[group < GROUP_NUM ? group : 0];
    }
    [[nodiscard]] uint32_t getPendingRegistNum() const { return mRegistRows.getCount(); }
    [[nodiscard]] uint32_t getPendingReleaseNum() const { return mReleaseRows.getCount(); }

private:
    cDynamicBVHCollision& tree(int32_t kind, uint32_t group) {
        return kind == KIND_MOVING ? mMovingTree[group] : mStillTree[group];
    }
    /// Takes the record's leaf out of its tree (spare nodes deleted while the switch is set).
    void removeLeaf(cRegisterInfo* info);
    /// A new leaf of the unit's box in the tree of `kind` and the unit's group.
    void insertLeaf(cRegisterInfo* info, int32_t kind);

    ZrArray mRegistered; ///< owning
    nCollision::cCollisionRequestRows mRegistRows;
    nCollision::cCollisionRequestRows mReleaseRows;
    cDynamicBVHCollision mStillTree[GROUP_NUM];
    cDynamicBVHCollision mMovingTree[GROUP_NUM];
    uint8_t mbFreeNodes = 0;
};
