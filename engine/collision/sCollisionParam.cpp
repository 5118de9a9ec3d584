#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/sCollision.h"

#include "engine/app/cUnit.h"
#include "engine/collision/cCollisionNode.h"
#include "engine/collision/cGeometryExpansion.h"

ZR_DTI_DEFINE(sCollision::Param, ZrObject, 0)
ZR_DTI_DEFINE(sCollision::SbcInfoBase, ZrObject, 0)
ZR_DTI_DEFINE(sCollision::SbcInfo, sCollision::SbcInfoBase, 0)
ZR_DTI_DEFINE(sCollision::TriangleInfo, sCollision::SbcInfo, 0)
ZR_DTI_DEFINE(sCollision::SbcLockInfo, sCollision::SbcInfo, 0)

// ---- parameters -------------------------------------------------------------------

sCollision::Param::Param(uint32_t kindMask, uint32_t attributeMask, uint32_t, uint32_t, uint32_t passLimit,
                         uint32_t, uint32_t, uint32_t groupMask, uint32_t hitFlags, uint8_t castByte)
    : mKindMask(kindMask), mGroupMask(groupMask), mAttributeMask(attributeMask), mHitFlags(hitFlags),
      mPassLimit(passLimit), mCastByte(castByte) {}

sCollision::Param::Param(const Param& o) : ZrObject() {
    copyShared(o);
    mpExcludeOwner = o.mpExcludeOwner;
    mpNotify2 = o.mpNotify2;
    mCastByte2 = o.mCastByte2;
}

sCollision::Param& sCollision::Param::operator=(const Param& o) {
    if (this != &o) copyShared(o);
    return *this;
}

void sCollision::Param::copyShared(const Param& o) {
    mKindMask = o.mKindMask;
    mGroupMask = o.mGroupMask;
    mAttributeMask = o.mAttributeMask;
    mKindFlags = o.mKindFlags;
    mpNotifyData = o.mpNotifyData;
    mpNotify = o.mpNotify;
    mNotifyArg = o.mNotifyArg;
    mpFilterData = o.mpFilterData;
    mpFilter = o.mpFilter;
    mFilterArg = o.mFilterArg;
    mExcludeKind = o.mExcludeKind;
    mpExclude = o.mpExclude;
    mpExcludePart = o.mpExcludePart;
    mNodeTriangleVariant = o.mNodeTriangleVariant;
    mHitFlags = o.mHitFlags;
    mPassLimit = o.mPassLimit;
    mPushRetry = o.mPushRetry;
    mClearance = o.mClearance;
    mCastValue[0] = o.mCastValue[0];
    mCastValue[1] = o.mCastValue[1];
    mCastTolerance[0] = o.mCastTolerance[0];
    mCastTolerance[1] = o.mCastTolerance[1];
    mRefuseCos = o.mRefuseCos;
    mRefuseDistSq = o.mRefuseDistSq;
    mClimbCos = o.mClimbCos;
    mProbeMode = o.mProbeMode;
    mProbeSegment[0] = ZrVector3(o.mProbeSegment[0].x, o.mProbeSegment[0].y, o.mProbeSegment[0].z);
    mProbeSegment[1] = ZrVector3(o.mProbeSegment[1].x, o.mProbeSegment[1].y, o.mProbeSegment[1].z);
    mProbeSphere = o.mProbeSphere;
    mProbeMove = ZrVector3(o.mProbeMove.x, o.mProbeMove.y, o.mProbeMove.z);
    mbRejectBackSide = o.mbRejectBackSide;
    mbLandingFix = o.mbLandingFix;
    mbSlide = o.mbSlide;
    mbProbeKind = o.mbProbeKind;
    mbSnapAfterSlide = o.mbSnapAfterSlide;
    mCastByte = o.mCastByte;
    mbWallStop = o.mbWallStop;
    mbWallAttribute = o.mbWallAttribute;
    mUnnamedByte = o.mUnnamedByte;
    mbNodes = o.mbNodes;
    mbSkinMeshes = o.mbSkinMeshes;
    mbNoInfoFlag = o.mbNoInfoFlag;
    mbSnapRecast = o.mbSnapRecast;
}

void sCollision::Param::setFilter(uint32_t kindMask, uint32_t attributeMask, uint32_t groupMask, uint32_t) {
    mKindMask = kindMask;
    mAttributeMask = attributeMask;
    mGroupMask = groupMask;
    mbNodes = 1;
}

void sCollision::Param::notifyHit(void* info, void* hit) const {
    if (!mpNotifyData) return;
    if (mpNotify)
        mpNotify(mpNotifyData, hit, mNotifyArg);
    else if (mpNotify2)
        mpNotify2(mpNotifyData, info, hit, mNotifyArg);
}

// ---- results ----------------------------------------------------------------------

void sCollision::SbcInfoBase::reset() {
    mSbcNo = -1;
    mpNode = nullptr;
    mHeightFieldNo = -1;
    mbNodeHit = 0;
}

