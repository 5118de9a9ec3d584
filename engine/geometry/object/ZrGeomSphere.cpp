#include "engine/geometry/object/ZrGeomSphere.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/convex/ZrCollisionPushOut.h"
#include "engine/geometry/convex/ZrCollisionSweep2.h"
#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/object/ZrGeomShapeUtil.h"

#include <algorithm>
#include <iterator>
#include <cmath>

ZR_DTI_DEFINE(ZrGeomSphere, ZrGeomConvex, 0)

using namespace ZrCollision;
using P = ZrProperty;

void ZrGeomSphere::createProperty(ZrPropertyList* list) {
    ZrGeomConvex::createProperty(list);
    const PropertyMember members[] = {{"mSphere.pos", P::TYPE_FLOAT3, &mSphere.x},
                                      {"mSphere.r", P::TYPE_F32, &mSphere.r}};
    addSingleParamPage(list, members, 2);
    list->addField("mSphere", P::TYPE_SPHERE, 0, this, &mSphere);
}

uint32_t ZrGeomSphere::getStreamFields(const float** fields) const {
    const auto& s = mSphere;
    const float* list[] = {&s.x, &s.y, &s.z, &s.r};
    std::copy(std::begin(list), std::end(list), fields);
    return uint32_t(std::size(list));
}

ZrAABB* ZrGeomSphere::getAABB(ZrAABB* out) const {
    const ZrVector3 r(mSphere.r, mSphere.r, mSphere.r);
    out->minpos = mSphere.pos() - r;
    out->maxpos = mSphere.pos() + r;
    return out;
}

ZrSphere* ZrGeomSphere::getCenter(ZrSphere* out) const {
    *out = mSphere;
    return out;
}

bool ZrGeomSphere::isInvalid() const {
    return mSphere.r < EPSILON;
}

void ZrGeomSphere::transform(const ZrMatrix44& m) {
    mSphere = ZrSphere(m.transformPoint(mSphere.pos()),
                       mSphere.r * ZrGeomShapeUtil::getLargestRowLength(m));
}

void ZrGeomSphere::copy(const ZrGeometry& other) {
    const auto* same = ZrGeomShapeUtil::asClass<ZrGeomSphere>(other);
    if (!same)
        return;
    mSphere = same->mSphere;
}

bool ZrGeomSphere::isHit(const ZrTriangle& v) const {
    return isHitTriangleSphere(v, mSphere);
}
bool ZrGeomSphere::isHit(const ZrPlaneXZ& v) const {
    return std::fabs(mSphere.y + v.h) <= mSphere.r;
}
bool ZrGeomSphere::isHit(const ZrPlane& v) const {
    return std::fabs(v.x * mSphere.x + v.y * mSphere.y + v.z * mSphere.z + v.d) <= mSphere.r;
}
bool ZrGeomSphere::isHit(const ZrOBB& v) const {
    return isHitSphereOBB(mSphere, v);
}
bool ZrGeomSphere::isHit(const ZrAABB& v) const {
    return isHitAABBSphere(v, mSphere);
}
bool ZrGeomSphere::isHit(const ZrCapsule& v) const {
    return isHitCapsuleSphere(v, mSphere);
}
bool ZrGeomSphere::isHit(const ZrSphere& v) const {
    return isHitSphereSphere(mSphere, v);
}
bool ZrGeomSphere::isHit(const ZrLineSegment& v) const {
    return isHitSphereSegment(mSphere, v);
}
bool ZrGeomSphere::isHit(const ZrRay& v) const {
    return isHitSphereRay(mSphere, v);
}
bool ZrGeomSphere::isHit(const ZrLine& v) const {
    return isHitSphereLine(mSphere, v);
}
bool ZrGeomSphere::isHit(const ZrVector3& v) const {
    return isHitSpherePoint(mSphere, v);
}

bool ZrGeomSphere::hit(const ZrTriangle& v, Contact* c) const {
    return hitTriangleSphere(v, mSphere, nullptr, c);
}
bool ZrGeomSphere::hit(const ZrPlaneXZ& v, Contact* c) const {
    return hitSpherePlaneXZ(mSphere, v, c, nullptr);
}
bool ZrGeomSphere::hit(const ZrPlane& v, Contact* c) const {
    return hitSpherePlane(mSphere, v, c, nullptr);
}
bool ZrGeomSphere::hit(const ZrOBB& v, Contact* c) const {
    return hitOBBSphere(v, mSphere, nullptr, c);
}
bool ZrGeomSphere::hit(const ZrAABB& v, Contact* c) const {
    return hitSphereAABB(mSphere, v, c, nullptr);
}
bool ZrGeomSphere::hit(const ZrCapsule& v, Contact* c) const {
    return hitCapsuleSphere(v, mSphere, nullptr, c);
}
bool ZrGeomSphere::hit(const ZrSphere& v, Contact* c) const {
    return hitSphereSphere(mSphere, v, c, nullptr);
}
bool ZrGeomSphere::hit(const ZrLineSegment& v, Contact* c) const {
    return hitSphereLineSegment(mSphere, v, c);
}
bool ZrGeomSphere::hit(const ZrRay& v, Contact* c) const {
    return hitSphereRay(mSphere, v, c);
}
bool ZrGeomSphere::hit(const ZrLine& v, Contact* c) const {
    return hitSphereLine(mSphere, v, c);
}
bool ZrGeomSphere::hit(const ZrVector3& v, Contact* c) const {
    return hitSpherePoint(mSphere, v, c);
}

