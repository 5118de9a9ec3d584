#include "engine/geometry/object/ZrGeomCapsule.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/convex/ZrCollisionPushOut.h"
#include "engine/geometry/convex/ZrCollisionSweep2.h"
#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/object/ZrGeomShapeUtil.h"
#include "engine/geometry/object/ZrGeomSphere.h"

#include <algorithm>
#include <iterator>

ZR_DTI_DEFINE(ZrGeomCapsule, ZrGeomConvex, 0)
ZR_DTI_DEFINE(ZrGeomLineSweptSphere, ZrGeomCapsule, 0)

using namespace ZrCollision;
using P = ZrProperty;

void ZrGeomCapsule::createProperty(ZrPropertyList* list) {
    ZrGeomConvex::createProperty(list);
    const PropertyMember members[] = {{"mCapsule.p0", P::TYPE_VECTOR3, &mCapsule.p0},
                                      {"mCapsule.p1", P::TYPE_VECTOR3, &mCapsule.p1},
                                      {"mCapsule.r", P::TYPE_F32, &mCapsule.r}};
    addSingleParamPage(list, members, 3);
    list->addField("mCapsule", P::TYPE_CAPSULE, 0, this, &mCapsule);
}

uint32_t ZrGeomCapsule::getStreamFields(const float** fields) const {
    const auto& c = mCapsule;
    const float* list[] = {&c.p0.x, &c.p1.x, &c.p0.y, &c.p1.y, &c.p0.z,
                           &c.p1.z, &c.p0.w, &c.p1.w, &c.r};
    std::copy(std::begin(list), std::end(list), fields);
    return uint32_t(std::size(list));
}

ZrAABB* ZrGeomCapsule::getAABB(ZrAABB* out) const {
    const ZrVector3 r(mCapsule.r, mCapsule.r, mCapsule.r);
    out->minpos = ZrGeomShapeUtil::getMin(mCapsule.p0, mCapsule.p1) - r;
    out->maxpos = ZrGeomShapeUtil::getMax(mCapsule.p0, mCapsule.p1) + r;
    return out;
}

ZrSphere* ZrGeomCapsule::getCenter(ZrSphere* out) const {
    *out = ZrGeomShapeUtil::getEndsCenter(mCapsule, mCapsule.r);
    return out;
}

void ZrGeomCapsule::transform(const ZrMatrix44& m) {
    ZrGeomShapeUtil::transformRound(mCapsule, m);
}

void ZrGeomCapsule::copy(const ZrGeometry& other) {
    const auto* same = ZrGeomShapeUtil::asClass<ZrGeomCapsule>(other);
    if (!same)
        return;
    ZrGeomShapeUtil::copyRound(mCapsule, same->mCapsule);
}

bool ZrGeomCapsule::isHit(const ZrTriangle& v) const {
    return isHitTriangleCapsule(v, mCapsule);
}
bool ZrGeomCapsule::isHit(const ZrPlane& v) const {
    return isHitCapsulePlane(mCapsule, v);
}
bool ZrGeomCapsule::isHit(const ZrOBB& v) const {
    return isHitCapsuleOBB(mCapsule, v);
}
bool ZrGeomCapsule::isHit(const ZrAABB& v) const {
    return isHitCapsuleAABB(mCapsule, v);
}
bool ZrGeomCapsule::isHit(const ZrCapsule& v) const {
    return isHitCapsuleCapsule(mCapsule, v);
}
bool ZrGeomCapsule::isHit(const ZrSphere& v) const {
    return isHitCapsuleSphere(mCapsule, v);
}
bool ZrGeomCapsule::isHit(const ZrLineSegment& v) const {
    return isHitCapsuleSegment(mCapsule, v);
}
bool ZrGeomCapsule::isHit(const ZrRay& v) const {
    return isHitCapsuleRay(mCapsule, v);
}
bool ZrGeomCapsule::isHit(const ZrLine& v) const {
    return isHitCapsuleLine(mCapsule, v);
}
bool ZrGeomCapsule::isHit(const ZrVector3& v) const {
    return isHitCapsulePoint(mCapsule, v);
}

bool ZrGeomCapsule::hit(const ZrTriangle& v, Contact* c) const {
    return hitTriangleCapsule(v, mCapsule, nullptr, c);
}
bool ZrGeomCapsule::hit(const ZrPlane& v, Contact* c) const {
    return hitCapsulePlane(mCapsule, v, c, nullptr);
}
bool ZrGeomCapsule::hit(const ZrOBB& v, Contact* c) const {
    return hitOBBCapsule(v, mCapsule, nullptr, c);
}
bool ZrGeomCapsule::hit(const ZrAABB& v, Contact* c) const {
    return hitAABBCapsule(v, mCapsule, nullptr, c);
}
bool ZrGeomCapsule::hit(const ZrCapsule& v, Contact* c) const {
    return hitCapsuleCapsule(mCapsule, v, c, nullptr);
}
bool ZrGeomCapsule::hit(const ZrSphere& v, Contact* c) const {
    return hitCapsuleSphere(mCapsule, v, c, nullptr);
}
bool ZrGeomCapsule::hit(const ZrLineSegment& v, Contact* c) const {
    return hitCapsuleLineSegment(mCapsule, v, c);
}
bool ZrGeomCapsule::hit(const ZrRay& v, Contact* c) const {
    return hitCapsuleRay(mCapsule, v, c);
}
bool ZrGeomCapsule::hit(const ZrLine& v, Contact* c) const {
    return hitCapsuleLine(mCapsule, v, c);
}
bool ZrGeomCapsule::hit(const ZrVector3& v, Contact* c) const {
    return hitCapsulePoint(mCapsule, v, c);
}

