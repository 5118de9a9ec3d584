#include "engine/collision/sCollisionSbcBP.h"

#include "engine/collision/cScrCollisionMoveMatrix.h"
#include "engine/collision/rCollision.h"
#include "engine/core/ZrLog.h"

#include <cfloat>
#include <cmath>

namespace {

using MoveCode = nCollision::cScrCollisionMoveMatrix::Code;

bool sameMatrix(const ZrMatrix44& a, const ZrMatrix44& b) {
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 4; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > FLT_EPSILON) return false;
    return true;
}

/// A new placement of a mesh or part (null: dropped); the movement code. The first
/// placement becomes the previous one too, so that a box swept from it covers only it.
template <typename T> uint32_t placeMatrix(T& o, const ZrMatrix44* m, uint32_t stillHint) {
    const bool wasSet = o.mbHasMatrix != 0;
    const bool wasStill = !wasSet || o.mbMatrixFlag != 0;
    if (!m) {
        if (!wasSet) return MoveCode::CODE_NONE;
        for (uint32_t t = 0; t < 2; ++t)
            for (uint32_t i = 0; i < 3; ++i) {
                o.mMatrixStore[t][i] = ZrMatrix44::identity();
                o.mpMatrix[t][i] = &o.mMatrixStore[t][i];
            }
        o.mbHasMatrix = 0;
        o.mbMatrixFlag = 1;
        return wasStill ? MoveCode::CODE_REMOVED_STILL : MoveCode::CODE_REMOVED_MOVING;
    }
    const bool still = stillHint != 0 || (wasSet && sameMatrix(o.mMatrixStore[0][0], *m));
    if (!wasSet) {
        o.mMatrixStore[0][2] = *m;  // the first placement is kept
        o.mMatrixStore[1][0] = *m;
    } else {
        o.mMatrixStore[1][0] = o.mMatrixStore[0][0];
    }
    o.mMatrixStore[0][0] = *m;
    o.mbHasMatrix = 1;
    o.mbMatrixFlag = still ? 1 : 0;
    if (!wasSet) return still ? MoveCode::CODE_FIRST_STILL : MoveCode::CODE_FIRST_MOVING;
    if (still == wasStill) return MoveCode::CODE_NONE;
    return still ? MoveCode::CODE_STOPPED : MoveCode::CODE_STARTED;
}

/// The box placed by the current matrix, with the previous one's while moving.
template <typename T> ZrAABB sweptBox(const T& o, const ZrAABB& local) {
    ZrAABB out = sCollision::cSbcArrayBP::transformAABB(local, o.mMatrixStore[0][0]);
    if (!o.mbMatrixFlag) {
        const ZrAABB before = sCollision::cSbcArrayBP::transformAABB(local, o.mMatrixStore[1][0]);
        out.minpos = ZrVector3(std::fmin(out.minpos.x, before.minpos.x), std::fmin(out.minpos.y, before.minpos.y),
                               std::fmin(out.minpos.z, before.minpos.z));
        out.maxpos = ZrVector3(std::fmax(out.maxpos.x, before.maxpos.x), std::fmax(out.maxpos.y, before.maxpos.y),
                               std::fmax(out.maxpos.z, before.maxpos.z));
    }
    return out;
}

const rCollision::Part* partRecord(const sCollision::SbcPart& part) {
    const sCollision::Sbc* sbc = part.mpSbc;
    const rCollision* r = sbc ? sbc->mpResource : nullptr;
    if (!r || !r->mpParts || part.mIndex >= r->mHeader.mPartsNum) return nullptr;
    return &r->mpParts[part.mIndex];
}

}  // namespace

// ---- meshes and parts -------------------------------------------------------------------

bool sCollision::SbcPart::getLocalAABB(ZrAABB* out) const {
    const rCollision::Part* rec = partRecord(*this);
    if (!rec) return false;
    out->minpos = ZrVector3(rec->mMin.x, rec->mMin.y, rec->mMin.z);
    out->maxpos = ZrVector3(rec->mMax.x, rec->mMax.y, rec->mMax.z);
    return true;
}

int32_t sCollision::SbcPart::getPartsId() const {
    const rCollision::Part* rec = partRecord(*this);
    return rec ? rec->mPartsId : -1;
}

uint32_t sCollision::SbcPart::setMatrix(const ZrMatrix44* matrix, uint32_t stillHint) {
    if (matrix && !mbMovable) return MoveCode::CODE_REFUSED;
    return placeMatrix(*this, matrix, stillHint);
}

bool sCollision::SbcPart::getWorldAABB(ZrAABB* out) const {
    ZrAABB local;
    if (!getLocalAABB(&local)) return false;
    if (!mbHasMatrix) {
        *out = local;
        return true;
    }
    *out = sweptBox(*this, local);
    out->minpos = out->minpos - ZrVector3(1, 1, 1);
    out->maxpos = out->maxpos + ZrVector3(1, 1, 1);
    return true;
}