void sCollision::SbcInfo::resetOwn() {
    mpPartData = nullptr;
    mpAttributeData = nullptr;
    mbHasMatrix = 0;
    mbMatrixFlag = 1;
    for (auto& m : mpMatrix) m = &sCollision::getIdentity();
}

void sCollision::SbcInfo::reset() {
    SbcInfoBase::reset();
    resetOwn();
}

void sCollision::SbcInfo::setMatrices(uint8_t hasMatrix, uint8_t flag, const ZrMatrix44* const (*tables)[3],
                                      uint32_t i, uint32_t j) {
    mbHasMatrix = hasMatrix;
    mbMatrixFlag = flag;
    if (i > 2) i = 2;
    if (j > 2) j = 2;
    mpMatrix[0] = tables[0][i];
    mpMatrix[1] = tables[1][i];
    mpMatrix[2] = tables[0][j];
    mpMatrix[3] = tables[1][j];
}

void sCollision::SbcInfo::setMeshHit(int32_t handle, uint32_t i, uint32_t j) {
    reset();
    mSbcNo = mSbcDataNo = handle;
    const sCollision* sys = sCollision::getInstance();
    if (const Sbc* sbc = sys ? sys->getSbc(handle) : nullptr)
        setMatrices(sbc->mbHasMatrix, sbc->mbMatrixFlag, sbc->mpMatrix, i, j);
}

void sCollision::SbcInfo::setPartHit(int32_t handle, int32_t part, uint32_t i, uint32_t j) {
    reset();
    mSbcNo = mSbcDataNo = handle;
    setPart(part);
    const sCollision* sys = sCollision::getInstance();
    const Sbc* sbc = sys ? sys->getSbc(handle) : nullptr;
    if (sbc && part >= 0 && static_cast<uint32_t>(part) < sbc->mPartNum) {
        const SbcPart& p = sbc->mpParts[part];
        setMatrices(p.mbHasMatrix, p.mbMatrixFlag, p.mpMatrix, i, j);
    }
}

void sCollision::SbcInfo::setPart(int32_t part) {
    mPartNo = part;
    mpTriangleData = nullptr;
    mpAttributeData = nullptr;
    mpPartData = nullptr;
    mpVertexData = nullptr;
    const sCollision* sys = sCollision::getInstance();
    const rCollision* r = sys ? sys->getSbcResource(mSbcDataNo) : nullptr;
    if (!r || part < 0 || static_cast<uint32_t>(part) >= r->mHeader.mPartsNum) return;
    const rCollision::Part& rec = r->mpParts[part];
    mpPartData = &rec;
    mpVertexData = r->mpVertices + rec.mFirstVertex;
}

void sCollision::SbcInfo::setNodeHit(void* owner, int32_t part, uint16_t nodeMeshNo, int32_t triangle) {
    reset();
    mpNodeOwner = owner;
    mPartNo = part;
    mNodeMeshNo = nodeMeshNo;
    mTriangleNo = triangle;
    mbHasMatrix = 1;
    mbMatrixFlag = 0;
    mbNodeHit = 1;
}

void sCollision::SbcInfo::setHeightFieldHit(int32_t heightField, int32_t triangle, int32_t x, int32_t z) {
    reset();
    mHeightFieldNo = heightField;
    mCellTriangle = triangle;
    mCellX = x;
    mCellZ = z;
    mbHasMatrix = 0;
    mbMatrixFlag = 1;
}

void sCollision::SbcInfo::copyTo(SbcInfo* out) const {
    out->reset();
    out->mSbcNo = mSbcNo;
    out->mSbcDataNo = mSbcDataNo;
    out->mPartNo = mPartNo;
    out->mPolygonNo = mPolygonNo;
    out->mTriangleNo = mTriangleNo;
    out->mpNode = mpNode;
    out->mHeightFieldNo = mHeightFieldNo;
    out->mCellX = mCellX;
    out->mCellZ = mCellZ;
    out->mCellTriangle = mCellTriangle;
    const sCollision* sys = sCollision::getInstance();
    const Sbc* sbc = sys ? sys->getSbc(mSbcDataNo) : nullptr;
    const rCollision* r = sbc ? sbc->mpResource : nullptr;
    if (!r || mPartNo < 0 || static_cast<uint32_t>(mPartNo) >= r->mHeader.mPartsNum) return;
    out->setPart(mPartNo);
    const rCollision::Part& rec = r->mpParts[mPartNo];
    const uint64_t tri = uint64_t(rec.mFirstTriangle) + static_cast<uint32_t>(mTriangleNo);
    if (mTriangleNo >= 0 && tri < r->mHeader.mTriangleNum) {
        const rCollision::Triangle& t = r->mpTriangles[tri];
        out->mpTriangleData = &t;
        if (t.mAttribute < r->mHeader.mAttrNum) out->mpAttributeData = &r->mpAttributes[t.mAttribute];
    }
    if (static_cast<uint32_t>(mPartNo) < sbc->mPartNum && sbc->mpParts[mPartNo].mbHasMatrix) {
        const SbcPart& p = sbc->mpParts[mPartNo];
        out->setMatrices(1, p.mbMatrixFlag, p.mpMatrix, 0, 0);
    } else if (sbc->mbHasMatrix) {
        out->setMatrices(1, sbc->mbMatrixFlag, sbc->mpMatrix, 0, 0);
    }
}

