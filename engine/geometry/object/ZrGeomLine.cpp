#include "engine/geometry/object/ZrGeomLine.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/object/ZrGeomShapeUtil.h"

ZR_DTI_DEFINE(ZrGeomLine, ZrGeometry, 0)

using namespace ZrCollision;
using P = ZrProperty;
using ZrGeomShapeUtil::hitPath;
using ZrGeomShapeUtil::PATH_PARALLEL_TOLERANCE;

void ZrGeomLine::createProperty(ZrPropertyList* list) {
    ZrGeometry::createProperty(list);
    const PropertyMember members[] = {{"mLine.from", P::TYPE_VECTOR3, &mLine.from},
                                      {"mLine.dir", P::TYPE_VECTOR3, &mLine.dir}};
    addSingleParamPage(list, members, 2);
    list->addField("mLine", P::TYPE_LINE, 0, this, &mLine);
}

uint32_t ZrGeomLine::getStreamFields(const float** fields) const {
    return ZrGeomShapeUtil::getInterleavedFields(mLine.from, mLine.dir, fields);
}

void ZrGeomLine::copy(const ZrGeometry& other) {
    if (const auto* o = ZrGeomShapeUtil::asClass<ZrGeomLine>(other)) {
        mLine.from = o->mLine.from;
        mLine.dir = o->mLine.dir;
    }
}

bool ZrGeomLine::isHit(const ZrCylinder& v) const {
    return isHitCylinderLine(v, mLine);
}
bool ZrGeomLine::isHit(const ZrTriangle& v) const {
    return isHitTriangleLine(v, mLine);
}
bool ZrGeomLine::isHit(const ZrPlane& v) const {
    return isHitLinePlane(mLine, v);
}
bool ZrGeomLine::isHit(const ZrOBB& v) const {
    return isHitOBBLine(v, mLine);
}
bool ZrGeomLine::isHit(const ZrAABB& v) const {
    return isHitAABBLine(v, mLine);
}
bool ZrGeomLine::isHit(const ZrCapsule& v) const {
    return isHitCapsuleLine(v, mLine);
}
bool ZrGeomLine::isHit(const ZrSphere& v) const {
    return isHitSphereLine(v, mLine);
}
bool ZrGeomLine::isHit(const ZrLineSegment& v) const {
    return isHitLineSegment(mLine, v, EPSILON);
}
bool ZrGeomLine::isHit(const ZrRay& v) const {
    return isHitLineRay(mLine, v, EPSILON);
}
bool ZrGeomLine::isHit(const ZrLine& v) const {
    return isHitLineLine(mLine, v, EPSILON);
}
bool ZrGeomLine::isHit(const ZrVector3& v) const {
    return isHitLinePoint(mLine, v, EPSILON);
}

bool ZrGeomLine::hit(const ZrTriangle& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return hitTriangleLine(v, mLine, nullptr, t); });
}
bool ZrGeomLine::hit(const ZrPlane& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return hitLinePlane(mLine, v, t, nullptr); });
}
bool ZrGeomLine::hit(const ZrOBB& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return hitOBBLine(v, mLine, nullptr, t); });
}
bool ZrGeomLine::hit(const ZrAABB& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return hitAABBLine(v, mLine, nullptr, t); });
}
bool ZrGeomLine::hit(const ZrCapsule& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return hitCapsuleLine(v, mLine, nullptr, t); });
}
bool ZrGeomLine::hit(const ZrSphere& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return hitSphereLine(v, mLine, nullptr, t); });
}
bool ZrGeomLine::hit(const ZrLineSegment& v, Contact* c) const {
    return hitPath(c, [&](float* t) {
        return getDistanceSqSegmentLine(v, mLine, nullptr, t, PATH_PARALLEL_TOLERANCE) < EPSILON;
    });
}
bool ZrGeomLine::hit(const ZrRay& v, Contact* c) const {
    return hitPath(c, [&](float* t) {
        return getDistanceSqRayLine(v, mLine, nullptr, t, PATH_PARALLEL_TOLERANCE) < EPSILON;
    });
}
bool ZrGeomLine::hit(const ZrLine& v, Contact* c) const {
    return hitPath(c, [&](float* t) {
        return getDistanceSqLineLine(mLine, v, t, nullptr, PATH_PARALLEL_TOLERANCE) < EPSILON;
    });
}
bool ZrGeomLine::hit(const ZrVector3& v, Contact* c) const {
    return hitPath(c, [&](float* t) { return getDistanceSqLinePoint(mLine, v, t) < EPSILON; });
}

bool ZrGeomLine::sweep(const ZrTriangle& v, const ZrVector3&, Contact* c) const {
    return castLineTriangle(mLine, v, nullptr, c, nullptr);
}
bool ZrGeomLine::sweep(const ZrPlane& v, const ZrVector3&, Contact* c) const {
    return castLinePlane(mLine, v, nullptr, c, nullptr);
}
bool ZrGeomLine::sweep(const ZrOBB& v, const ZrVector3&, Contact* c) const {
    return castLineOBB(mLine, v, nullptr, c, nullptr);
}
bool ZrGeomLine::sweep(const ZrAABB& v, const ZrVector3&, Contact* c) const {
    return castLineAABB(mLine, v, nullptr, c, nullptr);
}
bool ZrGeomLine::sweep(const ZrCapsule& v, const ZrVector3&, Contact* c) const {
    return castLineCapsule(mLine, v, nullptr, c, nullptr);
}
bool ZrGeomLine::sweep(const ZrSphere& v, const ZrVector3&, Contact* c) const {
    return castLineSphere(mLine, v, nullptr, c, nullptr);
}
