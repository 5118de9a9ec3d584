#include "engine/geometry/object/ZrGeomTriangle.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/object/ZrGeomShapeUtil.h"

#include <algorithm>
#include <iterator>
#include <cmath>

ZR_DTI_DEFINE(ZrGeomTriangle, ZrGeomConvex, 0)

using namespace ZrCollision;
using P = ZrProperty;

namespace {

/// Unit edges whose |dot| reaches this run along one line.
constexpr float PARALLEL_EDGES = 0.9999999f;
/// Below this squared cross product the triangle has no area to speak of.
constexpr float MIN_AREA_SQ = 0.0001f;
/// How far off its plane a point may lie and still be on the triangle.
constexpr float POINT_PLANE_TOLERANCE = 0.001f;

} // namespace

void ZrGeomTriangle::createProperty(ZrPropertyList* list) {
    ZrGeomConvex::createProperty(list);
    const PropertyMember members[] = {{"mTriangle.p0", P::TYPE_VECTOR3, &mTriangle.p0},
                                      {"mTriangle.p1", P::TYPE_VECTOR3, &mTriangle.p1},
                                      {"mTriangle.p2", P::TYPE_VECTOR3, &mTriangle.p2}};
    addSingleParamPage(list, members, 3);
    list->addField("mTriangle", P::TYPE_TRIANGLE, 0, this, &mTriangle);
}

uint32_t ZrGeomTriangle::getStreamFields(const float** fields) const {
    const auto& t = mTriangle;
    const float* list[] = {&t.p0.x, &t.p1.x, &t.p2.x, &t.p0.y, &t.p1.y, &t.p2.y,
                           &t.p0.z, &t.p1.z, &t.p2.z, &t.p0.w, &t.p1.w, &t.p2.w};
    std::copy(std::begin(list), std::end(list), fields);
    return uint32_t(std::size(list));
}

ZrAABB* ZrGeomTriangle::getAABB(ZrAABB* out) const {
    out->minpos =
        ZrGeomShapeUtil::getMin(ZrGeomShapeUtil::getMin(mTriangle.p0, mTriangle.p1), mTriangle.p2);
    out->maxpos =
        ZrGeomShapeUtil::getMax(ZrGeomShapeUtil::getMax(mTriangle.p0, mTriangle.p1), mTriangle.p2);
    return out;
}

ZrSphere* ZrGeomTriangle::getCenter(ZrSphere* out) const {
    getCircumsphereTriangle(mTriangle, *out);
    return out;
}

bool ZrGeomTriangle::isInvalid() const {
    const ZrVector3 e0 = mTriangle.p1 - mTriangle.p0, e1 = mTriangle.p2 - mTriangle.p1,
                    e2 = mTriangle.p0 - mTriangle.p2;
    if (e0.lengthSq() < EPSILON || e1.lengthSq() < EPSILON || e2.lengthSq() < EPSILON)
        return true;
    if (std::fabs(e0.normalized().dot(e1.normalized())) >= PARALLEL_EDGES)
        return true;
    return e0.cross(mTriangle.p2 - mTriangle.p0).lengthSq() < MIN_AREA_SQ;
}

void ZrGeomTriangle::transform(const ZrMatrix44& m) {
    mTriangle.p0 = m.transformPoint(mTriangle.p0);
    mTriangle.p1 = m.transformPoint(mTriangle.p1);
    mTriangle.p2 = m.transformPoint(mTriangle.p2);
}

void ZrGeomTriangle::copy(const ZrGeometry& other) {
    const auto* same = ZrGeomShapeUtil::asClass<ZrGeomTriangle>(other);
    if (!same)
        return;
    const ZrTriangle& o = same->mTriangle;
    mTriangle.p0 = o.p0;
    mTriangle.p1 = o.p1;
    mTriangle.p2 = o.p2;
}

bool ZrGeomTriangle::isHit(const ZrTriangle& v) const {
    return isHitTriangleTriangle(mTriangle, v);
}
bool ZrGeomTriangle::isHit(const ZrOBB& v) const {
    return isHitTriangleOBB(mTriangle, v);
}
bool ZrGeomTriangle::isHit(const ZrAABB& v) const {
    return isHitTriangleAABB(mTriangle, v);
}
bool ZrGeomTriangle::isHit(const ZrCapsule& v) const {
    return isHitTriangleCapsule(mTriangle, v);
}
bool ZrGeomTriangle::isHit(const ZrSphere& v) const {
    return isHitTriangleSphere(mTriangle, v);
}
bool ZrGeomTriangle::isHit(const ZrLineSegment& v) const {
    return isHitTriangleSegment(mTriangle, v);
}
bool ZrGeomTriangle::isHit(const ZrRay& v) const {
    return isHitTriangleRay(mTriangle, v);
}
bool ZrGeomTriangle::isHit(const ZrLine& v) const {
    return isHitTriangleLine(mTriangle, v);
}
bool ZrGeomTriangle::isHit(const ZrVector3& v) const {
    return isHitTrianglePoint(mTriangle, v, true, POINT_PLANE_TOLERANCE);
}

bool ZrGeomTriangle::hit(const ZrOBB& v, Contact* c) const {
    return hitTriangleOBB(mTriangle, v, c, nullptr);
}
bool ZrGeomTriangle::hit(const ZrAABB& v, Contact* c) const {
    return hitTriangleAABB(mTriangle, v, c, nullptr);
}
bool ZrGeomTriangle::hit(const ZrCapsule& v, Contact* c) const {
    return hitTriangleCapsule(mTriangle, v, c, nullptr);
}
bool ZrGeomTriangle::hit(const ZrSphere& v, Contact* c) const {
    return hitTriangleSphere(mTriangle, v, c, nullptr);
}
bool ZrGeomTriangle::hit(const ZrLineSegment& v, Contact* c) const {
    return hitTriangleSegment(mTriangle, v, c);
}
bool ZrGeomTriangle::hit(const ZrRay& v, Contact* c) const {
    return hitTriangleRay(mTriangle, v, c);
}
bool ZrGeomTriangle::hit(const ZrLine& v, Contact* c) const {
    return hitTriangleLine(mTriangle, v, c);
}
bool ZrGeomTriangle::hit(const ZrVector3& v, Contact* c) const {
    return hitTrianglePoint(mTriangle, v, c);
}

ZrVector3* ZrGeomTriangle::getSupport(ZrVector3* out, const ZrVector3& d) const {
    *out = ZrCollision::getSupportPoint(mTriangle, d);
    return out;
}

ZrVector3* ZrGeomTriangle::getOrigin(ZrVector3* out) const {
    getCircumcenterTriangle(mTriangle, *out);
    *out = xyz(*out);
    return out;
}

void ZrGeomTriangle::scale(float s) {
    mTriangle.p0 = mTriangle.p0 * s;
    mTriangle.p1 = mTriangle.p1 * s;
    mTriangle.p2 = mTriangle.p2 * s;
}

void ZrGeomTriangle::translate(const ZrVector3& v) {
    mTriangle.p0 = mTriangle.p0 + v;
    mTriangle.p1 = mTriangle.p1 + v;
    mTriangle.p2 = mTriangle.p2 + v;
}

bool ZrGeomTriangle::isHit(const ZrCylinder& v) const {
    return isHitCylinderTriangle(v, mTriangle);
}
