// The scene walk of every query: the registered background meshes (their parts
// through the part tree, the polygons through each part's tree) and the height
// fields, handing each candidate to the current callback set of the query
// context. A part placed by a matrix is searched with the query shape carried
// into its own space; the candidates reach the tests in world space.

#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/collision/sCollisionSbcBP.h"
#include "engine/geometry/ZrGeomMath.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomSphere.h"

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
}

void sCollision::Candidate::fill(SbcInfo* out) const {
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

struct MeshWalk {
    sCollision::QueryContext* mpContext;
    int32_t mHandle;
    const sCollision::Sbc* mpSbc;
    const rCollision* mpResource;
    const ZrGeometry* mpLocal;
    const ZrMatrix44* mpMatrix;
    uint32_t mPart;
    bool mbAny;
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
            c->mV[n][v] = vi < r.mHeader.mVertexNum ? toWorld(w.mpMatrix, r.mpVertices[vi]) : ZrVector3();
        }
        c->mNormal[n] = normalToWorld(w.mpMatrix, tri.mNormal);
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

int32_t visitPart(sCollision* system, void* user, uint32_t index, void*) {
    MeshWalk& w = *static_cast<MeshWalk*>(user);
    if (isPartExcluded(*w.mpSbc, index, *w.mpContext->mpParam)) return 0;
    return walkPart(system, w, index);
}

/// The world matrix a part is placed by: its own, else its mesh's, else none.
const ZrMatrix44* partMatrix(const sCollision::Sbc& sbc, uint32_t part) {
    if (part < sbc.mPartNum && sbc.mpParts[part].mbHasMatrix) return sbc.mpParts[part].mpMatrix[0][0];
    return sbc.mbHasMatrix ? sbc.mpMatrix[0][0] : nullptr;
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
        const LocalShape local(*sw.mpShape, w.mpMatrix);
        w.mpLocal = local.get();
        return sw.mbAny ? w.mpResource->findPartsFirst(w.mpLocal, system, &visitPart, &w, sw.mpContext->mSlot)
                        : w.mpResource->findParts(w.mpLocal, system, &visitPart, &w, sw.mpContext->mSlot);
    }
    int32_t result = 0;
    for (uint32_t p = 0; p < sbc.mPartNum && p < w.mpResource->mHeader.mPartsNum; ++p) {
        if (sbc.mpParts[p].mpLeaf || isPartExcluded(sbc, p, param)) continue;
        w.mpMatrix = partMatrix(sbc, p);
        const LocalShape local(*sw.mpShape, w.mpMatrix);
        w.mpLocal = local.get();
        const rCollision::Part& rec = w.mpResource->mpParts[p];
        const ZrAABB box{ZrVector3(rec.mMin.x, rec.mMin.y, rec.mMin.z), ZrVector3(rec.mMax.x, rec.mMax.y, rec.mMax.z)};
        if (!w.mpLocal->isHit(box)) continue;
        result |= walkPart(system, w, p);
        if (result && sw.mbAny) break;
    }
    return result;
}

/// A separately moved part through its own leaf, in its own space.
int32_t walkOwnPart(SceneWalk& sw, const sCollision::SbcPart& part) {
    const sCollision::Sbc* sbc = part.mpSbc;
    const sCollision::Param& param = *sw.mpContext->mpParam;
    if (!sbc || !isSelected(sbc, param) || isPartExcluded(*sbc, part.mIndex, param) ||
        part.mIndex >= sbc->mpResource->mHeader.mPartsNum)
        return 0;
    MeshWalk w{sw.mpContext, sbc->mHandle, sbc, sbc->mpResource, nullptr, partMatrix(*sbc, part.mIndex), 0, sw.mbAny};
    const LocalShape local(*sw.mpShape, w.mpMatrix);
    w.mpLocal = local.get();
    const rCollision::Part& rec = w.mpResource->mpParts[part.mIndex];
    const ZrAABB box{ZrVector3(rec.mMin.x, rec.mMin.y, rec.mMin.z), ZrVector3(rec.mMax.x, rec.mMax.y, rec.mMax.z)};
    if (!w.mpLocal->isHit(box)) return 0;
    return walkPart(sw.mpSystem, w, part.mIndex);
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

}  // namespace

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
    if (ctx.current().mHeightCellTest) {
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
    return (system->*walk)(shape, ctx);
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

int32_t sCollision::traverseCandidates(sCollision* system, const ZrGeometry& shape, QueryContext& ctx) {
    const CandidateList* list = ctx.mpCandidates;
    if (!list || list->mbFallback) return traverseClosest(system, shape, ctx);
    if (!system || !ctx.mpParam) return 0;
    if (ctx.mpInfo) ctx.mpInfo->mpParam = ctx.mpParam;
    ctx.mpShape = &shape;
    ctx.mbAnyHit = 0;
    const sCollisionCallbackSet& set = ctx.current();
    int32_t result = 0;
    for (uint32_t i = 0; list->mpRecords && i < list->mCount; ++i) {
        const SbcInfoBase& rec = list->mpRecords[i];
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
