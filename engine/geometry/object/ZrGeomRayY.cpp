#include "engine/geometry/object/ZrGeomRayY.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/object/ZrGeomShapeUtil.h"

ZR_DTI_DEFINE(ZrGeomRayY, ZrGeometry, 0)

using namespace ZrCollision;
using P = ZrProperty;

void ZrGeomRayY::createProperty(ZrPropertyList* list) {
    ZrGeometry::createProperty(list);
    list->addField("from", P::TYPE_FLOAT3, 0, this, &mRayY.x);
    list->addField("dir", P::TYPE_F32, 0, this, &mRayY.dy);
}

uint32_t ZrGeomRayY::getStreamFields(const float** fields) const {
    // dy goes out twice; reading stores both into it, the second last.
    fields[0] = &mRayY.x;
    fields[1] = &mRayY.y;
    fields[2] = &mRayY.z;
    fields[3] = &mRayY.dy;
    fields[4] = &mRayY.dy;
    return 5;
}

void ZrGeomRayY::copy(const ZrGeometry& other) {
    if (const auto* o = ZrGeomShapeUtil::asClass<ZrGeomRayY>(other))
        mRayY = o->mRayY;
}

bool ZrGeomRayY::isHit(const ZrTriangle& v) const {
    return isHitRayYTriangle(mRayY, v);
}
bool ZrGeomRayY::isHit(const ZrPlane& v) const {
    return isHitRayYPlane(mRayY, v);
}
bool ZrGeomRayY::isHit(const ZrAABB& v) const {
    const ZrRayY& r = mRayY;
    if (!(v.minpos.x <= r.x && r.x <= v.maxpos.x && v.minpos.z <= r.z && r.z <= v.maxpos.z))
        return false;
    // Unbounded along its direction: only the start's side of the box matters.
    return r.dy >= 0 ? r.y <= v.maxpos.y : r.y >= v.minpos.y;
}

bool ZrGeomRayY::sweep(const ZrTriangle& v, const ZrVector3&, Contact* c) const {
    return castRayYTriangle(mRayY, v, nullptr, c, nullptr);
}
bool ZrGeomRayY::sweep(const ZrPlaneXZ& v, const ZrVector3&, Contact* c) const {
    return castRayYPlaneXZ(mRayY, v, nullptr, c, nullptr);
}
bool ZrGeomRayY::sweep(const ZrPlane& v, const ZrVector3&, Contact* c) const {
    return castRayYPlane(mRayY, v, nullptr, c, nullptr);
}
bool ZrGeomRayY::sweep(const ZrOBB& v, const ZrVector3&, Contact* c) const {
    return castRayYOBB(mRayY, v, nullptr, c, nullptr);
}
bool ZrGeomRayY::sweep(const ZrAABB& v, const ZrVector3&, Contact* c) const {
    return castRayYAABB(mRayY, v, nullptr, c, nullptr);
}
bool ZrGeomRayY::sweep(const ZrCapsule& v, const ZrVector3&, Contact* c) const {
    return castRayYCapsule(mRayY, v, nullptr, c, nullptr);
}
bool ZrGeomRayY::sweep(const ZrSphere& v, const ZrVector3&, Contact* c) const {
    return castRayYSphere(mRayY, v, nullptr, c, nullptr);
}