bool ZrGeomSphere::sweepSphere(const ZrSphere& s, const ZrTriangle& v, const ZrVector3& move,
                               Contact* c) {
    return sweepSphereTriangle(s, v, move, nullptr, c, nullptr);
}
bool ZrGeomSphere::sweepSphere(const ZrSphere& s, const ZrPlaneXZ& v, const ZrVector3& move,
                               Contact* c) {
    return sweepSpherePlaneXZ(s, v, move, nullptr, c, nullptr);
}
bool ZrGeomSphere::sweepSphere(const ZrSphere& s, const ZrPlane& v, const ZrVector3& move,
                               Contact* c) {
    return sweepSpherePlane(s, v, move, nullptr, c, nullptr);
}
bool ZrGeomSphere::sweepSphere(const ZrSphere& s, const ZrOBB& v, const ZrVector3& move,
                               Contact* c) {
    return sweepSphereOBB(s, v, move, nullptr, c, nullptr);
}
bool ZrGeomSphere::sweepSphere(const ZrSphere& s, const ZrAABB& v, const ZrVector3& move,
                               Contact* c) {
    return sweepSphereAABB(s, v, move, nullptr, c, nullptr);
}
bool ZrGeomSphere::sweepSphere(const ZrSphere& s, const ZrCapsule& v, const ZrVector3& move,
                               Contact* c) {
    return sweepSphereCapsule(s, v, move, nullptr, c, nullptr);
}
bool ZrGeomSphere::sweepSphere(const ZrSphere& s, const ZrSphere& v, const ZrVector3& move,
                               Contact* c) {
    return sweepSphereSphere(s, v, move, nullptr, c, nullptr);
}

bool ZrGeomSphere::sweep(const ZrTriangle& v, const ZrVector3& m, Contact* c) const {
    return sweepSphere(mSphere, v, m, c);
}
bool ZrGeomSphere::sweep(const ZrPlaneXZ& v, const ZrVector3& m, Contact* c) const {
    return sweepSphere(mSphere, v, m, c);
}
bool ZrGeomSphere::sweep(const ZrPlane& v, const ZrVector3& m, Contact* c) const {
    return sweepSphere(mSphere, v, m, c);
}
bool ZrGeomSphere::sweep(const ZrOBB& v, const ZrVector3& m, Contact* c) const {
    return sweepSphere(mSphere, v, m, c);
}
bool ZrGeomSphere::sweep(const ZrAABB& v, const ZrVector3& m, Contact* c) const {
    return sweepSphere(mSphere, v, m, c);
}
bool ZrGeomSphere::sweep(const ZrCapsule& v, const ZrVector3& m, Contact* c) const {
    return sweepSphere(mSphere, v, m, c);
}
bool ZrGeomSphere::sweep(const ZrSphere& v, const ZrVector3& m, Contact* c) const {
    return sweepSphere(mSphere, v, m, c);
}

ZrVector3* ZrGeomSphere::getSupport(ZrVector3* out, const ZrVector3& d) const {
    *out = ZrCollision::getSupportPoint(mSphere, d);
    return out;
}

ZrVector3* ZrGeomSphere::getOrigin(ZrVector3* out) const {
    *out = mSphere.pos();
    return out;
}

void ZrGeomSphere::scale(float s) {
    mSphere = ZrSphere(mSphere.pos() * s, mSphere.r * s);
}

void ZrGeomSphere::translate(const ZrVector3& v) {
    mSphere = ZrSphere(mSphere.pos() + v, mSphere.r);
}

bool ZrGeomSphere::getContact(const ZrOBB& v, Contact* c) const {
    return getContactOBBSphere(v, mSphere, nullptr, c);
}
bool ZrGeomSphere::getContact(const ZrAABB& v, Contact* c) const {
    return getContactAABBSphere(v, mSphere, nullptr, c);
}
bool ZrGeomSphere::getContact(const ZrCapsule& v, Contact* c) const {
    return getContactCapsuleSphere(v, mSphere, nullptr, c);
}
bool ZrGeomSphere::getContact(const ZrSphere& v, Contact* c) const {
    return getContactSphereSphere(mSphere, v, c, nullptr);
}

bool ZrGeomSphere::sweep2(const ZrCapsule& v, const ZrVector3& moveThis, const ZrVector3& moveOther,
                          Contact* cThis, Contact* cOther) const {
    return sweep2SphereCapsule(mSphere, v, moveThis, moveOther, nullptr, cThis, cOther);
}
bool ZrGeomSphere::sweep2(const ZrSphere& v, const ZrVector3& moveThis, const ZrVector3& moveOther,
                          Contact* cThis, Contact* cOther) const {
    return sweep2SphereSphere(mSphere, v, moveThis, moveOther, nullptr, cThis, cOther);
}

bool ZrGeomSphere::isHit(const ZrCylinder& v) const {
    return isHitCylinderSphere(v, mSphere);
}
