#pragma once
// A unit that is a moving piece of scenery for the scene queries: a box in its
// own frame placed by a movement matrix, in one scroll group of 32. It
// registers with the scroll geometry broad phase (`sCollision::SbcObject`) and
// keeps the returned record; a new placement takes effect in its next
// collision update, which recomputes the world box and refits its leaf.
//
//   u->registCollision(broad);
//   u->setPlacement(matrix, false);   // moving: the leaf goes to the moving tree
//   u->releaseCollision();
//
// Threads: placement and registration from the unit's thread; the collision
// update runs on the collision system's thread.

#include "engine/app/cUnit.h"
#include "engine/collision/cScrCollisionMoveMatrix.h"
#include "engine/collision/cScrCommonFilter.h"
#include "engine/collision/sCollisionSbcObject.h"
#include "engine/core/ZrGeomTypes.h"

#include <cstdint>

namespace nCollision {
class cCollisionNode;
}

class uScrollCollisionGeometry : public cUnit {
    ZR_DTI_DECLARE(uScrollCollisionGeometry)

    uScrollCollisionGeometry() = default;
    /// Releases a record it still holds.
    ~uScrollCollisionGeometry() override;

    /// Registers with `broad` (a record it already holds is released first).
    void registCollision(sCollision::SbcObject* broad);
    /// Releases the held record; the unit holds none afterwards.
    void releaseCollision();
    /// A placement for the next collision update.
    void setPlacement(const ZrMatrix44& matrix, bool stillHint);
    /// Applies a waiting placement: the movement matrix takes it, the box is recomputed and
    /// the broad phase refits the record's leaf. Nothing without a waiting placement.
    virtual void updateCollision(sCollision::SbcObject& broad, sCollision::SbcObject::cRegisterInfo* info);
    /// The world box: the corners of the local box under the current placement (the local
    /// box itself before any placement).
    virtual void calcBox();

    /// Still when no placement was ever set or the newest one was still.
    [[nodiscard]] bool isCollisionStill() const { return !mMoveMatrix.isSet() || mMoveMatrix.isStill(); }
    [[nodiscard]] uint32_t getScrollGroupIndex() const { return mFilter.getGroupIndex(); }
    [[nodiscard]] const ZrAABB& getWorldBox() const { return mWorldBox; }
    [[nodiscard]] sCollision::SbcObject::cRegisterInfo* getCollisionRecord() const { return mpRecord; }

    ZrAABB mLocalBox{};
    /// The collision node the scene queries test (its entries in the unit's own frame, placed by its movement matrix);
    /// not owned, null for none.
    nCollision::cCollisionNode* mpCollisionNode = nullptr;
    ZrAABB mWorldBox{};
    nCollision::cScrCollisionMoveMatrix mMoveMatrix;
    nCollision::cScrCommonFilter mFilter;

private:
    sCollision::SbcObject* mpBroad = nullptr;
    sCollision::SbcObject::cRegisterInfo* mpRecord = nullptr;
    ZrMatrix44 mPendingMatrix{};
    uint8_t mbPending = 0;
    uint8_t mbPendingStill = 0;
};
