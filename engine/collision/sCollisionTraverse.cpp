// The scene walk of every query: the registered background meshes (their parts
// through the part tree, the polygons through each part's tree) and the height
// fields, handing each candidate to the current callback set of the query
// context. A part placed by a matrix is searched in its own space: when the
// current callback set prepares candidates in their frame, the query itself
// (start, move, shape) is carried there and the part's triangles reach the
// tests as stored; otherwise the query shape's box is carried there and the
// triangles reach the tests in world space.

#include "engine/app/cUnit.h"
#include "engine/collision/cCollisionNodeObject.h"
#include "engine/collision/cGeometry.h"
#include "engine/collision/cScrCollisionMoveMatrix.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/collision/sCollisionSbcBP.h"
#include "engine/collision/sCollisionSbcObject.h"
#include "engine/collision/sCollisionSkinMesh.h"
#include "engine/collision/uDynamicSbc.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/geometry/ZrGeomMath.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/geometry/object/ZrGeomTriangle.h"

#include <cmath>

// ---- records ---------------------------------------------------------------------

void HeightCellFrame::set(const ZrVector3& origin, const ZrVector3& second, const ZrVector3& third,
                          const ZrVector3& fourth, const ZrVector3& normal) {
    mOrigin = ZrVector3(origin.x, origin.y, origin.z);
    mSecond = ZrVector3(second.x, second.y, second.z);
    mThird = ZrVector3(third.x, third.y, third.z);
    mFourth = ZrVector3(fourth.x, fourth.y, fourth.z);
    mPlane = ZrVector4(normal.x, normal.y, normal.z, -mOrigin.dot(ZrVector3(normal.x, normal.y, normal.z)));
    mEdgeA = mThird - mOrigin;
    mEdgeB = mSecond - mOrigin;
    mLengthA = mEdgeA.length();
    mLengthB = mEdgeB.length();
    mUnitA = mLengthA > 0 ? mEdgeA / mLengthA : ZrVector3();
    mUnitB = mLengthB > 0 ? mEdgeB / mLengthB : ZrVector3();
}

ZrAABB* unionAABB(ZrAABB* out, const ZrAABB& a, const ZrAABB& b) {
    const ZrAABB r{ZrVector3(std::fmin(a.minpos.x, b.minpos.x), std::fmin(a.minpos.y, b.minpos.y),
                             std::fmin(a.minpos.z, b.minpos.z)),
                   ZrVector3(std::fmax(a.maxpos.x, b.maxpos.x), std::fmax(a.maxpos.y, b.maxpos.y),
                             std::fmax(a.maxpos.z, b.maxpos.z))};
    *out = r;
    return out;
}

void sCollision::QueryContext::clear() {
    mpSystem = nullptr;
    for (auto& set : mCallback) set = sCollisionCallbackSet();
    mLastSet = mCurrentSet = 0;
    mBounds = ZrGeomAABB();
    mpShape = nullptr;
    mpInfo = nullptr;
    mpParam = nullptr;
    mbAnyHit = 0;
    mpCandidates = nullptr;
    mSlot = mStamp = 0;
    mFilterSbc = -1;
    mFilterPart = 0;
    mpFilterNode = nullptr;
    mpFilterNodeFrame = nullptr;
    mbRide = 0;
}

void sCollision::QueryContext::assign(const QueryContext& other) {
    if (&other == this) return;
    mpSystem = other.mpSystem;
    for (uint32_t i = 0; i < 3; ++i) mCallback[i] = other.mCallback[i];
    mLastSet = other.mLastSet;
    mCurrentSet = other.mCurrentSet;
    mBounds.mAABB = other.mBounds.mAABB;
    mBounds.mMargin = other.mBounds.mMargin;
    mpShape = other.mpShape == &other.mBounds ? &mBounds : other.mpShape;
    mpInfo = other.mpInfo;
    mpParam = other.mpParam;
    mbAnyHit = other.mbAnyHit;
    mpCandidates = other.mpCandidates;
    mSlot = other.mSlot;
    mStamp = other.mStamp;
    mFilterSbc = other.mFilterSbc;
    mFilterPart = other.mFilterPart;
    mpFilterNode = other.mpFilterNode;
    mpFilterNodeFrame = other.mpFilterNodeFrame;
    mbRide = other.mbRide;
}

void sCollision::Candidate::fill(SbcInfo* out) const {
    if (mpNode) {
        const ZrMatrix44* tables[2][3];
        const nCollision::cScrCollisionMoveMatrix* frame = mpNodeFrame;
        // The record keeps its current placement in entry 0 and its previous in entry 2.
        const uint32_t entry[3] = {mNodeCurrent, 1, mNodePrevious};
        for (uint32_t i = 0; i < 3; ++i) {
            tables[0][i] = frame ? &frame->getMatrix(entry[i]) : &sCollision::getIdentity();
            tables[1][i] = frame ? &frame->getInverse(entry[i]) : &sCollision::getIdentity();
        }
        out->setNodeFrame(mpNode, mNodeEntry, mpNodeOwner, frame ? tables : nullptr,
                          frame ? static_cast<uint8_t>(frame->isStill()) : 1);
        return;
    }
    if (mHeightField >= 0) {
        out->setHeightFieldHit(mHeightField, static_cast<int32_t>(mSide), static_cast<int32_t>(mCellX),
                               static_cast<int32_t>(mCellZ));
        return;
    }
    SbcInfo base;
    base.mSbcNo = base.mSbcDataNo = mHandle;
    base.mPartNo = static_cast<int32_t>(mPart);
    base.mPolygonNo = static_cast<int32_t>(mPolygon);
    base.mTriangleNo = static_cast<int32_t>(mTriangleIndex[mSide]);
    base.copyTo(out);
}

sCollision::ScrCollisionInfo::ScrCollisionInfo(const ZrVector3& start, const ZrVector3& move, ZrGeometry* shape,
                                               ZrGeometry* work)
    : ScrCollisionInfoBase(start, move), mpShape(shape), mpWork(work) {
    setMove(start, move);
}

void sCollision::ScrCollisionInfo::resetHit() {
    mbFound = 0;
    mbGeometryHit = 0;
    mBestT = 3.4028235e38f;
}

void sCollision::ScrCollisionInfo::recordHit(const Candidate& c) {
    mbFound = 1;
    c.fill(&mHit);
    mHitAttribute = c.mAttribute[c.mSide];
}