bool sCollision::Sbc::getWorldAABB(ZrAABB* out) const {
    if (!cSbcArrayBP::getResourceAABB(*this, out)) return false;
    if (!mbHasMatrix) return false;
    *out = sweptBox(*this, *out);
    return true;
}

// ---- the trees ------------------------------------------------------------------------

bool sCollision::cSbcArrayBP::getResourceAABB(const Sbc& sbc, ZrAABB* out) {
    const rCollision* r = sbc.mpResource;
    if (!r) return false;
    out->minpos = ZrVector3(r->mHeader.mBoundsMin.x, r->mHeader.mBoundsMin.y, r->mHeader.mBoundsMin.z);
    out->maxpos = ZrVector3(r->mHeader.mBoundsMax.x, r->mHeader.mBoundsMax.y, r->mHeader.mBoundsMax.z);
    return true;
}

ZrAABB sCollision::cSbcArrayBP::transformAABB(const ZrAABB& box, const ZrMatrix44& m) {
    const ZrVector3 centre = (box.minpos + box.maxpos) * 0.5f;
    const ZrVector3 half = (box.maxpos - box.minpos) * 0.5f;
    // The centre goes through the whole matrix; each axis, with its length, carries its
    // half extent into every world axis.
    const ZrVector3 c = m.transformPoint(centre);
    ZrVector3 e(0, 0, 0);
    const float h[3] = {half.x, half.y, half.z};
    for (uint32_t i = 0; i < 3; ++i) {
        const ZrVector3 a = m.axis(i);
        e = e + ZrVector3(std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)) * h[i];
    }
    return ZrAABB{c - e, c + e};
}

void sCollision::cSbcArrayBP::setupTrees(const cSystemInitializeParam& param) {
    for (uint32_t g = 0; g < GROUP_NUM; ++g) {
        const int32_t counts[SET_NUM] = {param.getGroupValue0(g), param.getGroupValue1(g), param.getGroupValue2(g),
                                         param.getGroupValue3(g), param.getGroupValue4(g)};
        for (uint32_t s = 0; s < SET_NUM; ++s)
            if (counts[s] > 0 && !mTree[s][g].reserveNode(static_cast<uint32_t>(counts[s])))
                ZrLog::print("sCollision: no node block for mesh tree %u of group %u\n", s, g);
    }
}

void sCollision::cSbcArrayBP::clearTrees() {
    // Every set: a leaf left in any of them would name a mesh that is gone.
    for (auto& set : mTree)
        for (auto& tree : set) tree.clear();
}

bool sCollision::cSbcArrayBP::insertSbc(Sbc& sbc, int32_t kind, const ZrAABB& box) {
    if (sbc.mpLeaf) removeSbc(sbc);
    sbc.mpLeaf = getTree(meshSet(kind), sbc.mGroup).insert(box, &sbc);
    if (!sbc.mpLeaf) {
        ZrLog::print("sCollision: no tree node for mesh %d\n", sbc.mHandle);
        sbc.mLeafKind = -1;
        return false;
    }
    sbc.mLeafKind = kind;
    return true;
}

void sCollision::cSbcArrayBP::removeSbc(Sbc& sbc) {
    if (sbc.mpLeaf) getTree(meshSet(sbc.mLeafKind), sbc.mGroup).remove(sbc.mpLeaf);
    sbc.mpLeaf = nullptr;
    sbc.mLeafKind = -1;
}

void sCollision::cSbcArrayBP::placeSbc(Sbc& sbc, int32_t kind, const ZrAABB& box) {
    if (sbc.mpLeaf && sbc.mLeafKind == kind)
        getTree(meshSet(kind), sbc.mGroup).update(box, sbc.mpLeaf, cDynamicBVHCollision::UPDATE_REINSERT);
    else
        insertSbc(sbc, kind, box);
}

void sCollision::cSbcArrayBP::placePart(SbcPart& part, int32_t kind) {
    ZrAABB box;
    if (!part.mpSbc || !part.getWorldAABB(&box)) return;
    const uint32_t group = part.mpSbc->mGroup;
    if (part.mpLeaf && part.mLeafKind == kind) {
        getTree(partSet(kind), group).update(box, part.mpLeaf, cDynamicBVHCollision::UPDATE_REINSERT);
        return;
    }
    if (part.mpLeaf) getTree(partSet(part.mLeafKind), group).remove(part.mpLeaf);
    part.mpLeaf = getTree(partSet(kind), group).insert(box, &part);
    part.mLeafKind = part.mpLeaf ? kind : -1;
    if (!part.mpLeaf) ZrLog::print("sCollision: no tree node for part %u of mesh %d\n", part.mIndex, part.mpSbc->mHandle);
}

void sCollision::cSbcArrayBP::removePart(SbcPart& part) {
    if (part.mpLeaf && part.mpSbc) getTree(partSet(part.mLeafKind), part.mpSbc->mGroup).remove(part.mpLeaf);
    part.mpLeaf = nullptr;
    part.mLeafKind = -1;
}

