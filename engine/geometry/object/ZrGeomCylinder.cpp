#include "engine/geometry/object/ZrGeomCylinder.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/object/ZrGeomShapeUtil.h"

#include <algorithm>
#include <iterator>

ZR_DTI_DEFINE(ZrGeomCylinder, ZrGeomConvex, 0)

void ZrGeomCylinder::createProperty(ZrPropertyList* list) {
    ZrGeomConvex::createProperty(list);
    list->addField("mCylinder", ZrProperty::TYPE_CYLINDER, 0, this, &mCylinder);
}

uint32_t ZrGeomCylinder::getStreamFields(const float** fields) const {
    const auto& c = mCylinder;
    const float* list[] = {&c.p0.x, &c.p1.x, &c.p0.y, &c.p1.y, &c.p0.z,
                           &c.p1.z, &c.p0.w, &c.p1.w, &c.r};
    std::copy(std::begin(list), std::end(list), fields);
    return uint32_t(std::size(list));
}

ZrAABB* ZrGeomCylinder::getAABB(ZrAABB* out) const {
    ZrCollision::getAABBCylinder(mCylinder, *out);
    return out;
}

ZrSphere* ZrGeomCylinder::getCenter(ZrSphere* out) const {
    *out = ZrGeomShapeUtil::getEndsCenter(mCylinder, mCylinder.r);
    return out;
}

void ZrGeomCylinder::transform(const ZrMatrix44& m) {
    ZrGeomShapeUtil::transformRound(mCylinder, m);
}

void ZrGeomCylinder::copy(const ZrGeometry& other) {
    const auto* same = ZrGeomShapeUtil::asClass<ZrGeomCylinder>(other);
    if (!same)
        return;
    ZrGeomShapeUtil::copyRound(mCylinder, same->mCylinder);
}

ZrVector3* ZrGeomCylinder::getSupport(ZrVector3* out, const ZrVector3& d) const {
    *out = ZrCollision::getSupportPoint(mCylinder, d);
    return out;
}

ZrVector3* ZrGeomCylinder::getOrigin(ZrVector3* out) const {
    *out = (mCylinder.p0 + mCylinder.p1) * 0.5f;
    return out;
}

void ZrGeomCylinder::scale(float s) {
    ZrGeomShapeUtil::scaleRound(mCylinder, s);
}

void ZrGeomCylinder::translate(const ZrVector3& v) {
    ZrGeomShapeUtil::translateEnds(mCylinder, v);
}

bool ZrGeomCylinder::isHit(const ZrCylinder& v) const {
    return ZrCollision::isHitCylinderCylinder(mCylinder, v);
}

bool ZrGeomCylinder::isHit(const ZrTriangle& v) const {
    return ZrCollision::isHitCylinderTriangle(mCylinder, v);
}

bool ZrGeomCylinder::isHit(const ZrPlane& v) const {
    return ZrCollision::isHitCylinderPlane(mCylinder, v);
}

bool ZrGeomCylinder::isHit(const ZrOBB& v) const {
    return ZrCollision::isHitCylinderOBB(mCylinder, v);
}

bool ZrGeomCylinder::isHit(const ZrAABB& v) const {
    return ZrCollision::isHitCylinderAABB(mCylinder, v);
}

bool ZrGeomCylinder::isHit(const ZrCapsule& v) const {
    return ZrCollision::isHitCylinderCapsule(mCylinder, v);
}

bool ZrGeomCylinder::isHit(const ZrSphere& v) const {
    return ZrCollision::isHitCylinderSphere(mCylinder, v);
}

bool ZrGeomCylinder::isHit(const ZrLineSegment& v) const {
    return ZrCollision::isHitCylinderSegment(mCylinder, v);
}

bool ZrGeomCylinder::isHit(const ZrRay& v) const {
    return ZrCollision::isHitCylinderRay(mCylinder, v);
}

bool ZrGeomCylinder::isHit(const ZrLine& v) const {
    return ZrCollision::isHitCylinderLine(mCylinder, v);
}

bool ZrGeomCylinder::isHit(const ZrVector3& v) const {
    return ZrCollision::isHitCylinderPoint(mCylinder, v);
}

// Contacts are this cylinder's records.
bool ZrGeomCylinder::hit(const ZrCapsule& v, Contact* c) const {
    return ZrCollision::hitCylinderCapsule(mCylinder, v, c, nullptr);
}

bool ZrGeomCylinder::hit(const ZrSphere& v, Contact* c) const {
    return ZrCollision::hitCylinderSphere(mCylinder, v, c, nullptr);
}

bool ZrGeomCylinder::hit(const ZrLineSegment& v, Contact* c) const {
    return ZrCollision::hitCylinderSegment(mCylinder, v, c);
}

bool ZrGeomCylinder::hit(const ZrRay& v, Contact* c) const {
    return ZrCollision::hitCylinderRay(mCylinder, v, c);
}

bool ZrGeomCylinder::hit(const ZrLine& v, Contact* c) const {
    return ZrCollision::hitCylinderLine(mCylinder, v, c);
}

bool ZrGeomCylinder::hit(const ZrVector3& v, Contact* c) const {
    return ZrCollision::hitCylinderPoint(mCylinder, v, c);
}
