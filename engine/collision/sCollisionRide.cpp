// Riding moving collision: a capsule that stands on a background part or a
// collision node moving each frame is carried by its motion since the previous
// frame, then cast towards its goal as usual, then settled by zero-length
// casts until nothing pushes it any more. A capsule pressed between nodes and
// background meshes rides without the nodes, so that it is not squeezed
// through the background.

#include "engine/collision/cCollisionNode.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/collision/sCollisionSbcObject.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/core/ZrLog.h"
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
    // Scroll-collision units that move.
    for (uint32_t g = 0; mpSbcObject && g < SbcObject::GROUP_NUM; ++g)
        if (((groupMask >> g) & 1) && mpSbcObject->getMovingTree(g).hasLeaf()) return true;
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
    if (!mpSbcObject) return 0;
    const ZrArray& units = mpSbcObject->getRegistered();
    for (uint32_t i = 0; i < units.mLength; ++i) {
        const auto* record = static_cast<const SbcObject::cRegisterInfo*>(units.getAt(i));
        if (!record || !record->isActive() || record->mKind != SbcObject::KIND_MOVING || !record->mpUnit) continue;
        if (((param.mGroupMask >> (record->mTreeGroup & 31)) & 1) && boxesTouch(box, record->mpUnit->getWorldBox()))
            return 1;
    }
    return 0;
}

int32_t sCollision::isCapsuleNearMoving(const ZrVector3& goal, const ZrVector3& start, const ZrCapsule& capsule,
                                        const Param& param) {
    ZrAABB box;
    unionAABB(&box, capsuleBox(capsule, start), capsuleBox(capsule, goal));
    return isBoxNearMoving(box, param);
}

// ---- the squeeze probe -------------------------------------------------------------------

namespace {

/// The deepest overlap of a capsule at rest: its depth (a negative distance) and the
/// unit direction that frees the capsule from it.
struct DeepestOverlap : sCollision::ScrCollisionInfo {
    using ScrCollisionInfo::ScrCollisionInfo;
    float mDeepest = 0;
    ZrVector3 mOut;
};

int32_t overlapTriangle(sCollision::QueryContext& ctx, sCollision::Candidate& c) {
    auto& info = static_cast<DeepestOverlap&>(*ctx.mpInfo);
    const ZrCapsule& k = static_cast<const ZrGeomCapsule*>(info.mpShape)->mCapsule;
    const ZrVector3 a0 = info.mPos + ZrVector3(k.p0.x, k.p0.y, k.p0.z);
    const ZrVector3 a1 = info.mPos + ZrVector3(k.p1.x, k.p1.y, k.p1.z);
    ZrVector3 point, normal;
    float dist = 0, travel = 0;
    if (!nCollisionQuery::sweepCapsuleTriangle(a0, a1, k.r, ZrVector3(), c.triangle(), c.normal(), &point, &normal,
                                               &dist, &travel) ||
        dist >= 0 || dist >= info.mDeepest)
        return 0;
    info.mbFound = 1;
    info.mDeepest = dist;
    info.mOut = normal;
    return 1;
}

/// `param` limited to what `kinds` selects, in one pass.
sCollision::Param onlyKinds(const sCollision::Param& param, uint32_t kinds) {
    sCollision::Param p(param);
    p.mKindFlags = kinds;
    p.mPassLimit = 1;
    // The skinned meshes' nodes side with the collision nodes.
    if (!(kinds & 8)) p.mbSkinMeshes = 0;
    return p;
}

/// The capsule at `at` against what `kinds` selects: the deepest overlap, or none.
bool findDeepestOverlap(sCollision* sys, const ZrVector3& at, const ZrCapsule& capsule, const sCollision::Param& param,
                        uint32_t kinds, float* depth, ZrVector3* out) {
    sCollision::Param p = onlyKinds(param, kinds);
    ZrGeomCapsule shape;
    shape.mCapsule = capsule;
    DeepestOverlap info(at, ZrVector3(), &shape, &shape);
    const sCollision::QuerySlot slot(sys);
    sCollision::QueryContext ctx;
    ctx.begin(sys, &p, slot.get());
    ctx.mCallback[0].mGeometryTest = &overlapTriangle;
    ctx.mpInfo = &info;
    info.mpParam = &p;
    ctx.mBounds.mAABB = capsuleBox(capsule, at);
    sCollision::traverseClosest(sys, ctx.mBounds, ctx);
    if (!info.mbFound) return false;
    *depth = info.mDeepest;
    *out = info.mOut;
    return true;
}

}  // namespace