void sCollision::cSbcArrayBP::onPartsLeafChanged(Sbc& sbc, int32_t newKind, int32_t oldKind) {
    if (newKind == oldKind) return;
    if (oldKind == -1) {
        ++sbc.mMovedPartNum;
        if (sbc.mMovedPartNum >= sbc.mPartNum) removeSbc(sbc);  // its parts stand for it
        return;
    }
    if (newKind != -1) return;
    if (sbc.mMovedPartNum) --sbc.mMovedPartNum;
    if (sbc.mMovedPartNum < sbc.mPartNum && !sbc.mpLeaf && sbc.mpResource) {
        const int32_t kind = !sbc.mbHasMatrix ? -1 : sbc.mbMatrixFlag ? 0 : 1;
        ZrAABB box;
        sbc.getWorldAABB(&box);  // the overall box while never placed
        insertSbc(sbc, kind, box);
    }
}

void sCollision::cSbcArrayBP::changeGroup(Sbc& sbc, uint32_t from, uint32_t to) {
    from &= GROUP_NUM - 1;
    to &= GROUP_NUM - 1;
    if (from == to || !sbc.mpResource) return;
    if (sbc.mpLeaf) {
        const ZrAABB box = sbc.mpLeaf->mAABB;
        const int32_t kind = sbc.mLeafKind;
        getTree(meshSet(kind), from).remove(sbc.mpLeaf);
        sbc.mpLeaf = getTree(meshSet(kind), to).insert(box, &sbc);
        if (!sbc.mpLeaf) sbc.mLeafKind = -1;
    }
    for (uint32_t p = 0; p < sbc.mPartNum; ++p) {
        SbcPart& part = sbc.mpParts[p];
        if (!part.mpLeaf) continue;
        const ZrAABB box = part.mpLeaf->mAABB;
        getTree(partSet(part.mLeafKind), from).remove(part.mpLeaf);
        part.mpLeaf = getTree(partSet(part.mLeafKind), to).insert(box, &part);
        if (!part.mpLeaf) {
            // No node in the new group: the part is carried by the whole mesh again.
            const int32_t old = part.mLeafKind;
            part.mLeafKind = -1;
            onPartsLeafChanged(sbc, -1, old);
        }
    }
}

// ---- applying the requests --------------------------------------------------------------

void sCollision::cSbcArrayBP::applyPartsMove(const cSbcMoveReserveInfo& r) {
    Sbc* s = r.mpSbc;
    if (!s || !s->mpResource || !s->mbMoveSwitch || r.mPart >= s->mPartNum) return;
    SbcPart& part = s->mpParts[r.mPart];
    if (part.setMatrix(&r.mMatrix, r.mFlag) == MoveCode::CODE_REFUSED) return;
    s->mbHasParts = 1;
    const int32_t old = part.mLeafKind;
    placePart(part, part.mbMatrixFlag ? 0 : 1);
    onPartsLeafChanged(*s, part.mLeafKind, old);
}

void sCollision::cSbcArrayBP::resetPart(SbcPart& part) {
    if (!part.mbHasMatrix || !part.mpSbc) return;
    Sbc& s = *part.mpSbc;
    const int32_t old = part.mLeafKind;
    removePart(part);
    placeMatrix(part, nullptr, 0);
    onPartsLeafChanged(s, -1, old);
    bool any = false;
    for (uint32_t p = 0; p < s.mPartNum && !any; ++p) any = s.mpParts[p].mbHasMatrix != 0;
    s.mbHasParts = any ? 1 : 0;
}

void sCollision::cSbcArrayBP::applyPartsMoveReset(const cSbcMoveResetReserveInfo& r) {
    Sbc* s = r.mpSbc;
    if (!s || r.mPart >= s->mPartNum) return;
    resetPart(s->mpParts[r.mPart]);
}

void sCollision::cSbcArrayBP::applyMove(const cSbcMoveReserveInfoAll& r, bool resetParts) {
    Sbc* s = r.mpSbc;
    if (!s || !s->mpResource) return;
    if (s->mbMoveSwitch) placeMatrix(*s, &r.mMatrix, r.mFlag);
    if (resetParts)  // a move of the mesh cancels its parts' own moves
        for (uint32_t p = 0; p < s->mPartNum; ++p) resetPart(s->mpParts[p]);
    if (!s->mbHasMatrix || !s->mpLeaf) return;
    ZrAABB box;
    s->getWorldAABB(&box);
    placeSbc(*s, s->mbMatrixFlag ? 0 : 1, box);
}

void sCollision::cSbcArrayBP::applyMoveReset(const cSbcMoveResetReserveInfoAll& r) {
    Sbc* s = r.mpSbc;
    if (!s || !s->mpResource) return;
    for (uint32_t p = 0; p < s->mPartNum; ++p) resetPart(s->mpParts[p]);
    if (!s->mbHasMatrix) return;
    s->resetMatrices();
    if (s->mpLeaf && s->mLeafKind != -1) {
        ZrAABB box;
        getResourceAABB(*s, &box);
        placeSbc(*s, -1, box);
    }
}
