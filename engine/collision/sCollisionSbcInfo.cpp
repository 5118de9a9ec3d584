// The hit record's node form and its face-normal and world-triangle helpers.

#include "engine/collision/cCollisionNode.h"
#include "engine/collision/cGeometry.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/sCollision.h"
#include "engine/geometry/object/ZrGeomTriangle.h"

namespace {

constexpr float ZERO_LENGTH_SQ = 1.1920929e-7f;

/// The triangle entry a node hit names, or null.
const ZrTriangle* nodeTriangle(const sCollision::SbcInfo& info) {
    const auto* node = static_cast<const nCollision::cCollisionNode*>(info.mpNode);
    const nCollision::cGeometry* entry = node ? node->getEntry(info.mNodeGeometryNo) : nullptr;
    const ZrGeometry* geometry = entry ? entry->getGeometry() : nullptr;
    if (!geometry || geometry->mType != ZrGeometry::KIND_TRIANGLE) return nullptr;
    return &static_cast<const ZrGeomTriangle*>(geometry)->mTriangle;
}

/// The matrix that places a hit part (its own, else its mesh's) while the record says it
/// is placed; null otherwise.
const ZrMatrix44* placedPartMatrix(const sCollision::SbcInfo& info) {
    if (!info.mbHasMatrix) return nullptr;
    const sCollision* sys = sCollision::getInstance();
    const sCollision::Sbc* sbc = sys ? sys->getSbc(info.mSbcDataNo) : nullptr;
    if (!sbc) return nullptr;
    if (info.mPartNo >= 0 && static_cast<uint32_t>(info.mPartNo) < sbc->mPartNum &&
        sbc->mpParts[info.mPartNo].mbHasMatrix)
        return sbc->mpParts[info.mPartNo].mpMatrix[0][0];
    return sbc->mbHasMatrix ? sbc->mpMatrix[0][0] : nullptr;
}

ZrVector3 unitOrRaw(const ZrVector3& v) {
    return v.lengthSq() < ZERO_LENGTH_SQ ? v : v.normalized();
}

}  // namespace

void sCollision::SbcInfo::setNodeFrame(const void* node, uint32_t index, ZrObject* owner,
                                       const ZrMatrix44* const (*tables)[3], uint8_t still) {
    reset();
    mpNode = const_cast<void*>(node);
    mNodeGeometryNo = index;
    mTriangleNo = static_cast<int32_t>(index);
    mpNodeOwner = owner;
    mbNodeHit = 1;
    if (tables) setMatrices(1, still, tables, 0, 2);
}

ZrVector3 sCollision::SbcInfo::getNodeTriangleNormal() const {
    const ZrTriangle* t = nodeTriangle(*this);
    if (!t) return ZrVector3();
    const ZrVector3 a(t->p0.x, t->p0.y, t->p0.z), b(t->p1.x, t->p1.y, t->p1.z), c(t->p2.x, t->p2.y, t->p2.z);
    return unitOrRaw((c - a).cross(b - a));
}

ZrVector3* sCollision::SbcInfo::getFaceNormal(ZrVector3* out) const {
    if (mHeightFieldNo != -1) {
        const rCollisionHeightField* field = nullptr;
        const auto* cell = static_cast<const rCollisionHeightField::Cell*>(getHitCell(&field));
        if (!cell) {
            *out = ZrVector3();
            return out;
        }
        const float* n = mCellTriangle ? cell->mNormal1 : cell->mNormal0;
        *out = ZrVector3(n[0], n[1], n[2]);
        return out;
    }
    if (mpTriangleData) {
        const float* n = static_cast<const rCollision::Triangle*>(mpTriangleData)->mNormal;
        *out = ZrVector3(n[0], n[1], n[2]);
        return out;
    }
    // A node's triangle while its owner unit (if it has one) lives.
    ZrVector3 a, b, c;
    *out = getNodeTriangle(&a, &b, &c) ? getNodeTriangleNormal() : ZrVector3();
    return out;
}

bool sCollision::SbcInfo::getStoredNormalWorld(ZrVector3* out) const {
    if (!mpTriangleData) return false;
    const float* n = static_cast<const rCollision::Triangle*>(mpTriangleData)->mNormal;
    const ZrVector3 stored(n[0], n[1], n[2]);
    const ZrMatrix44* m = placedPartMatrix(*this);
    *out = m ? unitOrRaw(m->transformDir(stored)) : stored;
    return true;
}

ZrVector3* sCollision::SbcInfo::getFaceNormalWorld(ZrVector3* out) const {
    if (mHeightFieldNo == -1 && getStoredNormalWorld(out)) return out;
    getFaceNormal(out);
    // A node placed by its movement matrix keeps its triangles in its own frame.
    if (mHeightFieldNo == -1 && !mpTriangleData && mpNode && mbHasMatrix) *out = unitOrRaw(mpMatrix[0]->transformDir(*out));
    return out;
}

bool sCollision::SbcInfo::getTriangleWorldInto(ZrTriangle* out, const SbcInfo& hit) {
    ZrVector3 a, b, c;
    if (!hit.getTriangleWorld(&a, &b, &c)) return false;
    out->p0 = a;
    out->p1 = b;
    out->p2 = c;
    return true;
}

bool sCollision::SbcInfo::getNodeTriangle(ZrVector3* a, ZrVector3* b, ZrVector3* c) const {
    const ZrTriangle* t = nodeTriangle(*this);
    if (!t || (mpNodeOwner && !isHitUnitAlive())) return false;
    *a = ZrVector3(t->p0.x, t->p0.y, t->p0.z);
    *b = ZrVector3(t->p1.x, t->p1.y, t->p1.z);
    *c = ZrVector3(t->p2.x, t->p2.y, t->p2.z);
    return true;
}

const void* sCollision::SbcInfo::getHitCell(const rCollisionHeightField** field) const {
    const sCollision* sys = sCollision::getInstance();
    *field = sys && mHeightFieldNo >= 0 ? sys->getHeightField(static_cast<uint32_t>(mHeightFieldNo)) : nullptr;
    return *field && mCellX >= 0 && mCellZ >= 0 ? (*field)->getCellAt(uint32_t(mCellX), uint32_t(mCellZ)) : nullptr;
}
