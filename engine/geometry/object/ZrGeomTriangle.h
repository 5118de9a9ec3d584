#pragma once
// A triangle as a geometry object (kind 11). It has no sweeps.
// Stream order: p0.x, p1.x, p2.x, p0.y, p1.y, p2.y, p0.z, p1.z, p2.z, p0.w, p1.w, p2.w.

#include "engine/geometry/object/ZrGeomConvex.h"

class ZrGeomTriangle : public ZrGeomConvex {
    ZR_DTI_DECLARE(ZrGeomTriangle)

    ZrGeomTriangle() { mType = KIND_TRIANGLE; }
    ~ZrGeomTriangle() override = default;

    /// Page "Single Param" with "mTriangle.p0", ".p1", ".p2", then "mTriangle".
    void createProperty(ZrPropertyList* list) override;
    uint32_t getStreamFields(const float** fields) const override;
    ZrAABB* getAABB(ZrAABB* out) const override;
    /// The circumscribed sphere.
    ZrSphere* getCenter(ZrSphere* out) const override;
    /// A short edge, two nearly parallel edges or an area too small.
    bool isInvalid() const override;
    void transform(const ZrMatrix44& m) override;
    void copy(const ZrGeometry& other) override;

    using ZrGeometry::isHit;
    bool isHit(const ZrCylinder& v) const override;
    bool isHit(const ZrTriangle& v) const override;
    bool isHit(const ZrOBB& v) const override;
    bool isHit(const ZrAABB& v) const override;
    bool isHit(const ZrCapsule& v) const override;
    bool isHit(const ZrSphere& v) const override;
    bool isHit(const ZrLineSegment& v) const override;
    bool isHit(const ZrRay& v) const override;
    bool isHit(const ZrLine& v) const override;
    bool isHit(const ZrVector3& v) const override;

    using ZrGeometry::hit;
    bool hit(const ZrOBB& v, Contact* c) const override;
    bool hit(const ZrAABB& v, Contact* c) const override;
    bool hit(const ZrCapsule& v, Contact* c) const override;
    bool hit(const ZrSphere& v, Contact* c) const override;
    bool hit(const ZrLineSegment& v, Contact* c) const override;
    bool hit(const ZrRay& v, Contact* c) const override;
    bool hit(const ZrLine& v, Contact* c) const override;
    bool hit(const ZrVector3& v, Contact* c) const override;

    /// The vertex farthest along d (a zero d reads as (1, 1, 1)).
    ZrVector3* getSupport(ZrVector3* out, const ZrVector3& d) const override;
    /// The circumcentre.
    ZrVector3* getOrigin(ZrVector3* out) const override;
    void scale(float s) override;
    void translate(const ZrVector3& v) override;

    ZrTriangle mTriangle;
};