int32_t sCollision::probeSqueeze(const ZrVector3& start, const ZrCapsule& capsule, const Param& param) {
    // Kinds 11: the collision nodes alone; 7: the background meshes alone.
    constexpr uint32_t NODES = 11, MESHES = 7;
    struct Trial {
        uint32_t mFirst, mSecond;
        float mDepth;
        int32_t mAnswer;
    };
    const Trial trials[2] = {{NODES, MESHES, -0.0625f, 1}, {MESHES, NODES, -0.01171875f, 2}};
    ZrGeomCapsule shape;
    shape.mCapsule = capsule;
    for (const Trial& t : trials) {
        float depth = 0;
        ZrVector3 out;
        if (!findDeepestOverlap(this, start, capsule, param, t.mFirst, &depth, &out) || !(depth < t.mDepth)) continue;
        // Pushed out of the one, does the capsule run into the other?
        if (checkShapeMove(start, start + out * -depth, shape, nullptr, onlyKinds(param, t.mSecond)))
            return t.mAnswer;
    }
    return 0;
}

// ---- the ride ------------------------------------------------------------------------------

namespace {

/// The current and previous placements of what the hit names: a node's from its record,
/// a part's (or its mesh's) from the table. False when it has none.
bool rideFrames(const sCollision& sys, const sCollision::SbcInfo& hit, const ZrMatrix44** current,
                const ZrMatrix44** previous) {
    if (hit.mpNode) {
        *current = hit.mpMatrix[0];
        *previous = hit.mpMatrix[2];
        return true;
    }
    const sCollision::Sbc* sbc = sys.getSbc(hit.mSbcDataNo);
    if (!sbc) return false;
    // Table 1 entry 0 is the placement before the newest move (table 0 entry 2 is the
    // first placement, kept however far the part has moved since).
    if (hit.mPartNo >= 0 && static_cast<uint32_t>(hit.mPartNo) < sbc->mPartNum &&
        sbc->mpParts[hit.mPartNo].mbHasMatrix) {
        *current = sbc->mpParts[hit.mPartNo].mpMatrix[0][0];
        *previous = sbc->mpParts[hit.mPartNo].mpMatrix[1][0];
        return true;
    }
    if (!sbc->mbHasMatrix) return false;
    *current = sbc->mpMatrix[0][0];
    *previous = sbc->mpMatrix[1][0];
    return true;
}

/// Leaves out what the hit names: its background part, or its node.
void excludeHit(const sCollision& sys, const sCollision::SbcInfo& hit, sCollision::Param* p) {
    if (hit.mpNode) {
        p->mExcludeKind = 2;
        p->mpExclude = hit.mpNode;
        return;
    }
    const sCollision::Sbc* sbc = sys.getSbc(hit.mSbcDataNo);
    if (!sbc || hit.mPartNo < 0 || static_cast<uint32_t>(hit.mPartNo) >= sbc->mPartNum) return;
    p->mExcludeKind = 1;
    p->mpExcludePart = &sbc->mpParts[hit.mPartNo];
}

/// The movement matrix of the scroll-collision unit whose node is `node`; null for a node
/// placed in world space (a skinned mesh's) or one not registered.
const nCollision::cScrCollisionMoveMatrix* findNodeFrame(const sCollision::SbcObject* world, const void* node) {
    if (!world) return nullptr;
    const ZrArray& units = world->getRegistered();
    for (uint32_t i = 0; i < units.mLength; ++i) {
        const auto* record = static_cast<const sCollision::SbcObject::cRegisterInfo*>(units.getAt(i));
        if (record && record->mpUnit && record->mpUnit->mpCollisionNode == node) return &record->mpUnit->mMoveMatrix;
    }
    return nullptr;
}

/// The reached point and the target, both turned by the carrier's present rotation,
/// differ by more than 0.01 on some axis.
bool isStoppedOnCarrier(const ZrMatrix44& current, const ZrVector3& reached, const ZrVector3& target) {
    const ZrVector3 a = current.transformDir(reached), b = current.transformDir(target);
    return std::fabs(a.x - b.x) > 0.01f || std::fabs(a.y - b.y) > 0.01f || std::fabs(a.z - b.z) > 0.01f;
}

}  // namespace

int32_t sCollision::castCapsuleOnCarrier(ZrVector3& goal, const ZrVector3& start, const ZrCapsule& capsule,
                                         const SbcInfo& carrier, const Param& param) {
    ZrGeomCapsule shape, work;
    shape.mCapsule = work.mCapsule = capsule;
    const QuerySlot slot(this);
    QueryContext ctx;
    ctx.begin(this, &param, slot.get());
    ctx.mbRide = 1;
    if (carrier.mpNode) {
        ctx.mpFilterNode = static_cast<const nCollision::cCollisionNode*>(carrier.mpNode);
        ctx.mpFilterNodeFrame = findNodeFrame(mpSbcObject, carrier.mpNode);
        return castShapeIn(goal, start, shape, work, param, ctx, &sCollision::testNodeOnly);
    }
    if (carrier.mPartNo < 0) return 0;
    ctx.mFilterSbc = carrier.mSbcDataNo;
    ctx.mFilterPart = static_cast<uint32_t>(carrier.mPartNo);
    return castShapeIn(goal, start, shape, work, param, ctx, &sCollision::testSbcPartOnly);
}

