#include "engine/geometry/object/ZrGeomLineSegment.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"
#include "engine/geometry/object/ZrGeomShapeUtil.h"

#include <cmath>

ZR_DTI_DEFINE(ZrGeomLineSegment, ZrGeomConvex, 0)

using namespace ZrCollision;
using P = ZrProperty;
using ZrGeomShapeUtil::hitPath;
using ZrGeomShapeUtil::PATH_PARALLEL_TOLERANCE;

namespace {

/// Below this |n . s| a segment runs along the plane.
constexpr float PLANE_PARALLEL_TOLERANCE = 0.00001f;

} // namespace

void ZrGeomLineSegment::createProperty(ZrPropertyList* list) {
    ZrGeomConvex::createProperty(list);
    const PropertyMember members[] = {{"mLineSegment.p0", P::TYPE_VECTOR3, &mLineSegment.p0},
                                      {"mLineSegment.p1", P::TYPE_VECTOR3, &mLineSegment.p1}};
    addSingleParamPage(list, members, 2);
    list->addField("mLineSegment", P::TYPE_LINESEGMENT, 0, this, &mLineSegment);
}

uint32_t ZrGeomLineSegment::getStreamFields(const float** fields) const {
    return ZrGeomShapeUtil::getInterleavedFields(mLineSegment.p0, mLineSegment.p1, fields);
}

ZrAABB* ZrGeomLineSegment::getAABB(ZrAABB* out) const {
    out->minpos = ZrGeomShapeUtil::getMin(mLineSegment.p0, mLineSegment.p1);
    out->maxpos = ZrGeomShapeUtil::getMax(mLineSegment.p0, mLineSegment.p1);
    return out;
}

ZrSphere* ZrGeomLineSegment::getCenter(ZrSphere* out) const {
    *out = ZrGeomShapeUtil::getEndsCenter(mLineSegment, 0);
    return out;
}

bool ZrGeomLineSegment::isInvalid() const {
    return (mLineSegment.p1 - mLineSegment.p0).lengthSq() < EPSILON;
}

void ZrGeomLineSegment::transform(const ZrMatrix44& m) {
    ZrGeomShapeUtil::transformEnds(mLineSegment, m);
}

void ZrGeomLineSegment::copy(const ZrGeometry& other) {
    const auto* same = ZrGeomShapeUtil::asClass<ZrGeomLineSegment>(other);
    if (!same)
        return;
    const ZrLineSegment& o = same->mLineSegment;
    mLineSegment.p0 = o.p0;
    mLineSegment.p1 = o.p1;
}

bool ZrGeomLineSegment::isHit(const ZrTriangle& v) const {
    return isHitTriangleSegment(v, mLineSegment);
}
bool ZrGeomLineSegment::isHit(const ZrPlane& v) const {
    return isHitSegmentPlane(mLineSegment, v);
}
bool ZrGeomLineSegment::isHit(const ZrOBB& v) const {
    return isHitOBBSegment(v, mLineSegment);
}
bool ZrGeomLineSegment::isHit(const ZrAABB& v) const {
    return isHitAABBSegment(v, mLineSegment);
}
bool ZrGeomLineSegment::isHit(const ZrCapsule& v) const {
    return isHitCapsuleSegment(v, mLineSegment);
}
bool ZrGeomLineSegment::isHit(const ZrSphere& v) const {
    return isHitSphereSegment(v, mLineSegment);
}
bool ZrGeomLineSegment::isHit(const ZrLineSegment& v) const {
    return isHitSegmentSegment(mLineSegment, v, EPSILON);
}
bool ZrGeomLineSegment::isHit(const ZrRay& v) const {
    return isHitSegmentRay(mLineSegment, v, EPSILON);
}
bool ZrGeomLineSegment::isHit(const ZrLine& v) const {
    return isHitSegmentLine(mLineSegment, v, EPSILON);
}
bool ZrGeomLineSegment::isHit(const ZrVector3& v) const {
    return isHitSegmentPoint(mLineSegment, v, EPSILON);
}