void sCollision::ScrCollisionInfo::setMove(const ZrVector3& start, const ZrVector3& move) {
    mPos = mStart = ZrVector3(start.x, start.y, start.z);
    mMove = mStartMove = ZrVector3(move.x, move.y, move.z);
}

void sCollision::ScrCollisionInfo::getShapeBounds(ZrAABB* out, bool withMove) const {
    ZrAABB local;
    mpShape->getAABB(&local);
    ZrAABB at{local.minpos + mPos, local.maxpos + mPos};
    if (withMove) {
        const ZrAABB end{at.minpos + mMove, at.maxpos + mMove};
        unionAABB(&at, at, end);
    }
    *out = at;
}

void sCollision::ScrCollisionInfo::getSweptBounds(ZrAABB* out) const {
    const ZrVector3 lo(std::fmin(0.0f, mMove.x), std::fmin(0.0f, mMove.y), std::fmin(0.0f, mMove.z));
    const ZrVector3 hi(std::fmax(0.0f, mMove.x), std::fmax(0.0f, mMove.y), std::fmax(0.0f, mMove.z));
    if (mpShape->mType == ZrGeometry::KIND_SPHERE) {
        const ZrSphere& s = static_cast<const ZrGeomSphere*>(mpShape)->mSphere;
        const float r = s.r + SPHERE_BOUND_MARGIN;
        const ZrVector3 c = mPos + s.pos();
        *out = ZrAABB{c - ZrVector3(r, r, r) + lo, c + ZrVector3(r, r, r) + hi};
    } else if (mpShape->mType == ZrGeometry::KIND_CAPSULE) {
        const ZrCapsule& k = static_cast<const ZrGeomCapsule*>(mpShape)->mCapsule;
        const float r = k.r + CAPSULE_BOUND_MARGIN;
        const ZrVector3 a = mPos + ZrVector3(k.p0.x, k.p0.y, k.p0.z), b = mPos + ZrVector3(k.p1.x, k.p1.y, k.p1.z);
        const ZrVector3 mn(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
        const ZrVector3 mx(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
        *out = ZrAABB{mn - ZrVector3(r, r, r) + lo, mx + ZrVector3(r, r, r) + hi};
    }
}

// ---- the walk ----------------------------------------------------------------------

namespace {

/// The query shape in a part's own space: the same segment or box, carried by the
/// inverse of the part's world matrix.
class LocalShape {
public:
    LocalShape(const ZrGeometry& shape, const ZrMatrix44* matrix) : mpShape(&shape) {
        if (!matrix) return;
        const ZrMatrix44 inv = ZrCollision::getInverseFrame(*matrix);
        if (shape.mType == ZrGeometry::KIND_SEGMENT) {
            const ZrLineSegment& s = static_cast<const ZrGeomLineSegment&>(shape).mLineSegment;
            mSegment.mLineSegment.p0 = inv.transformPoint(s.p0);
            mSegment.mLineSegment.p1 = inv.transformPoint(s.p1);
            mpShape = &mSegment;
            return;
        }
        ZrAABB box;
        shape.getAABB(&box);
        ZrAABB out{ZrVector3(3.4e38f, 3.4e38f, 3.4e38f), ZrVector3(-3.4e38f, -3.4e38f, -3.4e38f)};
        for (uint32_t i = 0; i < 8; ++i) {
            const ZrVector3 c(i & 1 ? box.maxpos.x : box.minpos.x, i & 2 ? box.maxpos.y : box.minpos.y,
                              i & 4 ? box.maxpos.z : box.minpos.z);
            const ZrVector3 p = inv.transformPoint(c);
            unionAABB(&out, out, ZrAABB{p, p});
        }
        mBox.mAABB = out;
        mpShape = &mBox;
    }
    const ZrGeometry* get() const { return mpShape; }

private:
    const ZrGeometry* mpShape;
    ZrGeomLineSegment mSegment;
    ZrGeomAABB mBox;
};

/// Points the query back at world space (after a candidate in its own frame) when the
/// current set prepares frames.
void useWorldFrame(sCollision::QueryContext& ctx) {
    const sCollisionCallbackSet& set = ctx.current();
    if (set.mPrepareWorld && ctx.mpInfo && ctx.mpInfo->mpPos != &ctx.mpInfo->mPos)
        set.mPrepareWorld(nullptr, nullptr, *ctx.mpInfo, nullptr);
}

/// What a part placed by `matrix` (null: world) is searched with. With a candidate-frame
/// preparation in the current set, the query is carried into the part's frame by the
/// inverse of `matrix` (and, for a part moving this frame, its start by the inverse of
/// `previous`) and the prepared box is searched; the part's triangles then stay as stored.
/// Otherwise the query shape is carried there and the triangles go to world space.
class PartFrame {
public:
    PartFrame(sCollision::QueryContext& ctx, const ZrGeometry& shape, const ZrMatrix44* matrix,
              const ZrMatrix44* previous)
        : mbLocal(matrix && ctx.current().mPrepareLocal && ctx.mpInfo && ctx.mpInfo->mpWork && ctx.mpInfo->mpShape),
          mShape(shape, mbLocal ? nullptr : matrix) {
        if (!mbLocal) {
            useWorldFrame(ctx);
            return;
        }
        const ZrMatrix44 toLocal = ZrCollision::getInverseFrame(*matrix);
        const ZrMatrix44 toLocalBefore = previous ? ZrCollision::getInverseFrame(*previous) : toLocal;
        ctx.current().mPrepareLocal(&toLocal, &toLocalBefore, *ctx.mpInfo, &mBox.mAABB);
    }
    const ZrGeometry* get() const { return mbLocal ? &mBox : mShape.get(); }
    /// The candidates stay in the part's frame.
    bool isLocal() const { return mbLocal; }

private:
    bool mbLocal;
    LocalShape mShape;
    ZrGeomAABB mBox;
};

struct MeshWalk {
    sCollision::QueryContext* mpContext;
    int32_t mHandle;
    const sCollision::Sbc* mpSbc;
    const rCollision* mpResource;
    const ZrGeometry* mpLocal;
    const ZrMatrix44* mpMatrix;
    uint32_t mPart;
    bool mbAny;
    /// The candidates are handed over in the part's frame (the query was carried there).
    bool mbLocal = false;
    /// The matrix the candidates' vertices go to world space by (null: as stored).
    const ZrMatrix44* candidateMatrix() const { return mbLocal ? nullptr : mpMatrix; }
};

ZrVector3 toWorld(const ZrMatrix44* m, const ZrVector4& v) {
    const ZrVector3 p(v.x, v.y, v.z);
    return m ? m->transformPoint(p) : p;
}

ZrVector3 normalToWorld(const ZrMatrix44* m, const float n[3]) {
    const ZrVector3 v(n[0], n[1], n[2]);
    return m ? m->transformDir(v).normalized() : v;
}

/// The candidate of polygon `index` of the walk's part; false for a polygon the
/// attribute filter drops.
bool makePolygonCandidate(const MeshWalk& w, uint32_t index, sCollision::Candidate* c) {
    const rCollision& r = *w.mpResource;
    const rCollision::Part& part = r.mpParts[w.mPart];
    const uint64_t at = uint64_t(part.mFirstPolygon) + index;
    if (index >= part.mPolygonNum || at >= r.mHeader.mPolygonNum) return false;
    const rCollision::Polygon& poly = r.mpPolygons[at];
    const sCollision::Param& param = *w.mpContext->mpParam;
    if (poly.mAttribute < r.mHeader.mAttrNum &&
        !w.mpContext->mpSystem->isAttributeMatch(param.mAttributeMask, &r.mpAttributes[poly.mAttribute].mWord[0]))
        return false;
    c->mHandle = w.mHandle;
    c->mPart = w.mPart;
    c->mPolygon = index;
    c->mSide = 0;
    c->mTriangleNum = 0;
    for (uint32_t k = 0; k < 2; ++k) {
        const uint16_t t = poly.mTriangle[k];
        if (t == 0xFFFF) continue;
        const uint64_t ti = uint64_t(part.mFirstTriangle) + t;
        if (ti >= r.mHeader.mTriangleNum) continue;
        const rCollision::Triangle& tri = r.mpTriangles[ti];
        const uint32_t n = c->mTriangleNum++;
        c->mTriangleIndex[n] = t;
        for (uint32_t v = 0; v < 3; ++v) {
            const uint64_t vi = uint64_t(part.mFirstVertex) + tri.mCorner[v];
            c->mV[n][v] = vi < r.mHeader.mVertexNum ? toWorld(w.candidateMatrix(), r.mpVertices[vi]) : ZrVector3();
        }
        c->mNormal[n] = normalToWorld(w.candidateMatrix(), tri.mNormal);
        c->mAttribute[n] = tri.mAttributeWord;
    }
    return c->mTriangleNum > 0;
}

int32_t testPolygon(sCollision*, void* user, uint32_t index, void*) {
    const MeshWalk& w = *static_cast<const MeshWalk*>(user);
    sCollision::Candidate c;
    if (!makePolygonCandidate(w, index, &c)) return 0;
    const sCollisionCallbackSet& set = w.mpContext->current();
    if (set.mPolygonTest) return set.mPolygonTest(*w.mpContext, c);
    if (!set.mGeometryTest) return 0;
    int32_t result = 0;
    for (uint32_t s = 0; s < c.mTriangleNum; ++s) {
        c.mSide = s;
        result |= set.mGeometryTest(*w.mpContext, c);
        if (result && w.mbAny) break;
    }
    return result;
}

int32_t walkPart(sCollision* system, MeshWalk& w, uint32_t part) {
    w.mPart = part;
    return w.mbAny ? w.mpResource->findPolygonsFirst(part, w.mpLocal, system, &testPolygon, &w, w.mpContext->mSlot)
                   : w.mpResource->findPolygons(part, w.mpLocal, system, &testPolygon, &w, w.mpContext->mSlot);
}

/// A part the parameters exclude by its record (`mExcludeKind` 1, `mpExcludePart`).
bool isPartExcluded(const sCollision::Sbc& sbc, uint32_t part, const sCollision::Param& param) {
    return param.mExcludeKind == 1 && param.mpExcludePart && part < sbc.mPartNum &&
           param.mpExcludePart == &sbc.mpParts[part];
}

bool isPartAdmitted(const sCollision::Sbc& sbc, uint32_t part, uint32_t kindFlags);

int32_t visitPart(sCollision* system, void* user, uint32_t index, void*) {
    MeshWalk& w = *static_cast<MeshWalk*>(user);
    const sCollision::Param& param = *w.mpContext->mpParam;
    if (isPartExcluded(*w.mpSbc, index, param) || !isPartAdmitted(*w.mpSbc, index, param.mKindFlags)) return 0;
    return walkPart(system, w, index);
}

/// Kinds bit 1 admits the parts whose newest placement moves (second matrix flag clear),
/// bit 2 the others.
bool isPartAdmitted(const sCollision::Sbc& sbc, uint32_t part, uint32_t kindFlags) {
    const uint8_t flag = part < sbc.mPartNum && sbc.mpParts[part].mbHasMatrix ? sbc.mpParts[part].mbMatrixFlag
                                                                               : sbc.mbMatrixFlag;
    return (kindFlags & (flag ? 2u : 1u)) != 0;
}

/// The world matrix a part is placed by: its own, else its mesh's, else none.
const ZrMatrix44* partMatrix(const sCollision::Sbc& sbc, uint32_t part) {
    if (part < sbc.mPartNum && sbc.mpParts[part].mbHasMatrix) return sbc.mpParts[part].mpMatrix[0][0];
    return sbc.mbHasMatrix ? sbc.mpMatrix[0][0] : nullptr;
}

/// The placement a part had before this frame's move, when the placement it is placed
/// by moved this frame; else none.
const ZrMatrix44* partPreviousMatrix(const sCollision::Sbc& sbc, uint32_t part) {
    if (part < sbc.mPartNum && sbc.mpParts[part].mbHasMatrix)
        return sbc.mpParts[part].mbMatrixFlag ? nullptr : sbc.mpParts[part].mpMatrix[1][0];
    return sbc.mbHasMatrix && !sbc.mbMatrixFlag ? sbc.mpMatrix[1][0] : nullptr;
}

/// Searches part `part` of the walk's mesh in its own frame, when its box meets what the
/// frame gives to search.
int32_t walkPlacedPart(sCollision* system, MeshWalk& w, const ZrGeometry& shape, uint32_t part) {
    w.mpMatrix = partMatrix(*w.mpSbc, part);
    const ZrMatrix44* previous = partPreviousMatrix(*w.mpSbc, part);
    if (w.mpContext->mbRide && previous) {
        // The ride meets a moving part where its rider stood on it.
        w.mpMatrix = previous;
        previous = nullptr;
    }
    const PartFrame frame(*w.mpContext, shape, w.mpMatrix, previous);
    w.mpLocal = frame.get();
    w.mbLocal = frame.isLocal();
    const rCollision::Part& rec = w.mpResource->mpParts[part];
    const ZrAABB box{ZrVector3(rec.mMin.x, rec.mMin.y, rec.mMin.z), ZrVector3(rec.mMax.x, rec.mMax.y, rec.mMax.z)};
    if (!w.mpLocal->isHit(box)) return 0;
    return walkPart(system, w, part);
}

bool isSelected(const sCollision::Sbc* sbc, const sCollision::Param& param) {
    if (!sbc || !sbc->mbEnable || !sbc->mpResource || !sbc->mpResource->mpParts) return false;
    if (!(sbc->mKindMask & param.mKindMask) || !(sbc->mGroupBits & param.mGroupMask)) return false;
    // The pass over the meshes visits only the broad-phase groups the mask names.
    if (!((param.mGroupMask >> (sbc->mGroup & 31)) & 1)) return false;
    if (param.mpExcludeOwner && sbc->mpOwner == param.mpExcludeOwner) return false;
    return !(param.mExcludeKind == 1 && param.mpExclude == sbc);
}

/// One scene walk over the background meshes.
struct SceneWalk {
    sCollision* mpSystem;
    sCollision::QueryContext* mpContext;
    const ZrGeometry* mpShape;
    bool mbAny;
};

/// The kinds the dynamic trees answer for; any other walks the table.
bool treeWalkable(const ZrGeometry& shape) {
    switch (shape.mType) {
    case ZrGeometry::KIND_SEGMENT:
    case ZrGeometry::KIND_RAY:
    case ZrGeometry::KIND_SPHERE:
    case ZrGeometry::KIND_CAPSULE:
    case ZrGeometry::KIND_AABB:
    case ZrGeometry::KIND_OBB:
    case ZrGeometry::KIND_RAY_Y: return true;
    default: return false;
    }
}

/// A mesh through its whole-mesh leaf: the parts it carries (those without a leaf of
/// their own).
int32_t walkMesh(SceneWalk& sw, const sCollision::Sbc& sbc) {
    const sCollision::Param& param = *sw.mpContext->mpParam;
    if (!isSelected(&sbc, param)) return 0;
    MeshWalk w{sw.mpContext, sbc.mHandle, &sbc, sbc.mpResource, nullptr, nullptr, 0, sw.mbAny};
    sCollision* system = sw.mpSystem;
    if (!sbc.mbHasParts) {
        // Every part sits where the mesh is: one search over the part tree.
        w.mpMatrix = sbc.mbHasMatrix ? sbc.mpMatrix[0][0] : nullptr;
        const ZrMatrix44* previous = sbc.mbHasMatrix && !sbc.mbMatrixFlag ? sbc.mpMatrix[1][0] : nullptr;
        if (sw.mpContext->mbRide && previous) {
            w.mpMatrix = previous;
            previous = nullptr;
        }
        const PartFrame frame(*sw.mpContext, *sw.mpShape, w.mpMatrix, previous);
        w.mpLocal = frame.get();
        w.mbLocal = frame.isLocal();
        return sw.mbAny ? w.mpResource->findPartsFirst(w.mpLocal, system, &visitPart, &w, sw.mpContext->mSlot)
                        : w.mpResource->findParts(w.mpLocal, system, &visitPart, &w, sw.mpContext->mSlot);
    }
    int32_t result = 0;
    for (uint32_t p = 0; p < sbc.mPartNum && p < w.mpResource->mHeader.mPartsNum; ++p) {
        if (sbc.mpParts[p].mpLeaf || isPartExcluded(sbc, p, param) || !isPartAdmitted(sbc, p, param.mKindFlags))
            continue;
        result |= walkPlacedPart(system, w, *sw.mpShape, p);
        if (result && sw.mbAny) break;
    }
    return result;
}

/// A separately moved part through its own leaf, in its own space.
int32_t walkOwnPart(SceneWalk& sw, const sCollision::SbcPart& part) {
    const sCollision::Sbc* sbc = part.mpSbc;
    const sCollision::Param& param = *sw.mpContext->mpParam;
    if (!sbc || !isSelected(sbc, param) || isPartExcluded(*sbc, part.mIndex, param) ||
        part.mIndex >= sbc->mpResource->mHeader.mPartsNum || !isPartAdmitted(*sbc, part.mIndex, param.mKindFlags))
        return 0;
    MeshWalk w{sw.mpContext, sbc->mHandle, sbc, sbc->mpResource, nullptr, nullptr, 0, sw.mbAny};
    return walkPlacedPart(sw.mpSystem, w, *sw.mpShape, part.mIndex);
}

int visitMeshLeaf(void* owner, const ZrGeometry*, void* user, void*) {
    return walkMesh(*static_cast<SceneWalk*>(owner), *static_cast<const sCollision::Sbc*>(user));
}

int visitPartLeaf(void* owner, const ZrGeometry*, void* user, void*) {
    return walkOwnPart(*static_cast<SceneWalk*>(owner), *static_cast<const sCollision::SbcPart*>(user));
}

struct CellWalk {
    sCollision::QueryContext* mpContext;
    const rCollisionHeightField* mpField;
    int32_t mIndex;
};

uint32_t visitCell(void*, uint32_t x, uint32_t z, uint32_t index, void* user,
                   const rCollisionHeightField::VisitKey&) {
    const CellWalk& w = *static_cast<const CellWalk*>(user);
    const rCollisionHeightField::Cell* cell = w.mpField->getCell(index);
    const sCollisionCallbackSet& set = w.mpContext->current();
    if (!cell || !set.mHeightCellTest) return 0;
    sCollision::Candidate c;
    c.mHeightField = w.mIndex;
    c.mCellX = x;
    c.mCellZ = z;
    c.mCellIndex = index;
    c.mTriangleNum = 2;
    for (uint32_t k = 0; k < 2; ++k) {
        w.mpField->getCellTriangle(c.mV[k], *cell, k);
        const float* n = k ? cell->mNormal1 : cell->mNormal0;
        c.mNormal[k] = ZrVector3(n[0], n[1], n[2]);
        const rCollisionHeightField::Attribute* a = w.mpField->getCellAttribute(x, z, k);
        c.mAttribute[k] = a ? a->mWord[0] : 0;
    }
    return static_cast<uint32_t>(set.mHeightCellTest(*w.mpContext, c));
}

// ---- collision nodes ------------------------------------------------------------------

/// The placement a node is walked in: where it was before this frame's move in the
/// riding cast, else where it is.
uint32_t nodeSlot(const sCollision::QueryContext& ctx, const nCollision::cScrCollisionMoveMatrix* frame) {
    const sCollision* sys = ctx.mpSystem;
    if (ctx.mbRide && frame && !frame->isStill())
        return sys ? sys->getNodeWalkPrevious(ctx.mSlot) : nCollision::cScrCollisionMoveMatrix::SLOT_PREVIOUS;
    return sys ? sys->getNodeWalkCurrent(ctx.mSlot) : nCollision::cScrCollisionMoveMatrix::SLOT_CURRENT;
}

bool isUnitAlive(const ZrObject* owner) {
    return owner && static_cast<const cUnit*>(owner)->getState() <= 2;
}

/// The query's own shape at its position, carried into a node's space by `inverse`
/// (null: world), for the overlap of the node's entries that are not triangles.
class NodeQueryShape {
public:
    NodeQueryShape(const sCollision::ScrCollisionInfo& info, const ZrMatrix44* inverse) {
        // Segments are kept in world space, spheres and capsules around the position.
        const ZrGeometry& q = *info.mpShape;
        const ZrVector3 at = q.mType == ZrGeometry::KIND_SEGMENT ? ZrVector3() : info.mPos;
        auto place = [&](const ZrVector3& p) {
            const ZrVector3 w = p + at;
            return inverse ? inverse->transformPoint(w) : w;
        };
        switch (q.mType) {
        case ZrGeometry::KIND_SEGMENT: {
            const ZrLineSegment& s = static_cast<const ZrGeomLineSegment&>(q).mLineSegment;
            mSegment.mLineSegment.p0 = place(ZrVector3(s.p0.x, s.p0.y, s.p0.z));
            mSegment.mLineSegment.p1 = place(ZrVector3(s.p1.x, s.p1.y, s.p1.z));
            mpShape = &mSegment;
            break;
        }
        case ZrGeometry::KIND_SPHERE: {
            const ZrSphere& s = static_cast<const ZrGeomSphere&>(q).mSphere;
            mSphere.mSphere = ZrSphere(place(s.pos()), s.r);
            mpShape = &mSphere;
            break;
        }
        case ZrGeometry::KIND_CAPSULE: {
            const ZrCapsule& k = static_cast<const ZrGeomCapsule&>(q).mCapsule;
            mCapsule.mCapsule = k;
            mCapsule.mCapsule.p0 = place(ZrVector3(k.p0.x, k.p0.y, k.p0.z));
            mCapsule.mCapsule.p1 = place(ZrVector3(k.p1.x, k.p1.y, k.p1.z));
            mpShape = &mCapsule;
            break;
        }
        default: break;
        }
    }
    const ZrGeometry* get() const { return mpShape; }

private:
    const ZrGeometry* mpShape = nullptr;
    ZrGeomLineSegment mSegment;
    ZrGeomSphere mSphere;
    ZrGeomCapsule mCapsule;
};

/// One collision node for a query: the parameters' exclusions and kind mask, the node's
/// box against the broadphase shape, the candidate filter, then every enabled entry:
/// a triangle goes to the current set's tests in world space; in a first-hit walk any
/// other shape is overlapped with the query's own shape.
int32_t walkOneNode(sCollision::QueryContext& ctx, const ZrGeometry& shape, const nCollision::cCollisionNode& node,
                    const nCollision::cScrCollisionMoveMatrix* frame, bool any) {
    const sCollision::Param& param = *ctx.mpParam;
    if (!node.isEnable()) return 0;
    if (param.mExcludeKind == 2 && param.mpExclude == &node) return 0;
    ZrObject* owner = nullptr;
    if (node.getDTI()->isKindOf(&nCollision::cCollisionNodeObject::DTI)) {
        const auto& object = static_cast<const nCollision::cCollisionNodeObject&>(node);
        if (!(object.Attribute & param.mKindMask)) return 0;
        owner = object.Owner;
    }
    if (param.mpExcludeOwner && owner == param.mpExcludeOwner) return 0;
    if (frame && !frame->isSet()) frame = nullptr;
    const uint32_t placement = nodeSlot(ctx, frame);
    const ZrMatrix44* matrix = frame ? &frame->getMatrix(placement) : nullptr;
    const ZrAABB& box = node.mBoundingAABB;
    if (box.minpos.x <= box.maxpos.x && box.minpos.y <= box.maxpos.y && box.minpos.z <= box.maxpos.z) {
        const LocalShape local(shape, matrix);
        if (!local.get()->isHit(box)) return 0;
    }
    ZrObject* unit = owner && owner->getDTI()->isKindOf(&cUnit::DTI) ? owner : nullptr;
    const sCollisionCallbackSet& set = ctx.current();
    // What every entry's candidate shares: the node, its owner and the placements it names.
    sCollision::Candidate nodeCandidate;
    nodeCandidate.mpNode = &node;
    nodeCandidate.mpNodeOwner = unit;
    nodeCandidate.mpNodeFrame = frame;
    if (const sCollision* sys = ctx.mpSystem) {
        nodeCandidate.mNodeCurrent = sys->getNodeWalkCurrent(ctx.mSlot);
        nodeCandidate.mNodePrevious = sys->getNodeWalkPrevious(ctx.mSlot);
    }
    int32_t result = 0;
    for (uint32_t i = 0; i < node.getEntryNum() && !(result && any); ++i) {
        const nCollision::cGeometry* entry = node.getEntry(i);
        const ZrGeometry* geometry = entry && entry->isEnable() ? entry->getGeometry() : nullptr;
        if (!geometry) continue;
        sCollision::Candidate c = nodeCandidate;
        c.mNodeEntry = i;
        if (param.mpFilter) {
            sCollision::SbcInfo record;
            c.fill(&record);
            if (!param.mpFilter(param.mpFilterData, &record, param.mFilterArg)) continue;
        }
        if (geometry->mType == ZrGeometry::KIND_TRIANGLE) {
            const ZrTriangle& t = static_cast<const ZrGeomTriangle*>(geometry)->mTriangle;
            const ZrVector3 stored[3] = {ZrVector3(t.p0.x, t.p0.y, t.p0.z), ZrVector3(t.p1.x, t.p1.y, t.p1.z),
                                         ZrVector3(t.p2.x, t.p2.y, t.p2.z)};
            for (uint32_t k = 0; k < 3; ++k) c.mV[0][k] = matrix ? matrix->transformPoint(stored[k]) : stored[k];
            if (isUnitAlive(unit) && nCollisionQuery::isDegenerateTriangle(c.mV[0], false, 0.0f)) continue;
            const ZrVector3 n = (c.mV[0][2] - c.mV[0][0]).cross(c.mV[0][1] - c.mV[0][0]);
            c.mNormal[0] = n.lengthSq() < nCollisionQuery::EPS ? n : n.normalized();
            c.mTriangleNum = 1;
            if (set.mGeometryTest)
                result |= set.mGeometryTest(ctx, c);
            else if (set.mPolygonTest)
                result |= set.mPolygonTest(ctx, c);
            continue;
        }
        if (set.mNodeGeometryTest) {
            result |= set.mNodeGeometryTest(ctx, c);
            continue;
        }
        if (!any || !ctx.mpInfo) continue;
        const ZrMatrix44 inverse = frame ? frame->getInverse(placement) : ZrMatrix44::identity();
        const NodeQueryShape query(*ctx.mpInfo, frame ? &inverse : nullptr);
        if (!query.get() || !geometry->isHitGeometry(*query.get())) continue;
        ctx.mpInfo->mbGeometryHit = 1;
        ctx.mpInfo->recordHit(c);
        result |= 1;
    }
    return result;
}

struct NodeTreeWalk {
    sCollision::QueryContext* mpContext;
    const ZrGeometry* mpShape;
    bool mbAny;
};

int visitScrollLeaf(void* owner, const ZrGeometry*, void* user, void*) {
    const NodeTreeWalk& w = *static_cast<const NodeTreeWalk*>(owner);
    const auto* record = static_cast<const sCollision::SbcObject::cRegisterInfo*>(user);
    const uScrollCollisionGeometry* unit = record ? record->mpUnit : nullptr;
    if (!unit || !record->isActive() || !unit->mpCollisionNode) return 0;
    return walkOneNode(*w.mpContext, *w.mpShape, *unit->mpCollisionNode, &unit->mMoveMatrix, w.mbAny);
}

int visitSkinLeaf(void* owner, const ZrGeometry*, void* user, void*) {
    const NodeTreeWalk& w = *static_cast<const NodeTreeWalk*>(owner);
    const auto* record = static_cast<const sCollision::cSbcSkinMesh::cRegisterInfo*>(user);
    const uDynamicSbc* unit = record ? record->mpUnit : nullptr;
    if (!unit || !record->isActive() || !unit->mpCollisionNode) return 0;
    return walkOneNode(*w.mpContext, *w.mpShape, *unit->mpCollisionNode, nullptr, w.mbAny);
}

}  // namespace

int32_t nCollisionQuery::castNodeGeometry(sCollision::QueryContext& ctx, sCollision::Candidate& c) {
    if (!ctx.mpInfo || !c.mpNode || !ctx.mpSystem) return 0;
    auto& info = static_cast<sCollision::ScrCollisionInfoAdjustPosition&>(*ctx.mpInfo);
    const nCollision::cGeometry* entry = c.mpNode->getEntry(c.mNodeEntry);
    const ZrGeometry* geometry = entry ? entry->getGeometry() : nullptr;
    if (!geometry) return 0;
    // The shape and its move in the node's space.
    const nCollision::cScrCollisionMoveMatrix* frame = c.mpNodeFrame;
    const uint32_t placement = nodeSlot(ctx, frame);
    const ZrMatrix44 matrix = frame ? frame->getMatrix(placement) : ZrMatrix44::identity();
    const ZrMatrix44 inverse = frame ? frame->getInverse(placement) : ZrMatrix44::identity();
    const NodeQueryShape query(info, frame ? &inverse : nullptr);
    if (!query.get() || query.get()->mType == ZrGeometry::KIND_SEGMENT) return 0;
    const ZrVector3 move = frame ? inverse.transformDir(info.mMove) : info.mMove;
    ZrCollision::Contact k;
    if (!query.get()->sweepGeometry(*geometry, move, &k) || !k.hit) return 0;
    // The contact is the moving shape's: its normal points at the entry.
    const ZrVector3 toward = frame ? matrix.transformDir(k.normal) : k.normal;
    if (toward.lengthSq() < EPS) return 0;
    const ZrVector3 normal = -toward.normalized();
    const float dist = std::fmin(k.dist, 0.0f);
    // An overlap at the start that the move leaves is not a contact.
    if (dist < 0 && normal.dot(info.mMove) > 0) return 0;
    const ZrVector3 point = frame ? matrix.transformPoint(k.pos) : k.pos;
    return info.offer(*ctx.mpSystem, c, point, normal, dist, std::fmax(k.travel, 0.0f)) ? 1 : 0;
}

int32_t nCollisionQuery::hitSegmentNodeGeometry(sCollision::QueryContext& ctx, sCollision::Candidate& c) {
    if (!ctx.mpInfo || !c.mpNode) return 0;
    sCollision::ScrCollisionInfo& info = *ctx.mpInfo;
    const nCollision::cGeometry* entry = c.mpNode->getEntry(c.mNodeEntry);
    const ZrGeometry* geometry = entry ? entry->getGeometry() : nullptr;
    if (!geometry || info.mLength <= EPS) return 0;
    const nCollision::cScrCollisionMoveMatrix* frame = c.mpNodeFrame;
    const ZrMatrix44 matrix =
        frame ? frame->getMatrix(nCollision::cScrCollisionMoveMatrix::SLOT_CURRENT) : ZrMatrix44::identity();
    const ZrMatrix44 inverse =
        frame ? frame->getInverse(nCollision::cScrCollisionMoveMatrix::SLOT_CURRENT) : ZrMatrix44::identity();
    if (info.mpShape->mType != ZrGeometry::KIND_SEGMENT) return 0;
    // A point swept along the segment in the node's space (its length kept by the
    // placement): the crossing nearest the start. The sweeps take no sphere of radius 0:
    // the point is one of 0.001, which meets the surface that much early.
    const ZrVector3 p0 = frame ? inverse.transformPoint(info.mPos) : info.mPos;
    const ZrVector3 move = frame ? inverse.transformDir(info.mMove) : info.mMove;
    ZrGeomSphere point;
    point.mSphere = ZrSphere(p0, 0.001f);
    ZrCollision::Contact k;
    if (!point.sweepGeometry(*geometry, move, &k) || !k.hit) return 0;
    const float t = k.travel / info.mLength;
    if (!(t >= 0 && t <= 1) || t > info.mBestT) return 0;
    // The point's contact normal points at the entry: the face met is its negation.
    ZrVector3 n = frame ? matrix.transformDir(k.normal) : k.normal;
    if (n.lengthSq() < EPS) return 0;
    n = -n.normalized();
    const ZrVector3 at = info.mPos + info.mMove * t;
    info.mBestT = t;
    info.recordHit(c);
    info.mbGeometryHit = 1;
    info.mNormal = n;
    info.mPlane = ZrVector4(n.x, n.y, n.z, -n.dot(at));
    info.mHitPos = at;
    return 1;
}

int32_t sCollision::walkNodes(const ZrGeometry& shape, QueryContext& ctx) {
    const Param& param = *ctx.mpParam;
    const bool any = ctx.mbAnyHit != 0;
    useWorldFrame(ctx);
    // The trees answer segments, rays and boxes; any other kind is searched by its box.
    ZrGeomAABB box;
    const ZrGeometry* search = &shape;
    if (!treeWalkable(shape)) {
        shape.getAABB(&box.mAABB);
        search = &box;
    }
    NodeTreeWalk walk{&ctx, search, any};
    const int32_t slot = static_cast<int32_t>(ctx.mSlot);
    int32_t result = 0;
    if ((param.mKindFlags & 8) && param.mbNodes && mpSbcObject) {
        for (uint32_t g = 0; g < SbcObject::GROUP_NUM; ++g) {
            if (!((param.mGroupMask >> g) & 1)) continue;
            for (const cDynamicBVHCollision* tree : {&mpSbcObject->getStillTree(g), &mpSbcObject->getMovingTree(g)}) {
                if (!tree->hasLeaf()) continue;
                result |= tree->query(search, &walk, &visitScrollLeaf, nullptr, any, slot);
                if (result && any) return result;
            }
        }
    }
    if (param.mbSkinMeshes && mpSkinMesh && mpSkinMesh->getTree().hasLeaf())
        result |= mpSkinMesh->getTree().query(search, &walk, &visitSkinLeaf, nullptr, any, slot);
    return result;
}

int32_t sCollision::traversePart(const ZrGeometry& shape, int32_t handle, uint32_t part, QueryContext& ctx) {
    const Sbc* sbc = getSbc(handle);
    if (!sbc || !sbc->mpResource || !sbc->mpResource->mpParts || part >= sbc->mPartNum ||
        part >= sbc->mpResource->mHeader.mPartsNum || !ctx.mpParam)
        return 0;
    MeshWalk w{&ctx, handle, sbc, sbc->mpResource, nullptr, nullptr, part, ctx.mbAnyHit != 0};
    const int32_t result = walkPlacedPart(this, w, shape, part);
    useWorldFrame(ctx);
    return result;
}

int32_t sCollision::testNodeOnly(sCollision* system, const ZrGeometry& shape, QueryContext& ctx) {
    if (!system || !ctx.mpParam || !(ctx.mpParam->mKindFlags & 8) || !ctx.mpFilterNode) return 0;
    ctx.mStamp = system->nextQueryStamp(ctx.mSlot);
    if (ctx.mpInfo) ctx.mpInfo->mpParam = ctx.mpParam;
    ctx.mpShape = &shape;
    return walkOneNode(ctx, shape, *ctx.mpFilterNode, ctx.mpFilterNodeFrame, ctx.mbAnyHit != 0);
}

int32_t sCollision::testSbcPartOnly(sCollision* system, const ZrGeometry& shape, QueryContext& ctx) {
    if (!system || !ctx.mpParam) return 0;
    const Param& param = *ctx.mpParam;
    const Sbc* sbc = system->getSbc(ctx.mFilterSbc);
    if (!sbc || !sbc->mbEnable || (param.mpExcludeOwner && sbc->mpOwner == param.mpExcludeOwner) ||
        (param.mExcludeKind == 1 && param.mpExclude == sbc) || !(sbc->mKindMask & param.mKindMask) ||
        !(sbc->mGroupBits & param.mGroupMask))
        return 0;
    ctx.mStamp = system->nextQueryStamp(ctx.mSlot);
    if (ctx.mpInfo) ctx.mpInfo->mpParam = ctx.mpParam;
    ctx.mpShape = &shape;
    return system->traversePart(shape, ctx.mFilterSbc, ctx.mFilterPart, ctx);
}

void sCollision::setNodeWalkEntries(uint32_t slot, uint32_t previous, uint32_t current) {
    if (slot >= THREAD_MAX) return;
    const uint32_t last = nCollision::cScrCollisionMoveMatrix::SLOT_NUM - 1;
    mThreadWork[1][slot] = previous < last ? previous : last;
    mThreadWork[2][slot] = current < last ? current : last;
}

uint32_t sCollision::nextQueryStamp(uint32_t slot) {
    if (slot >= THREAD_MAX) return 0;
    uint32_t s = ++mQueryStamp[slot].mValue;
    if (s == 0) s = mQueryStamp[slot].mValue = 1;
    return s;
}

int32_t sCollision::walkScene(const ZrGeometry& shape, QueryContext& ctx) {
    const Param& param = *ctx.mpParam;
    const bool any = ctx.mbAnyHit != 0;
    int32_t result = 0;
    if (param.mKindFlags & 4) {
        SceneWalk walk{this, &ctx, &shape, any};
        if (treeWalkable(shape)) {
            // The broad phase: each selected group's mesh trees, then its part trees.
            for (uint32_t g = 0; g < cSbcArrayBP::GROUP_NUM; ++g) {
                if (!((param.mGroupMask >> g) & 1)) continue;
                for (uint32_t set = 0; set < cSbcArrayBP::SET_NUM; ++set) {
                    const cDynamicBVHCollision& tree = mpSbcBP->getTree(set, g);
                    if (!tree.hasLeaf()) continue;
                    const bool part = set >= cSbcArrayBP::SET_STILL_PART;
                    result |= tree.query(&shape, &walk, part ? &visitPartLeaf : &visitMeshLeaf, nullptr, any,
                                         static_cast<int32_t>(ctx.mSlot));
                    if (result && any) return result;
                }
            }
        } else {
            for (uint32_t h = 0; h < mSbcNum && !(result && any); ++h)
                if (const Sbc* sbc = mpSbcArray[h]) {
                    result |= walkMesh(walk, *sbc);
                    for (uint32_t p = 0; p < sbc->mPartNum && !(result && any); ++p)
                        if (sbc->mpParts[p].mpLeaf) result |= walkOwnPart(walk, sbc->mpParts[p]);
                }
            if (result && any) return result;
        }
    }
    // The collision nodes of the scroll-collision units and the skinned meshes.
    result |= walkNodes(shape, ctx);
    if (result && any) return result;
    if (ctx.current().mHeightCellTest) {
        useWorldFrame(ctx);
        for (uint32_t i = 0; i < mHeightFieldNum; ++i) {
            rCollisionHeightField* field = mpHeightFields[i];
            if (!field) continue;
            CellWalk w{&ctx, field, static_cast<int32_t>(i)};
            result |= static_cast<int32_t>(
                field->findCells(shape, this, &visitCell, &w, static_cast<int32_t>(ctx.mSlot), ctx.mStamp, 0));
            if (result && any) return result;
        }
    }
    return result;
}

namespace {

int32_t runWalk(sCollision* system, const ZrGeometry& shape, sCollision::QueryContext& ctx, uint8_t any,
                int32_t (sCollision::*walk)(const ZrGeometry&, sCollision::QueryContext&)) {
    if (!system || !ctx.mpParam) return 0;
    if (ctx.mpInfo) ctx.mpInfo->mpParam = ctx.mpParam;
    ctx.mpShape = &shape;
    ctx.mbAnyHit = any;
    const int32_t result = (system->*walk)(shape, ctx);
    // Whoever reads the query after the walk reads it in world space.
    useWorldFrame(ctx);
    return result;
}

}  // namespace

int32_t sCollision::traverseClosest(sCollision* system, const ZrGeometry& shape, QueryContext& ctx) {
    ctx.mStamp = system ? system->nextQueryStamp(ctx.mSlot) : 0;
    return runWalk(system, shape, ctx, 0, &sCollision::walkScene);
}

int32_t sCollision::traverseAny(sCollision* system, const ZrGeometry& shape, QueryContext& ctx) {
    ctx.mStamp = system ? system->nextQueryStamp(ctx.mSlot) : 0;
    return runWalk(system, shape, ctx, 1, &sCollision::walkScene);
}

bool nCollisionQuery::isPartSelected(const sCollision::Sbc& sbc, uint32_t part, const sCollision::Param& param) {
    return isSelected(&sbc, param) && part < sbc.mPartNum && part < sbc.mpResource->mHeader.mPartsNum &&
           !isPartExcluded(sbc, part, param) && isPartAdmitted(sbc, part, param.mKindFlags);
}

const ZrMatrix44* nCollisionQuery::partWorldMatrix(const sCollision::Sbc& sbc, uint32_t part) {
    return partMatrix(sbc, part);
}

int32_t sCollision::traverseCandidates(sCollision* system, const ZrGeometry& shape, QueryContext& ctx) {
    const CandidateList* list = ctx.mpCandidates;
    if (!list || list->mbFallback) return traverseClosest(system, shape, ctx);
    if (!system || !ctx.mpParam) return 0;
    if (ctx.mpInfo) ctx.mpInfo->mpParam = ctx.mpParam;
    ctx.mpShape = &shape;
    ctx.mbAnyHit = 0;
    ctx.mStamp = system->nextQueryStamp(ctx.mSlot);
    // The cached triangles are handed over in world space.
    useWorldFrame(ctx);
    const sCollisionCallbackSet& set = ctx.current();
    int32_t result = 0;
    for (uint32_t i = 0; list->mpRecords && i < list->mCount; ++i) {
        const SbcInfoBase& rec = list->mpRecords[i];
        if (rec.mTriangleNo < 0) {
            // A whole part (as gathered by `gatherSbc`): searched in its own frame.
            const Sbc* sbc = system->getSbc(rec.mSbcDataNo);
            if (!sbc || rec.mPartNo < 0 ||
                !nCollisionQuery::isPartSelected(*sbc, static_cast<uint32_t>(rec.mPartNo), *ctx.mpParam))
                continue;
            result |= system->traversePart(shape, rec.mSbcDataNo, static_cast<uint32_t>(rec.mPartNo), ctx);
            continue;
        }
        SbcInfo base, full;
        base.mSbcNo = rec.mSbcNo;
        base.mSbcDataNo = rec.mSbcDataNo;
        base.mPartNo = rec.mPartNo;
        base.mPolygonNo = rec.mPolygonNo;
        base.mTriangleNo = rec.mTriangleNo;
        base.copyTo(&full);
        if (!full.mpTriangleData || !isSelected(system->getSbc(full.mSbcDataNo), *ctx.mpParam)) continue;
        Candidate c;
        c.mHandle = full.mSbcDataNo;
        c.mPart = static_cast<uint32_t>(full.mPartNo);
        c.mPolygon = static_cast<uint32_t>(full.mPolygonNo);
        c.mTriangleNum = 1;
        c.mTriangleIndex[0] = static_cast<uint32_t>(full.mTriangleNo);
        if (!full.getTriangleWorld(&c.mV[0][0], &c.mV[0][1], &c.mV[0][2])) continue;
        const auto* tri = static_cast<const rCollision::Triangle*>(full.mpTriangleData);
        const Sbc* sbc = system->getSbc(full.mSbcDataNo);
        c.mNormal[0] = normalToWorld(partMatrix(*sbc, c.mPart), tri->mNormal);
        c.mAttribute[0] = tri->mAttributeWord;
        if (set.mGeometryTest) result |= set.mGeometryTest(ctx, c);
    }
    return result;
}