int32_t sCollision::castCapsuleRiding(ZrVector3& goal, const ZrVector3& start, const ZrCapsule& capsule,
                                      const Param& param) {
    if (!hasMovingInGroups(param.mGroupMask) || !isCapsuleNearMoving(goal, start, capsule, param))
        return castCapsule(goal, start, capsule, param);
    return rideMovingCollision(goal, start, capsule, param);
}

int32_t sCollision::rideMovingCollision(ZrVector3& goal, const ZrVector3& start, const ZrCapsule& capsule,
                                        const Param& param) {
    Param probe(param);
    Param ride(param);
    // Pressed between nodes and background: the ride leaves the nodes out.
    if (probeSqueeze(start, capsule, param)) {
        probe.mKindFlags ^= 8;
        ride.mKindFlags = 5;
    } else {
        ride.mKindFlags = 13;
    }
    // What the capsule stands on or moves against, among the moving parts and nodes.
    TriangleInfo under;
    ZrGeomCapsule shape;
    shape.mCapsule = capsule;
    const ZrVector3 target = goal;
    const ZrMatrix44* current = nullptr;
    const ZrMatrix44* previous = nullptr;
    if (!checkShapeMove(start, target, shape, &under, ride) || !isMoving(under.mbHasMatrix, under.mbMatrixFlag) ||
        !rideFrames(*this, under, &current, &previous))
        return castCapsule(goal, start, capsule, param);
    // A probe that finds a floor under the capsule makes the casts land on it.
    int32_t floor = 0;
    if (param.mProbeMode == 1) {
        floor = checkLineSegment(ZrLineSegment{param.mProbeSegment[0], param.mProbeSegment[1]}, 0, nullptr, param);
    } else if (param.mProbeMode == 2) {
        const ZrSphere sphere(ZrVector3(), param.mProbeSphere.w);
        const ZrVector3 centre = param.mProbeSphere.xyz();
        floor = checkSphereMove(centre + param.mProbeMove, centre, sphere, nullptr, param);
    }
    if (floor & CLASS_FLOOR) {
        const uint32_t flags = (probe.mHitFlags & 0xC0000000u) | (probe.mbProbeKind ? 0x10000002u : 2u);
        probe.mHitFlags = ride.mHitFlags = flags;
    }

    // The capsule's own move against the carrier alone, as the carrier stood before its
    // move; then carried from that placement into the present one.
    int32_t result = 0;
    Param carry(ride);
    carry.mKindFlags = 13;
    ZrVector3 reached = target;
    const int32_t met = castCapsuleOnCarrier(reached, start, capsule, under, carry);
    if (!met) {
        // The carrier as it stood is not on the way: no ride this frame. The capsule stays
        // at the start, pushed out along its move's direction, and is not moved into
        // anything it did not sweep.
        goal = start;
        const ZrVector3 way = target - start;
        const float length = way.length();
        if (length > 1.1920929e-7f) pushCapsuleOut(goal, capsule, way / length, probe);
        return result;
    }
    result |= met;
    const ZrMatrix44 back = ZrCollision::getInverseFrame(*previous);
    const auto carryPoint = [&](const ZrVector3& p) { return current->transformPoint(back.transformPoint(p)); };
    ZrVector3 carried = carryPoint(reached);
    if (isStoppedOnCarrier(*current, reached, target)) {
        // Stopped by the carrier short of the target: the carry itself is cast against
        // the carrier (one pass), so that a turning or sliding carrier pushes the capsule
        // along its face instead of moving it through it.
        Param again(carry);
        again.mPassLimit = 1;
        ZrVector3 pushed = carried;
        result |= castCapsuleOnCarrier(pushed, reached, capsule, under, again);
        carried = pushed;
    }
    // To the carried point through everything but the moving parts and the carrier, so
    // that what stands around still stops the capsule.
    goal = carried;
    Param pass(ride);
    pass.mPassLimit = probe.mPassLimit;
    pass.mKindFlags = 14;
    if (under.mpNode) excludeHit(*this, under, &pass);
    result |= castCapsule(goal, start, capsule, pass);

    // Settling: zero-length casts push the capsule out of what the carry made it
    // overlap (a background carrier itself left out), until nothing pushes it, it stops
    // moving, or the retries run out. A limit of 0 retries until then, within a cap.
    Param check(probe);
    check.mKindFlags = probe.mKindFlags | 7;
    if (under.mpTriangleData) excludeHit(*this, under, &check);
    const bool unlimited = param.mPassLimit == 0;
    uint32_t retries = unlimited ? SOLVER_PASS_CAP : param.mPassLimit;
    for (;;) {
        ZrVector3 settled = goal;
        if (!castCapsule(settled, goal, capsule, check)) break;
        const float moved = (settled - goal).lengthSq();
        goal = settled;
        if (moved < 0.001f * 0.001f) break;
        if (retries == 0) {
            if (unlimited) ZrLog::print("[sCollision] riding: the capsule is still pushed after %u checks\n", SOLVER_PASS_CAP);
            break;
        }
        --retries;
    }
    return result;
}
