#include "engine/geometry/object/ZrGeomAABB.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/convex/ZrCollisionPushOut.h"
#include "engine/geometry/convex/ZrCollisionSweep2.h"
#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/object/ZrGeomShapeUtil.h"

ZR_DTI_DEFINE(ZrGeomAABB, ZrGeomConvex, 0)

using namespace ZrCollision;
using P = ZrProperty;

namespace {

/// The tolerances the box-triangle sweep runs with.
constexpr float SWEEP_TRIANGLE_EPS = 0.0001f;
constexpr float SWEEP_TRIANGLE_SIMPLEX_TOLERANCE = 0.001f;

} // namespace

ZrGeomAABB::ZrGeomAABB(const ZrAABB& box) : ZrGeomAABB() {
    mAABB.minpos = xyz(box.minpos);
    mAABB.maxpos = xyz(box.maxpos);
}

void ZrGeomAABB::createProperty(ZrPropertyList* list) {
    ZrGeomConvex::createProperty(list);
    const PropertyMember members[] = {{"mAABB.minpos", P::TYPE_VECTOR3, &mAABB.minpos},
                                      {"mAABB.maxpos", P::TYPE_VECTOR3, &mAABB.maxpos}};
    addSingleParamPage(list, members, 2);
    list->addField("mAABB", P::TYPE_AABB, 0, this, &mAABB);
}

uint32_t ZrGeomAABB::getStreamFields(const float** fields) const {
    return ZrGeomShapeUtil::getInterleavedFields(mAABB.minpos, mAABB.maxpos, fields);
}

ZrAABB* ZrGeomAABB::getAABB(ZrAABB* out) const {
    out->minpos = xyz(mAABB.minpos);
    out->maxpos = xyz(mAABB.maxpos);
    return out;
}

ZrSphere* ZrGeomAABB::getCenter(ZrSphere* out) const {
    *out = ZrGeomShapeUtil::getBoxSphere(mAABB);
    return out;
}

void ZrGeomAABB::copy(const ZrGeometry& other) {
    const auto* same = ZrGeomShapeUtil::asClass<ZrGeomAABB>(other);
    if (!same)
        return;
    const ZrAABB& o = same->mAABB;
    mAABB.minpos = o.minpos;
    mAABB.maxpos = o.maxpos;
}

bool ZrGeomAABB::isHit(const ZrTriangle& v) const {
    return isHitTriangleAABB(v, mAABB);
}
bool ZrGeomAABB::isHit(const ZrPlane& v) const {
    return isHitAABBPlane(mAABB, v);
}
bool ZrGeomAABB::isHit(const ZrOBB& v) const {
    return isHitAABBOBB(mAABB, v);
}
bool ZrGeomAABB::isHit(const ZrAABB& v) const {
    const ZrAABB& a = mAABB;
    return v.minpos.x <= a.maxpos.x && a.minpos.x <= v.maxpos.x && v.minpos.y <= a.maxpos.y &&
           a.minpos.y <= v.maxpos.y && v.minpos.z <= a.maxpos.z && a.minpos.z <= v.maxpos.z;
}
bool ZrGeomAABB::isHit(const ZrCapsule& v) const {
    return isHitCapsuleAABB(v, mAABB);
}
bool ZrGeomAABB::isHit(const ZrSphere& v) const {
    return isHitAABBSphere(mAABB, v);
}
bool ZrGeomAABB::isHit(const ZrLineSegment& v) const {
    return isHitAABBSegment(mAABB, v);
}
bool ZrGeomAABB::isHit(const ZrRay& v) const {
    return isHitAABBRay(mAABB, v);
}
bool ZrGeomAABB::isHit(const ZrLine& v) const {
    return isHitAABBLine(mAABB, v);
}
bool ZrGeomAABB::isHit(const ZrVector3& v) const {
    const ZrAABB& a = mAABB;
    return a.minpos.x <= v.x && v.x <= a.maxpos.x && a.minpos.y <= v.y && v.y <= a.maxpos.y &&
           a.minpos.z <= v.z && v.z <= a.maxpos.z;
}

