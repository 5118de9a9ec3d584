#pragma once
// A ray as a geometry object (kind 3): from `from` along the unit direction
// `dir`, unbounded beyond `from`. It is a path shape: its `hit` overloads
// give a contact of their own (point and normal zero, distance 0, `travel`
// the distance along the ray, `hit` the result), and its sweeps cast the ray
// along its direction whatever move the caller gives. It has no bounds of its
// own (the base's unit box and sphere).
// Stream order: from.x, dir.x, from.y, dir.y, from.z, dir.z, from.w, dir.w.

#include "engine/geometry/object/ZrGeometry.h"

class ZrGeomRay : public ZrGeometry {
    ZR_DTI_DECLARE(ZrGeomRay)

    ZrGeomRay() { mType = KIND_RAY; }
    ~ZrGeomRay() override = default;

    /// Page "Single param" with "mRay.from" and "mRay.dir", then "mRay".
    void createProperty(ZrPropertyList* list) override;
    uint32_t getStreamFields(const float** fields) const override;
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

    // The casts of the ray; the move is not used.
    using ZrGeometry::sweep;
    bool sweep(const ZrTriangle& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrPlaneXZ& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrPlane& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrOBB& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrAABB& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrCapsule& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrSphere& v, const ZrVector3& move, Contact* c) const override;

    ZrRay mRay;
};
