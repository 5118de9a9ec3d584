#pragma once
// Builders of geometry objects for the tests of the object classes.

#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomLineSegment.h"
#include "engine/geometry/object/ZrGeomOBB.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/geometry/object/ZrGeomTriangle.h"

inline ZrGeomSphere makeGeomSphere(const ZrVector3& c, float r) {
    ZrGeomSphere s;
    s.mSphere = ZrSphere(c, r);
    return s;
}

inline ZrGeomCapsule makeGeomCapsule(const ZrVector3& p0, const ZrVector3& p1, float r) {
    ZrGeomCapsule c;
    c.mCapsule.p0 = p0;
    c.mCapsule.p1 = p1;
    c.mCapsule.r = r;
    return c;
}

inline ZrGeomLineSegment makeGeomSegment(const ZrVector3& p0, const ZrVector3& p1) {
    ZrGeomLineSegment s;
    s.mLineSegment.p0 = p0;
    s.mLineSegment.p1 = p1;
    return s;
}

inline ZrGeomTriangle makeGeomTriangle(const ZrVector3& p0, const ZrVector3& p1,
                                       const ZrVector3& p2) {
    ZrGeomTriangle t;
    t.mTriangle = ZrTriangle{p0, p1, p2};
    return t;
}

/// A box turned by `yaw` about y around its centre.
inline ZrGeomOBB makeGeomOBB(const ZrVector3& centre, const ZrVector3& extent, float yaw = 0) {
    ZrGeomOBB b;
    b.mOBB.coord = ZrMatrix44::makeRotationXYZ({0, yaw, 0}, centre);
    b.mOBB.extent = extent;
    return b;
}