bool ZrGeomAABB::hit(const ZrTriangle& v, Contact* c) const {
    return hitTriangleAABB(v, mAABB, nullptr, c);
}
bool ZrGeomAABB::hit(const ZrPlaneXZ& v, Contact* c) const {
    return hitAABBPlaneXZ(mAABB, v, c, nullptr);
}
bool ZrGeomAABB::hit(const ZrPlane& v, Contact* c) const {
    return hitAABBPlane(mAABB, v, c, nullptr);
}
bool ZrGeomAABB::hit(const ZrOBB& v, Contact* c) const {
    return hitAABBOBB(mAABB, v, c, nullptr);
}
bool ZrGeomAABB::hit(const ZrAABB& v, Contact* c) const {
    return hitAABBAABB(mAABB, v, c, nullptr, true, true);
}
bool ZrGeomAABB::hit(const ZrCapsule& v, Contact* c) const {
    return hitAABBCapsule(mAABB, v, c, nullptr);
}
bool ZrGeomAABB::hit(const ZrSphere& v, Contact* c) const {
    return hitSphereAABB(v, mAABB, nullptr, c);
}
bool ZrGeomAABB::hit(const ZrLineSegment& v, Contact* c) const {
    return hitAABBSegment(mAABB, v, c);
}
bool ZrGeomAABB::hit(const ZrRay& v, Contact* c) const {
    return hitAABBRay(mAABB, v, c);
}
bool ZrGeomAABB::hit(const ZrLine& v, Contact* c) const {
    return hitAABBLine(mAABB, v, c);
}
bool ZrGeomAABB::hit(const ZrVector3& v, Contact* c) const {
    return hitAABBPoint(mAABB, v, c);
}

bool ZrGeomAABB::sweep(const ZrTriangle& v, const ZrVector3& m, Contact* c) const {
    return sweepAABBTriangle(mAABB, v, m, nullptr, c, nullptr, SWEEP_TRIANGLE_EPS,
                             SWEEP_TRIANGLE_SIMPLEX_TOLERANCE);
}
bool ZrGeomAABB::sweep(const ZrPlaneXZ& v, const ZrVector3& m, Contact* c) const {
    return sweepAABBPlaneXZ(mAABB, v, m, nullptr, c, nullptr);
}
bool ZrGeomAABB::sweep(const ZrPlane& v, const ZrVector3& m, Contact* c) const {
    return sweepAABBPlane(mAABB, v, m, nullptr, c, nullptr);
}
bool ZrGeomAABB::sweep(const ZrOBB& v, const ZrVector3& m, Contact* c) const {
    return sweepAABBOBB(mAABB, v, m, nullptr, c, nullptr);
}
bool ZrGeomAABB::sweep(const ZrAABB& v, const ZrVector3& m, Contact* c) const {
    return sweepAABBAABB(mAABB, v, m, nullptr, c, nullptr);
}
bool ZrGeomAABB::sweep(const ZrCapsule& v, const ZrVector3& m, Contact* c) const {
    return sweepAABBCapsule(mAABB, v, m, nullptr, c, nullptr);
}
bool ZrGeomAABB::sweep(const ZrSphere& v, const ZrVector3& m, Contact* c) const {
    return sweepAABBSphere(mAABB, v, m, nullptr, c, nullptr);
}

ZrVector3* ZrGeomAABB::getSupport(ZrVector3* out, const ZrVector3& d) const {
    *out = ZrCollision::getSupportPoint(mAABB, d);
    return out;
}

ZrVector3* ZrGeomAABB::getOrigin(ZrVector3* out) const {
    *out = (mAABB.minpos + mAABB.maxpos) * 0.5f;
    return out;
}

void ZrGeomAABB::translate(const ZrVector3& v) {
    mAABB.minpos = mAABB.minpos + v;
    mAABB.maxpos = mAABB.maxpos + v;
}

bool ZrGeomAABB::getContact(const ZrCapsule& v, Contact* c) const {
    return getContactCapsuleAABB(v, mAABB, nullptr, c);
}
bool ZrGeomAABB::getContact(const ZrSphere& v, Contact* c) const {
    return getContactAABBSphere(mAABB, v, c, nullptr);
}

bool ZrGeomAABB::isHit(const ZrCylinder& v) const {
    return isHitCylinderAABB(v, mAABB);
}