bool ZrGeomLineSegment::hit(const ZrTriangle& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return hitTriangleSegment(v, mLineSegment, nullptr, t); });
}
bool ZrGeomLineSegment::hit(const ZrPlaneXZ& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return hitLineSegmentPlaneXZ(mLineSegment, v, t, nullptr); });
}
bool ZrGeomLineSegment::hit(const ZrPlane& v, Contact* c) const {
    float d0 = 0, d1 = 0;
    return hitPath(c, [&](float* t) {
        return hitPlaneLineSegment(v, mLineSegment, d0, d1, nullptr, t, true);
    });
}
bool ZrGeomLineSegment::hit(const ZrOBB& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return hitOBBSegment(v, mLineSegment, nullptr, t); });
}
bool ZrGeomLineSegment::hit(const ZrAABB& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return hitAABBSegment(v, mLineSegment, nullptr, t); });
}
bool ZrGeomLineSegment::hit(const ZrCapsule& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return hitCapsuleLineSegment(v, mLineSegment, nullptr, t); });
}
bool ZrGeomLineSegment::hit(const ZrSphere& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return hitSphereLineSegment(v, mLineSegment, nullptr, t); });
}
bool ZrGeomLineSegment::hit(const ZrLineSegment& v, Contact* c) const {
    return hitPath(c, [&](float* t) {
        return getDistanceSqSegmentSegment(mLineSegment, v, t, nullptr, PATH_PARALLEL_TOLERANCE) <
               EPSILON;
    });
}
bool ZrGeomLineSegment::hit(const ZrRay& v, Contact* c) const {
    return hitPath(c, [&](float* t) {
        return getDistanceSqRaySegment(v, mLineSegment, nullptr, t, PATH_PARALLEL_TOLERANCE) <
               EPSILON;
    });
}
bool ZrGeomLineSegment::hit(const ZrLine& v, Contact* c) const {
    return hitPath(c, [&](float* t) {
        return getDistanceSqSegmentLine(mLineSegment, v, t, nullptr, PATH_PARALLEL_TOLERANCE) <
               EPSILON;
    });
}
bool ZrGeomLineSegment::hit(const ZrVector3& v, Contact* c) const {
    return hitPath(
        c, [&](float* t) { return getDistanceSqSegmentPoint(mLineSegment, v, t) < EPSILON; });
}

bool ZrGeomLineSegment::sweep(const ZrTriangle& v, const ZrVector3&, Contact* c) const {
    return castSegmentTriangle(mLineSegment, v, nullptr, c, nullptr);
}
bool ZrGeomLineSegment::sweep(const ZrPlaneXZ& v, const ZrVector3&, Contact* c) const {
    return castSegmentPlaneXZ(mLineSegment, v, nullptr, c, nullptr);
}
bool ZrGeomLineSegment::sweep(const ZrPlane& v, const ZrVector3&, Contact* c) const {
    const ZrVector3 n(v.x, v.y, v.z);
    const ZrVector3 s = mLineSegment.p1 - mLineSegment.p0;
    const float k = n.dot(s);
    if (std::fabs(k) < PLANE_PARALLEL_TOLERANCE)
        return false;
    const float f = n.dot(mLineSegment.p0) + v.d;
    const float t = -f / k;
    // Written so that a NaN t takes the miss.
    if (!(t >= 0 && t <= 1))
        return false;
    writeContact(c, mLineSegment.p0 + s * t, f >= 0 ? -n : n, 0, t * s.length(), true);
    return true;
}
bool ZrGeomLineSegment::sweep(const ZrOBB& v, const ZrVector3&, Contact* c) const {
    return castSegmentOBB(mLineSegment, v, nullptr, c, nullptr);
}
bool ZrGeomLineSegment::sweep(const ZrAABB& v, const ZrVector3&, Contact* c) const {
    return castSegmentAABB(mLineSegment, v, nullptr, c, nullptr);
}
bool ZrGeomLineSegment::sweep(const ZrCapsule& v, const ZrVector3&, Contact* c) const {
    return castSegmentCapsule(mLineSegment, v, nullptr, c, nullptr);
}
bool ZrGeomLineSegment::sweep(const ZrSphere& v, const ZrVector3&, Contact* c) const {
    return castSegmentSphere(mLineSegment, v, nullptr, c, nullptr);
}

ZrVector3* ZrGeomLineSegment::getSupport(ZrVector3* out, const ZrVector3& d) const {
    *out = xyz(d.dot(mLineSegment.p0) > d.dot(mLineSegment.p1) ? mLineSegment.p0 : mLineSegment.p1);
    return out;
}

void ZrGeomLineSegment::translate(const ZrVector3& v) {
    ZrGeomShapeUtil::translateEnds(mLineSegment, v);
}

bool ZrGeomLineSegment::isHit(const ZrCylinder& v) const {
    return isHitCylinderSegment(v, mLineSegment);
}
