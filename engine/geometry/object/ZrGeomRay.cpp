#include "engine/geometry/object/ZrGeomRay.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/object/ZrGeomShapeUtil.h"

ZR_DTI_DEFINE(ZrGeomRay, ZrGeometry, 0)

using namespace ZrCollision;
using P = ZrProperty;
using ZrGeomShapeUtil::hitPath;
using ZrGeomShapeUtil::PATH_PARALLEL_TOLERANCE;

void ZrGeomRay::createProperty(ZrPropertyList* list) {
    ZrGeometry::createProperty(list);
    const PropertyMember members[] = {{"mRay.from", P::TYPE_VECTOR3, &mRay.from},
                                      {"mRay.dir", P::TYPE_VECTOR3, &mRay.dir}};
    addSingleParamPage(list, members, 2, "Single param");
    list->addField("mRay", P::TYPE_RAY, 0, this, &mRay);
}

uint32_t ZrGeomRay::getStreamFields(const float** fields) const {
    return ZrGeomShapeUtil::getInterleavedFields(mRay.from, mRay.dir, fields);
}

void ZrGeomRay::copy(const ZrGeometry& other) {
    if (const auto* o = ZrGeomShapeUtil::asClass<ZrGeomRay>(other)) {
        mRay.from = o->mRay.from;
        mRay.dir = o->mRay.dir;
    }
}

bool ZrGeomRay::isHit(const ZrCylinder& v) const {
    return isHitCylinderRay(v, mRay);
}
bool ZrGeomRay::isHit(const ZrTriangle& v) const {
    return isHitTriangleRay(v, mRay);
}
bool ZrGeomRay::isHit(const ZrPlane& v) const {
    return isHitRayPlane(mRay, v);
}
bool ZrGeomRay::isHit(const ZrOBB& v) const {
    return isHitOBBRay(v, mRay);
}
bool ZrGeomRay::isHit(const ZrAABB& v) const {
    return isHitAABBRay(v, mRay);
}
bool ZrGeomRay::isHit(const ZrCapsule& v) const {
    return isHitCapsuleRay(v, mRay);
}
bool ZrGeomRay::isHit(const ZrSphere& v) const {
    return isHitSphereRay(v, mRay);
}
bool ZrGeomRay::isHit(const ZrLineSegment& v) const {
    return isHitRaySegment(mRay, v, EPSILON);
}
bool ZrGeomRay::isHit(const ZrRay& v) const {
    return isHitRayRay(mRay, v, EPSILON);
}
bool ZrGeomRay::isHit(const ZrLine& v) const {
    return isHitRayLine(mRay, v, EPSILON);
}
bool ZrGeomRay::isHit(const ZrVector3& v) const {
    return isHitRayPoint(mRay, v, EPSILON);
}

bool ZrGeomRay::hit(const ZrTriangle& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return hitTriangleRay(v, mRay, nullptr, t); });
}
bool ZrGeomRay::hit(const ZrPlane& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return hitRayPlane(mRay, v, t, nullptr); });
}
bool ZrGeomRay::hit(const ZrOBB& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return hitOBBRay(v, mRay, nullptr, t); });
}
bool ZrGeomRay::hit(const ZrAABB& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return hitAABBRay(v, mRay, nullptr, t); });
}
bool ZrGeomRay::hit(const ZrCapsule& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return hitCapsuleRay(v, mRay, nullptr, t); });
}
bool ZrGeomRay::hit(const ZrSphere& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return hitSphereRay(v, mRay, nullptr, t); });
}
bool ZrGeomRay::hit(const ZrLineSegment& v, Contact* c) const {
    return hitPath(c, [&](float* t) {
        return getDistanceSqRaySegment(mRay, v, t, nullptr, PATH_PARALLEL_TOLERANCE) < EPSILON;
    });
}
bool ZrGeomRay::hit(const ZrRay& v, Contact* c) const {
    return hitPath(c, [&](float* t) {
        return getDistanceSqRayRay(mRay, v, t, nullptr, PATH_PARALLEL_TOLERANCE) < EPSILON;
    });
}
bool ZrGeomRay::hit(const ZrLine& v, Contact* c) const {
    return hitPath(c, [&](float* t) {
        return getDistanceSqRayLine(mRay, v, t, nullptr, PATH_PARALLEL_TOLERANCE) < EPSILON;
    });
}
bool ZrGeomRay::hit(const ZrVector3& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return getDistanceSqRayPoint(mRay, v, t) < EPSILON; });
}

bool ZrGeomRay::sweep(const ZrTriangle& v, const ZrVector3&, Contact* c) const {
    return castRayTriangle(mRay, v, nullptr, c, nullptr);
}
bool ZrGeomRay::sweep(const ZrPlaneXZ& v, const ZrVector3&, Contact* c) const {
    return castRayPlaneXZ(mRay, v, nullptr, c, nullptr);
}
bool ZrGeomRay::sweep(const ZrPlane& v, const ZrVector3&, Contact* c) const {
    return castRayPlane(mRay, v, nullptr, c, nullptr);
}
bool ZrGeomRay::sweep(const ZrOBB& v, const ZrVector3&, Contact* c) const {
    return castRayOBB(mRay, v, nullptr, c, nullptr);
}
bool ZrGeomRay::sweep(const ZrAABB& v, const ZrVector3&, Contact* c) const {
    return castRayAABB(mRay, v, nullptr, c, nullptr);
}
bool ZrGeomRay::sweep(const ZrCapsule& v, const ZrVector3&, Contact* c) const {
    return castRayCapsule(mRay, v, nullptr, c, nullptr);
}
bool ZrGeomRay::sweep(const ZrSphere& v, const ZrVector3&, Contact* c) const {
    return castRaySphere(mRay, v, nullptr, c, nullptr);
}
