#pragma once
// A segment as a geometry object (kind 2). It is a path shape: its `hit`
// overloads give a contact of their own (point and normal zero, distance 0,
// `travel` the position along the segment, `hit` the result), and its sweeps
// run from p0 to p1 whatever move the caller gives.
// Stream order: p0.x, p1.x, p0.y, p1.y, p0.z, p1.z, p0.w, p1.w.

#include "engine/geometry/object/ZrGeomConvex.h"

class ZrGeomLineSegment : public ZrGeomConvex {
    ZR_DTI_DECLARE(ZrGeomLineSegment)

    ZrGeomLineSegment() { mType = KIND_SEGMENT; }
    ~ZrGeomLineSegment() override = default;

    /// Page "Single Param" with "mLineSegment.p0" and "mLineSegment.p1", then "mLineSegment".
    void createProperty(ZrPropertyList* list) override;
    uint32_t getStreamFields(const float** fields) const override;
    ZrAABB* getAABB(ZrAABB* out) const override;
    ZrSphere* getCenter(ZrSphere* out) const override;
    /// A squared length below 1.1920929e-7.
    bool isInvalid() const override;
    void transform(const ZrMatrix44& m) override;
    void copy(const ZrGeometry& other) override;

    using ZrGeometry::isHit;
    bool isHit(const ZrCylinder& v) const override;
    bool isHit(const ZrTriangle& v) const override;
    bool isHit(const ZrPlane& v) const override;
    bool isHit(const ZrOBB& v) const override;
    bool isHit(const ZrAABB& v) const override;
    bool isHit(const ZrCapsule& v) const override;
    bool isHit(const ZrSphere& v) const override;
    bool isHit(const ZrLineSegment& v) const override;
    bool isHit(const ZrRay& v) const override;
    bool isHit(const ZrLine& v) const override;
    bool isHit(const ZrVector3& v) const override;

    using ZrGeometry::hit;
    bool hit(const ZrTriangle& v, Contact* c) const override;
    bool hit(const ZrPlaneXZ& v, Contact* c) const override;
    bool hit(const ZrPlane& v, Contact* c) const override;
    bool hit(const ZrOBB& v, Contact* c) const override;
    bool hit(const ZrAABB& v, Contact* c) const override;
    bool hit(const ZrCapsule& v, Contact* c) const override;
    bool hit(const ZrSphere& v, Contact* c) const override;
    /// The distance tests: a hit when the squared distance is below 1.1920929e-7.
    bool hit(const ZrLineSegment& v, Contact* c) const override;
    bool hit(const ZrRay& v, Contact* c) const override;
    bool hit(const ZrLine& v, Contact* c) const override;
    bool hit(const ZrVector3& v, Contact* c) const override;

    using ZrGeometry::sweep;
    bool sweep(const ZrTriangle& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrPlaneXZ& v, const ZrVector3& move, Contact* c) const override;
    /// The crossing of p0-p1 with the plane: the normal faces away from p0's
    /// side, `travel` the distance from p0. Parallel (|n . s| < 0.00001) misses.
    bool sweep(const ZrPlane& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrOBB& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrAABB& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrCapsule& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrSphere& v, const ZrVector3& move, Contact* c) const override;

    /// p0 when d . p0 > d . p1, else p1.
    ZrVector3* getSupport(ZrVector3* out, const ZrVector3& d) const override;
    void translate(const ZrVector3& v) override;

    ZrLineSegment mLineSegment;
};
