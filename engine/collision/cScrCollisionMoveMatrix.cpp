#include "engine/collision/cScrCollisionMoveMatrix.h"

#include "engine/geometry/ZrGeomMath.h"

#include <cfloat>
#include <cmath>
#include <new>
#include <utility>

ZR_DTI_DEFINE(nCollision::cScrCollisionMoveMatrix, ZrObject, 0)

namespace nCollision {

namespace {

// Every slot without a pair of its own names this one; it is never written.
ZrMatrix44 gIdentity = ZrMatrix44::identity();

} // namespace

cScrCollisionMoveMatrix::cScrCollisionMoveMatrix() {
    for (uint32_t i = 0; i < SLOT_NUM; ++i) mpMatrix[i] = mpInverse[i] = &gIdentity;
}

cScrCollisionMoveMatrix::~cScrCollisionMoveMatrix() {
    for (uint32_t i = 0; i < SLOT_NUM; ++i) freeSlot(i);
}

bool cScrCollisionMoveMatrix::allocSlot(uint32_t slot) {
    if (slot >= SLOT_NUM || mbSlotAllocated[slot]) return false;
    // The matrix and its inverse in one block.
    void* p = ZrDTI::allocateClass(DTI, 2 * sizeof(ZrMatrix44), alignof(ZrMatrix44));
    if (!p) return false;
    auto* pair = static_cast<ZrMatrix44*>(p);
    ::new (static_cast<void*>(pair)) ZrMatrix44();
    ::new (static_cast<void*>(pair + 1)) ZrMatrix44();
    mpMatrix[slot] = pair;
    mpInverse[slot] = pair + 1;
    mbSlotAllocated[slot] = 1;
    return true;
}

void cScrCollisionMoveMatrix::freeSlot(uint32_t slot) {
    if (slot >= SLOT_NUM) return;
    if (mbSlotAllocated[slot]) ZrDTI::freeClass(DTI, mpMatrix[slot]);
    mbSlotAllocated[slot] = 0;
    mpMatrix[slot] = mpInverse[slot] = &gIdentity;
}

void cScrCollisionMoveMatrix::reset() {
    mbSet = 0;
    mbStill = 1;
    for (uint32_t i = 0; i < SLOT_NUM; ++i) freeSlot(i);
}

ZrMatrix44 cScrCollisionMoveMatrix::inverseGeneral(const ZrMatrix44& m) {
    return ZrCollision::getInverseFrame(m);
}

ZrMatrix44 cScrCollisionMoveMatrix::inverseRigid(const ZrMatrix44& m) {
    ZrMatrix44 out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) out.m[r][c] = m.m[c][r];
        out.m[r][3] = 0;
    }
    // Row vectors: p' = p R + t, so p = (p' - t) R^T.
    for (int c = 0; c < 3; ++c)
        out.m[3][c] = -(m.m[3][0] * out.m[0][c] + m.m[3][1] * out.m[1][c] + m.m[3][2] * out.m[2][c]);
    out.m[3][3] = 1;
    return out;
}

void cScrCollisionMoveMatrix::setSlot(const ZrMatrix44& matrix, uint32_t slot) {
    if (slot >= SLOT_NUM) return;
    allocSlot(slot);
    if (!mbSlotAllocated[slot]) return; // no pair could be had: the shared identity stays unwritten
    *mpMatrix[slot] = matrix;
    *mpInverse[slot] = mbGeneralInverse ? inverseGeneral(matrix) : inverseRigid(matrix);
}

uint32_t cScrCollisionMoveMatrix::update(const ZrMatrix44* matrix, bool stillHint, bool compare) {
    if (!matrix) {
        const uint32_t code = !mbSet ? CODE_NONE : mbStill ? CODE_REMOVED_STILL : CODE_REMOVED_MOVING;
        reset();
        return code;
    }
    bool still = stillHint;
    bool forced = false;
    if (compare) {
        bool unchanged = true;
        if (!stillHint) {
            const ZrMatrix44& cur = *mpMatrix[SLOT_CURRENT];
            for (int r = 0; r < 4 && unchanged; ++r)
                for (int c = 0; c < 4; ++c)
                    if (!(std::fabs(matrix->m[r][c] - cur.m[r][c]) <= FLT_EPSILON)) {
                        unchanged = false;
                        break;
                    }
        }
        still = stillHint || unchanged;
        if (!still && mbForceStill) {
            still = true;
            forced = true;
        }
    }
    uint32_t code;
    if (!mbSet)
        code = still ? CODE_FIRST_STILL : CODE_FIRST_MOVING;
    else if (still == (mbStill != 0))
        code = CODE_NONE;
    else
        code = still ? CODE_STOPPED : CODE_STARTED;
    mbSet = 1;
    mbStill = still ? 1 : 0;
    if (still) {
        if (forced) mbForceStill = 0;
        setSlot(*matrix, SLOT_CURRENT);
        freeSlot(SLOT_HALF);
        freeSlot(SLOT_PREVIOUS);
        mpMatrix[SLOT_HALF] = mpMatrix[SLOT_PREVIOUS] = mpMatrix[SLOT_CURRENT];
        mpInverse[SLOT_HALF] = mpInverse[SLOT_PREVIOUS] = mpInverse[SLOT_CURRENT];
        return code;
    }
    allocSlot(SLOT_CURRENT);
    allocSlot(SLOT_PREVIOUS);
    std::swap(mpMatrix[SLOT_CURRENT], mpMatrix[SLOT_PREVIOUS]);
    std::swap(mpInverse[SLOT_CURRENT], mpInverse[SLOT_PREVIOUS]);
    std::swap(mbSlotAllocated[SLOT_CURRENT], mbSlotAllocated[SLOT_PREVIOUS]);
    setSlot(*matrix, SLOT_CURRENT);
    const ZrMatrix44& prev = *mpMatrix[SLOT_PREVIOUS];
    ZrMatrix44 half;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) half.m[r][c] = prev.m[r][c] + (matrix->m[r][c] - prev.m[r][c]) * 0.5f;
    setSlot(half, SLOT_HALF);
    return code;
}

} // namespace nCollision
