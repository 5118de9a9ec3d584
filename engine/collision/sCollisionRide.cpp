// Riding moving collision: a capsule that stands on a background part moving
// each frame is carried by the part's motion since the previous frame, then
// cast towards its goal as usual.

#include "engine/collision/sCollisionQuery.h"
#include "engine/geometry/ZrGeomMath.h"
#include "engine/geometry/object/ZrGeomCapsule.h"

#include <cmath>

namespace {

/// A mesh or part placed by a matrix that changes each frame (its frame not kept).
bool isMoving(uint8_t hasMatrix, uint8_t matrixFlag) {
    return hasMatrix && !matrixFlag;
}

bool groupSelected(const sCollision::Sbc* sbc, uint32_t groupMask) {
    return sbc && sbc->mbEnable && sbc->mpResource && sbc->mpResource->mpParts && (sbc->mGroupBits & groupMask) &&
           ((groupMask >> (sbc->mGroup & 31)) & 1);
}

/// The world box of a box stored in the space of `m`.
ZrAABB worldBox(const ZrMatrix44& m, const ZrVector4& lo, const ZrVector4& hi) {
    ZrAABB out{ZrVector3(3.4e38f, 3.4e38f, 3.4e38f), ZrVector3(-3.4e38f, -3.4e38f, -3.4e38f)};
    for (uint32_t i = 0; i < 8; ++i) {
        const ZrVector3 p =
            m.transformPoint(ZrVector3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z));
        unionAABB(&out, out, ZrAABB{p, p});
    }
    return out;
}

bool boxesTouch(const ZrAABB& a, const ZrAABB& b) {
    return a.minpos.x <= b.maxpos.x && b.minpos.x <= a.maxpos.x && a.minpos.y <= b.maxpos.y &&
           b.minpos.y <= a.maxpos.y && a.minpos.z <= b.maxpos.z && b.minpos.z <= a.maxpos.z;
}

ZrAABB capsuleBox(const ZrCapsule& c, const ZrVector3& at) {
    const ZrVector3 r(c.r, c.r, c.r);
    ZrAABB out;
    unionAABB(&out, ZrAABB{at + c.p0 - r, at + c.p0 + r}, ZrAABB{at + c.p1 - r, at + c.p1 + r});
    return out;
}

}  // namespace

bool sCollision::hasMovingInGroups(uint32_t groupMask) const {
    for (uint32_t h = 0; h < mSbcNum; ++h) {
        const Sbc* sbc = mpSbcArray[h];
        if (!groupSelected(sbc, groupMask)) continue;
        if (isMoving(sbc->mbHasMatrix, sbc->mbMatrixFlag)) return true;
        for (uint32_t p = 0; p < sbc->mPartNum; ++p)
            if (isMoving(sbc->mpParts[p].mbHasMatrix, sbc->mpParts[p].mbMatrixFlag)) return true;
    }
    return false;
}

int32_t sCollision::isBoxNearMoving(const ZrAABB& box, const Param& param) const {
    for (uint32_t h = 0; h < mSbcNum; ++h) {
        const Sbc* sbc = mpSbcArray[h];
        if (!groupSelected(sbc, param.mGroupMask)) continue;
        const rCollision& r = *sbc->mpResource;
        for (uint32_t p = 0; p < sbc->mPartNum && p < r.mHeader.mPartsNum; ++p) {
            const SbcPart& part = sbc->mpParts[p];
            const ZrMatrix44* m = part.mbHasMatrix ? part.mpMatrix[0][0] : sbc->mbHasMatrix ? sbc->mpMatrix[0][0]
                                                                                             : nullptr;
            const bool moving = part.mbHasMatrix ? isMoving(part.mbHasMatrix, part.mbMatrixFlag)
                                                 : isMoving(sbc->mbHasMatrix, sbc->mbMatrixFlag);
            if (moving && m && boxesTouch(box, worldBox(*m, r.mpParts[p].mMin, r.mpParts[p].mMax))) return 1;
        }
    }
    return 0;
}

int32_t sCollision::isCapsuleNearMoving(const ZrVector3& goal, const ZrVector3& start, const ZrCapsule& capsule,
                                        const Param& param) {
    ZrAABB box;
    unionAABB(&box, capsuleBox(capsule, start), capsuleBox(capsule, goal));
    return isBoxNearMoving(box, param);
}

int32_t sCollision::castCapsuleRiding(ZrVector3& goal, const ZrVector3& start, const ZrCapsule& capsule,
                                      const Param& param) {
    if (!hasMovingInGroups(param.mGroupMask) || !isCapsuleNearMoving(goal, start, capsule, param))
        return castCapsule(goal, start, capsule, param);
    // What the capsule stands on or moves against.
    TriangleInfo under;
    ZrGeomCapsule shape;
    shape.mCapsule = capsule;
    const ZrVector3 target = goal;
    if (!checkShapeMove(start, target, shape, &under, param) || !isMoving(under.mbHasMatrix, under.mbMatrixFlag))
        return castCapsule(goal, start, capsule, param);
    const Sbc* sbc = getSbc(under.mSbcDataNo);
    const SbcPart* part = sbc && under.mPartNo >= 0 && static_cast<uint32_t>(under.mPartNo) < sbc->mPartNum
                              ? &sbc->mpParts[under.mPartNo]
                              : nullptr;
    const ZrMatrix44& current = *under.mpMatrix[0];
    const ZrMatrix44& previous = *under.mpMatrix[1];
    // The start as seen by the part a frame ago, put where the part is now.
    const ZrVector3 carried = current.transformPoint(ZrCollision::getInverseFrame(previous).transformPoint(start));
    const ZrVector3 delta = carried - start;
    int32_t result = 0;
    ZrVector3 reached = start;
    if (std::fabs(delta.x) > 0.01f || std::fabs(delta.y) > 0.01f || std::fabs(delta.z) > 0.01f) {
        // Carried without the part itself, so that what is around still stops it.
        Param carry(param);
        carry.mExcludeKind = 1;
        carry.mpExcludePart = const_cast<SbcPart*>(part);
        carry.mPassLimit = 1;
        reached = carried;
        result |= castCapsule(reached, start, capsule, carry);
    }
    goal = target + (reached - start);
    result |= castCapsule(goal, reached, capsule, param);
    // A zero-length cast pushes the shape out of what the carry made it overlap.
    Param check(param);
    if (part && under.mpTriangleData) {
        check.mExcludeKind = 1;
        check.mpExcludePart = const_cast<SbcPart*>(part);
    }
    ZrVector3 settled = goal;
    if (castCapsule(settled, goal, capsule, check)) goal = settled;
    return result;
}
