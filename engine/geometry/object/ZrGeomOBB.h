#pragma once
// An oriented box as a geometry object (kind 8): the frame `coord` (rows 0-2
// the axes, row 3 the centre) and the half sizes `extent`. It has no sweeps.
// Stream order: row 0, extent.x, row 1, extent.y, row 2, extent.z, row 3, extent.w.

#include "engine/geometry/object/ZrGeomConvex.h"

class ZrGeomOBB : public ZrGeomConvex {
    ZR_DTI_DECLARE(ZrGeomOBB)

    ZrGeomOBB() { mType = KIND_OBB; }
    ~ZrGeomOBB() override = default;

    /// Page "Single Param" with "mOBB.extent" and "mOBB.coord", then "mOBB".
    void createProperty(ZrPropertyList* list) override;
    uint32_t getStreamFields(const float** fields) const override;
    /// Over the eight corners.
    ZrAABB* getAABB(ZrAABB* out) const override;
    ZrSphere* getCenter(ZrSphere* out) const override;
    /// Each half size times the length of the matching row of m; the frame
    /// then takes m with rows 0-2 normalised.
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
    bool hit(const ZrLineSegment& v, Contact* c) const override;
    bool hit(const ZrRay& v, Contact* c) const override;
    bool hit(const ZrLine& v, Contact* c) const override;
    bool hit(const ZrVector3& v, Contact* c) const override;

    using ZrGeometry::getContact;
    bool getContact(const ZrCapsule& v, Contact* c) const override;
    bool getContact(const ZrSphere& v, Contact* c) const override;

    /// The corner farthest along d in the box's frame (a zero d reads as (1, 1, 1)).
    ZrVector3* getSupport(ZrVector3* out, const ZrVector3& d) const override;
    /// The centre (row 3).
    ZrVector3* getOrigin(ZrVector3* out) const override;
    /// The half sizes only; the frame keeps its place.
    void scale(float s) override;
    void translate(const ZrVector3& v) override;

    ZrOBB mOBB;
};
