#include "engine/geometry/object/ZrGeomOBB.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/convex/ZrCollisionPushOut.h"
#include "engine/geometry/convex/ZrCollisionSweep2.h"
#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/object/ZrGeomShapeUtil.h"

#include <algorithm>
#include <iterator>
#include <cmath>

ZR_DTI_DEFINE(ZrGeomOBB, ZrGeomConvex, 0)

using namespace ZrCollision;
using P = ZrProperty;

void ZrGeomOBB::createProperty(ZrPropertyList* list) {
    ZrGeomConvex::createProperty(list);
    const PropertyMember members[] = {{"mOBB.extent", P::TYPE_VECTOR3, &mOBB.extent},
                                      {"mOBB.coord", P::TYPE_MATRIX44, &mOBB.coord}};
    addSingleParamPage(list, members, 2);
    list->addField("mOBB", P::TYPE_OBB, 0, this, &mOBB);
}

uint32_t ZrGeomOBB::getStreamFields(const float** fields) const {
    const auto& m = mOBB.coord.m;
    const auto& e = mOBB.extent;
    const float* list[] = {&m[0][0], &m[0][1], &m[0][2], &m[0][3], &e.x,     &m[1][0], &m[1][1],
                           &m[1][2], &m[1][3], &e.y,     &m[2][0], &m[2][1], &m[2][2], &m[2][3],
                           &e.z,     &m[3][0], &m[3][1], &m[3][2], &m[3][3], &e.w};
    std::copy(std::begin(list), std::end(list), fields);
    return uint32_t(std::size(list));
}

ZrAABB* ZrGeomOBB::getAABB(ZrAABB* out) const {
    const ZrVector3 c = mOBB.coord.axis(3);
    const ZrVector3 ax = mOBB.coord.axis(0) * mOBB.extent.x,
                    ay = mOBB.coord.axis(1) * mOBB.extent.y,
                    az = mOBB.coord.axis(2) * mOBB.extent.z;
    ZrVector3 lo = c + ax + ay + az, hi = lo;
    for (int i = 1; i < 8; ++i) {
        const ZrVector3 corner =
            c + ((i & 1) ? -ax : ax) + ((i & 2) ? -ay : ay) + ((i & 4) ? -az : az);
        lo = ZrGeomShapeUtil::getMin(lo, corner);
        hi = ZrGeomShapeUtil::getMax(hi, corner);
    }
    out->minpos = lo;
    out->maxpos = hi;
    return out;
}

ZrSphere* ZrGeomOBB::getCenter(ZrSphere* out) const {
    const ZrVector3 e(std::fabs(mOBB.extent.x), std::fabs(mOBB.extent.y), std::fabs(mOBB.extent.z));
    *out =
        ZrSphere(mOBB.coord.axis(3), e.length() * ZrGeomShapeUtil::getLargestRowLength(mOBB.coord));
    return out;
}

void ZrGeomOBB::transform(const ZrMatrix44& m) {
    ZrMatrix44 unit = m;
    float* extent[3] = {&mOBB.extent.x, &mOBB.extent.y, &mOBB.extent.z};
    for (int r = 0; r < 3; ++r) {
        const float length = ZrGeomShapeUtil::getRowLength(m, r);
        *extent[r] *= length;
        // A zero row has no direction to keep; it stays as it is.
        if (length > 0)
            for (int c = 0; c < 4; ++c)
                unit.m[r][c] /= length;
    }
    mOBB.coord = mOBB.coord * unit;
}

void ZrGeomOBB::copy(const ZrGeometry& other) {
    const auto* same = ZrGeomShapeUtil::asClass<ZrGeomOBB>(other);
    if (!same)
        return;
    const ZrOBB& o = same->mOBB;
    mOBB.coord = o.coord;
    mOBB.extent = o.extent;
}

