#pragma once
// An axis-aligned box as a geometry object (kind 7).
// Stream order: min.x, max.x, min.y, max.y, min.z, max.z, min.w, max.w.

#include "engine/geometry/object/ZrGeomConvex.h"

class ZrGeomAABB : public ZrGeomConvex {
    ZR_DTI_DECLARE(ZrGeomAABB)

    ZrGeomAABB() { mType = KIND_AABB; }
    /// Copies the corners (fourth words cleared).
    explicit ZrGeomAABB(const ZrAABB& box);
    ~ZrGeomAABB() override = default;

    /// Page "Single Param" with "mAABB.minpos" and "mAABB.maxpos", then "mAABB".
    void createProperty(ZrPropertyList* list) override;
    uint32_t getStreamFields(const float** fields) const override;
    ZrAABB* getAABB(ZrAABB* out) const override;
    ZrSphere* getCenter(ZrSphere* out) const override;
    void copy(const ZrGeometry& other) override;

    using ZrGeometry::isHit;
    bool isHit(const ZrCylinder& v) const override;
    bool isHit(const ZrTriangle& v) const override;
    bool isHit(const ZrPlane& v) const override;
    bool isHit(const ZrOBB& v) const override;
    /// Closed boxes: sharing a face counts.
    bool isHit(const ZrAABB& v) const override;
    bool isHit(const ZrCapsule& v) const override;
    bool isHit(const ZrSphere& v) const override;
    bool isHit(const ZrLineSegment& v) const override;
    bool isHit(const ZrRay& v) const override;
    bool isHit(const ZrLine& v) const override;
    /// min <= p <= max on each axis.
    bool isHit(const ZrVector3& v) const override;

    using ZrGeometry::hit;
    bool hit(const ZrTriangle& v, Contact* c) const override;
    bool hit(const ZrPlaneXZ& v, Contact* c) const override;
    bool hit(const ZrPlane& v, Contact* c) const override;
    bool hit(const ZrOBB& v, Contact* c) const override;
    bool hit(const ZrAABB& v, Contact* c) const override;
    bool hit(const ZrCapsule& v, Contact* c) const override;
    bool hit(const ZrSphere& v, Contact* c) const override;
    bool hit(const ZrLineSegment& v, Contact* c) const override;
    bool hit(const ZrRay& v, Contact* c) const override;
    bool hit(const ZrLine& v, Contact* c) const override;
    bool hit(const ZrVector3& v, Contact* c) const override;

    using ZrGeometry::getContact;
    bool getContact(const ZrCapsule& v, Contact* c) const override;
    bool getContact(const ZrSphere& v, Contact* c) const override;

    using ZrGeometry::sweep;
    bool sweep(const ZrTriangle& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrPlaneXZ& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrPlane& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrOBB& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrAABB& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrCapsule& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrSphere& v, const ZrVector3& move, Contact* c) const override;

    /// Per axis the max where d is above 0, else the min.
    ZrVector3* getSupport(ZrVector3* out, const ZrVector3& d) const override;
    ZrVector3* getOrigin(ZrVector3* out) const override;
    void translate(const ZrVector3& v) override;

    ZrAABB mAABB;
};
