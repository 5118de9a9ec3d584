#pragma once
// How a piece of scroll collision (a registered background mesh, one of its
// parts, a scroll-collision geometry unit) is placed from frame to frame: the
// current placement, the previous one and the half-way one between them, each
// with its inverse, and whether the newest placement is still or moving.
//
//   nCollision::cScrCollisionMoveMatrix m;
//   m.update(&placement, false, true);   // 1: first placement (counted still)
//   m.update(&moved, false, true);       // 5: started moving
//   m.getMatrix(SLOT_PREVIOUS);          // where it was
//   m.update(nullptr, false, false);     // 4: removed after moving
//
// A slot that holds no placement of its own points its matrix and inverse at
// one shared identity; a still piece's three slots all name slot 0's pair.
//
// Threads: no lock; changed by the owner of the piece (the collision system's
// frame steps).

#include "engine/core/ZrObject.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

namespace nCollision {

class cScrCollisionMoveMatrix : public ZrObject {
    ZR_DTI_DECLARE(cScrCollisionMoveMatrix)

    enum Slot : uint32_t { SLOT_CURRENT = 0, SLOT_HALF = 1, SLOT_PREVIOUS = 2, SLOT_NUM = 3 };
    /// Movement codes of `update`.
    enum Code : uint32_t {
        CODE_NONE = 0,            ///< still after still, or moving after moving
        CODE_FIRST_STILL = 1,
        CODE_REMOVED_STILL = 2,   ///< placement removed after a still state
        CODE_FIRST_MOVING = 3,
        CODE_REMOVED_MOVING = 4,  ///< placement removed after a moving state
        CODE_STARTED = 5,         ///< moving after still
        CODE_STOPPED = 6,         ///< still after moving
        CODE_REFUSED = 7,         ///< not given here: the part move's refused move
    };

    cScrCollisionMoveMatrix();
    /// Frees the slots it allocated.
    ~cScrCollisionMoveMatrix() override;
    cScrCollisionMoveMatrix(const cScrCollisionMoveMatrix&) = delete;
    cScrCollisionMoveMatrix& operator=(const cScrCollisionMoveMatrix&) = delete;

    /// False when the slot holds its own pair already (or no pair could be had); else the
    /// pair is allocated at identity.
    bool allocSlot(uint32_t slot);
    /// Frees the slot's own pair; it names the shared identity again.
    void freeSlot(uint32_t slot);
    /// Not set, still, every slot freed.
    void reset();
    /// The slot's own pair takes `matrix` and its inverse (general or rigid, see
    /// `mbGeneralInverse`).
    void setSlot(const ZrMatrix44& matrix, uint32_t slot);
    /// A new placement (null: removed); the movement code. With `compare`, a placement
    /// within FLT_EPSILON of the current one counts as still whatever the hint.
    uint32_t update(const ZrMatrix44* matrix, bool stillHint, bool compare);

    const ZrMatrix44& getMatrix(uint32_t slot) const { return *mpMatrix[slot < SLOT_NUM ? slot : 0]; }
    const ZrMatrix44& getInverse(uint32_t slot) const { return *mpInverse[slot < SLOT_NUM ? slot : 0]; }
    bool isSet() const { return mbSet != 0; }
    bool isStill() const { return mbStill != 0; }

    /// The 4x4 inverse by cofactors; the identity for a determinant of exactly 0.
    static ZrMatrix44 inverseGeneral(const ZrMatrix44& m);
    /// The inverse of a rotation and translation: the transposed 3x3 part and the
    /// translation turned back by it.
    static ZrMatrix44 inverseRigid(const ZrMatrix44& m);

    uint8_t mbSlotAllocated[SLOT_NUM] = {0, 0, 0};
    uint8_t mbSet = 0;
    uint8_t mbStill = 1;
    ZrMatrix44* mpMatrix[SLOT_NUM];
    ZrMatrix44* mpInverse[SLOT_NUM];
    uint8_t mbForceStill = 1;    ///< the next compared placement counts as still
    uint8_t mbGeneralInverse = 0; ///< full 4x4 inverses instead of rigid ones
};

} // namespace nCollision