uint32_t sCollision::SbcInfo::getAttribute() const {
    if (!mpTriangleData) return 0x3FFFFFFF;
    return static_cast<const rCollision::Triangle*>(mpTriangleData)->mAttributeWord;
}

uint32_t sCollision::SbcInfo::getAttributeAt(uint32_t index) const {
    if (!mpAttributeData || index >= 7) return 0x3FFFFFFF;
    return static_cast<const rCollision::Attribute*>(mpAttributeData)->mWord[index + 1];
}

bool sCollision::SbcInfo::getTriangle(ZrVector3* a, ZrVector3* b, ZrVector3* c) const {
    if (mHeightFieldNo != -1) {
        const rCollisionHeightField* field = nullptr;
        const auto* cell = static_cast<const rCollisionHeightField::Cell*>(getHitCell(&field));
        if (!cell) return false;
        ZrVector3 t[3];
        field->getCellTriangle(t, *cell, mCellTriangle ? 1 : 0);
        *a = t[0], *b = t[1], *c = t[2];
        return true;
    }
    if (!mpPartData || !mpTriangleData || !mpVertexData) return getNodeTriangle(a, b, c);
    const auto* t = static_cast<const rCollision::Triangle*>(mpTriangleData);
    const auto* v = static_cast<const ZrVector4*>(mpVertexData);
    const ZrVector4* p[3] = {&v[t->mCorner[0]], &v[t->mCorner[1]], &v[t->mCorner[2]]};
    *a = ZrVector3(p[0]->x, p[0]->y, p[0]->z);
    *b = ZrVector3(p[1]->x, p[1]->y, p[1]->z);
    *c = ZrVector3(p[2]->x, p[2]->y, p[2]->z);
    return true;
}

bool sCollision::SbcInfo::getTriangleWorld(ZrVector3* a, ZrVector3* b, ZrVector3* c) const {
    if (!getTriangle(a, b, c)) return false;
    if (mHeightFieldNo != -1) return true;
    if (!mpTriangleData) {
        // A node's triangle entry, placed by the node's current placement.
        if (mbHasMatrix) {
            *a = mpMatrix[0]->transformPoint(*a);
            *b = mpMatrix[0]->transformPoint(*b);
            *c = mpMatrix[0]->transformPoint(*c);
        }
        return true;
    }
    const sCollision* sys = sCollision::getInstance();
    const Sbc* sbc = sys ? sys->getSbc(mSbcDataNo) : nullptr;
    if (!mbHasMatrix || !sbc) return true;
    const ZrMatrix44* m = nullptr;
    if (mPartNo >= 0 && static_cast<uint32_t>(mPartNo) < sbc->mPartNum && sbc->mpParts[mPartNo].mbHasMatrix)
        m = sbc->mpParts[mPartNo].mpMatrix[0][0];
    else if (sbc->mbHasMatrix)
        m = sbc->mpMatrix[0][0];
    if (m) {
        *a = m->transformPoint(*a);
        *b = m->transformPoint(*b);
        *c = m->transformPoint(*c);
    }
    return true;
}

bool sCollision::SbcInfo::isHitUnitAlive() const {
    return mbNodeHit && mpNodeOwner && static_cast<const cUnit*>(mpNodeOwner)->getState() <= 2;
}

ZrGeometry* sCollision::SbcInfo::getGeometry() const {
    const auto* node = static_cast<const nCollision::cCollisionNode*>(mpNode);
    if (!node) return nullptr;
    const ZrObject* entry = node->getEntry(mNodeGeometryNo);
    const auto* geometry = entry && entry->getDTI()->isKindOf(&nCollision::cGeometry::DTI)
                               ? static_cast<const nCollision::cGeometry*>(entry)
                               : nullptr;
    return geometry ? geometry->mpGeometry : nullptr;
}

uint32_t sCollision::SbcInfo::getGeometryAttribute() const {
    const auto* node = static_cast<const nCollision::cCollisionNode*>(mpNode);
    const ZrObject* entry = node ? node->getEntry(mNodeGeometryNo) : nullptr;
    if (!entry || !entry->getDTI()->isKindOf(&nCollision::cGeometryExpansion::DTI)) return 0x3FFFFFFF;
    return static_cast<const nCollision::cGeometryExpansion*>(entry)->Attribute;
}