bool ZrGeomCapsule::sweep(const ZrTriangle& v, const ZrVector3& m, Contact* c) const {
    return sweepCapsuleTriangle(mCapsule, v, m, nullptr, c, nullptr);
}
bool ZrGeomCapsule::sweep(const ZrOBB& v, const ZrVector3& m, Contact* c) const {
    return sweepCapsuleOBB(mCapsule, v, m, nullptr, c, nullptr);
}
bool ZrGeomCapsule::sweep(const ZrAABB& v, const ZrVector3& m, Contact* c) const {
    return sweepCapsuleAABB(mCapsule, v, m, nullptr, c, nullptr);
}
bool ZrGeomCapsule::sweep(const ZrCapsule& v, const ZrVector3& m, Contact* c) const {
    return sweepCapsuleCapsule(mCapsule, v, m, nullptr, c, nullptr);
}
bool ZrGeomCapsule::sweep(const ZrSphere& v, const ZrVector3& m, Contact* c) const {
    return sweepCapsuleSphere(mCapsule, v, m, nullptr, c, nullptr);
}

ZrVector3* ZrGeomCapsule::getSupport(ZrVector3* out, const ZrVector3& d) const {
    *out = ZrCollision::getSupportPoint(mCapsule, d);
    return out;
}

ZrVector3* ZrGeomCapsule::getOrigin(ZrVector3* out) const {
    *out = (mCapsule.p0 + mCapsule.p1) * 0.5f;
    return out;
}

void ZrGeomCapsule::scale(float s) {
    ZrGeomShapeUtil::scaleRound(mCapsule, s);
}

void ZrGeomCapsule::translate(const ZrVector3& v) {
    ZrGeomShapeUtil::translateEnds(mCapsule, v);
}

bool ZrGeomLineSweptSphere::sweep(const ZrTriangle& v, const ZrVector3&, Contact* c) const {
    return ZrGeomSphere::sweepSphere(getStartSphere(), v, getPath(), c);
}
bool ZrGeomLineSweptSphere::sweep(const ZrPlaneXZ& v, const ZrVector3&, Contact* c) const {
    return ZrGeomSphere::sweepSphere(getStartSphere(), v, getPath(), c);
}
bool ZrGeomLineSweptSphere::sweep(const ZrPlane& v, const ZrVector3&, Contact* c) const {
    return ZrGeomSphere::sweepSphere(getStartSphere(), v, getPath(), c);
}
bool ZrGeomLineSweptSphere::sweep(const ZrOBB& v, const ZrVector3&, Contact* c) const {
    return ZrGeomSphere::sweepSphere(getStartSphere(), v, getPath(), c);
}
bool ZrGeomLineSweptSphere::sweep(const ZrAABB& v, const ZrVector3&, Contact* c) const {
    return ZrGeomSphere::sweepSphere(getStartSphere(), v, getPath(), c);
}
bool ZrGeomLineSweptSphere::sweep(const ZrCapsule& v, const ZrVector3&, Contact* c) const {
    return ZrGeomSphere::sweepSphere(getStartSphere(), v, getPath(), c);
}
bool ZrGeomLineSweptSphere::sweep(const ZrSphere& v, const ZrVector3&, Contact* c) const {
    return ZrGeomSphere::sweepSphere(getStartSphere(), v, getPath(), c);
}

bool ZrGeomCapsule::getContact(const ZrOBB& v, Contact* c) const {
    return getContactCapsuleOBB(mCapsule, v, c, nullptr);
}
bool ZrGeomCapsule::getContact(const ZrAABB& v, Contact* c) const {
    return getContactCapsuleAABB(mCapsule, v, c, nullptr);
}
bool ZrGeomCapsule::getContact(const ZrCapsule& v, Contact* c) const {
    return getContactCapsuleCapsule(mCapsule, v, c, nullptr);
}
bool ZrGeomCapsule::getContact(const ZrSphere& v, Contact* c) const {
    return getContactCapsuleSphere(mCapsule, v, c, nullptr);
}

bool ZrGeomCapsule::sweep2(const ZrCapsule& v, const ZrVector3& moveThis,
                           const ZrVector3& moveOther, Contact* cThis, Contact* cOther) const {
    return sweep2CapsuleCapsule(mCapsule, v, moveThis, moveOther, nullptr, cThis, cOther);
}
bool ZrGeomCapsule::sweep2(const ZrSphere& v, const ZrVector3& moveThis, const ZrVector3& moveOther,
                           Contact* cThis, Contact* cOther) const {
    return sweep2CapsuleSphere(mCapsule, v, moveThis, moveOther, nullptr, cThis, cOther);
}

bool ZrGeomLineSweptSphere::sweep2(const ZrCapsule& v, const ZrVector3&, const ZrVector3& moveOther,
                                   Contact* cThis, Contact* cOther) const {
    return sweep2SphereCapsule(getStartSphere(), v, getPath(), moveOther, nullptr, cThis, cOther);
}
bool ZrGeomLineSweptSphere::sweep2(const ZrSphere& v, const ZrVector3&, const ZrVector3& moveOther,
                                   Contact* cThis, Contact* cOther) const {
    return sweep2SphereSphere(getStartSphere(), v, getPath(), moveOther, nullptr, cThis, cOther);
}

bool ZrGeomCapsule::isHit(const ZrCylinder& v) const {
    return isHitCylinderCapsule(v, mCapsule);
}