bool ZrGeomOBB::isHit(const ZrTriangle& v) const {
    return isHitTriangleOBB(v, mOBB);
}
bool ZrGeomOBB::isHit(const ZrPlane& v) const {
    return isHitOBBPlane(mOBB, v);
}
bool ZrGeomOBB::isHit(const ZrOBB& v) const {
    return isHitOBBOBB(mOBB, v);
}
bool ZrGeomOBB::isHit(const ZrAABB& v) const {
    return isHitOBBAABB(mOBB, v);
}
bool ZrGeomOBB::isHit(const ZrCapsule& v) const {
    return isHitOBBCapsule(mOBB, v);
}
bool ZrGeomOBB::isHit(const ZrSphere& v) const {
    return isHitOBBSphere(mOBB, v);
}
bool ZrGeomOBB::isHit(const ZrLineSegment& v) const {
    return isHitOBBSegment(mOBB, v);
}
bool ZrGeomOBB::isHit(const ZrRay& v) const {
    return isHitOBBRay(mOBB, v);
}
bool ZrGeomOBB::isHit(const ZrLine& v) const {
    return isHitOBBLine(mOBB, v);
}
bool ZrGeomOBB::isHit(const ZrVector3& v) const {
    return isHitOBBPoint(mOBB, v);
}

bool ZrGeomOBB::hit(const ZrTriangle& v, Contact* c) const {
    return hitTriangleOBB(v, mOBB, nullptr, c);
}
bool ZrGeomOBB::hit(const ZrPlaneXZ& v, Contact* c) const {
    return hitOBBPlaneXZ(mOBB, v, c, nullptr);
}
bool ZrGeomOBB::hit(const ZrPlane& v, Contact* c) const {
    return hitOBBPlane(mOBB, v, c, nullptr);
}
bool ZrGeomOBB::hit(const ZrOBB& v, Contact* c) const {
    return hitOBBOBB(mOBB, v, c, nullptr);
}
bool ZrGeomOBB::hit(const ZrAABB& v, Contact* c) const {
    return hitAABBOBB(v, mOBB, nullptr, c);
}
bool ZrGeomOBB::hit(const ZrCapsule& v, Contact* c) const {
    return hitOBBCapsule(mOBB, v, c, nullptr);
}
bool ZrGeomOBB::hit(const ZrSphere& v, Contact* c) const {
    return hitOBBSphere(mOBB, v, c, nullptr);
}
bool ZrGeomOBB::hit(const ZrLineSegment& v, Contact* c) const {
    return hitOBBSegment(mOBB, v, c);
}
bool ZrGeomOBB::hit(const ZrRay& v, Contact* c) const {
    return hitOBBRay(mOBB, v, c);
}
bool ZrGeomOBB::hit(const ZrLine& v, Contact* c) const {
    return hitOBBLine(mOBB, v, c);
}
bool ZrGeomOBB::hit(const ZrVector3& v, Contact* c) const {
    return hitOBBPoint(mOBB, v, c);
}

ZrVector3* ZrGeomOBB::getSupport(ZrVector3* out, const ZrVector3& d) const {
    *out = ZrCollision::getSupportPoint(mOBB, d);
    return out;
}

ZrVector3* ZrGeomOBB::getOrigin(ZrVector3* out) const {
    *out = mOBB.coord.axis(3);
    return out;
}

void ZrGeomOBB::scale(float s) {
    mOBB.extent = mOBB.extent * s;
}

void ZrGeomOBB::translate(const ZrVector3& v) {
    const ZrVector3 c = mOBB.coord.axis(3) + v;
    mOBB.coord.m[3][0] = c.x;
    mOBB.coord.m[3][1] = c.y;
    mOBB.coord.m[3][2] = c.z;
}

bool ZrGeomOBB::getContact(const ZrCapsule& v, Contact* c) const {
    return getContactCapsuleOBB(v, mOBB, nullptr, c);
}
bool ZrGeomOBB::getContact(const ZrSphere& v, Contact* c) const {
    return getContactOBBSphere(mOBB, v, c, nullptr);
}

bool ZrGeomOBB::isHit(const ZrCylinder& v) const {
    return isHitCylinderOBB(v, mOBB);
}
