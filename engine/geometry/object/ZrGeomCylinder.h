#pragma once
// A cylinder as a geometry object (kind 9): the axis p0-p1 and the radius r.
// Stream order as the capsule's. Only "mCylinder" is listed, without a
// member page.

#include "engine/geometry/object/ZrGeomConvex.h"

class ZrGeomCylinder : public ZrGeomConvex {
    ZR_DTI_DECLARE(ZrGeomCylinder)

    ZrGeomCylinder() { mType = KIND_CYLINDER; }
    ~ZrGeomCylinder() override = default;

    void createProperty(ZrPropertyList* list) override;
    uint32_t getStreamFields(const float** fields) const override;
    ZrAABB* getAABB(ZrAABB* out) const override;
    ZrSphere* getCenter(ZrSphere* out) const override;
    void transform(const ZrMatrix44& m) override;
    void copy(const ZrGeometry& other) override;

    /// The end farther along d (p1 on a tie), pushed out by r along the part
    /// of d across the axis (normalised).
    ZrVector3* getSupport(ZrVector3* out, const ZrVector3& d) const override;
    ZrVector3* getOrigin(ZrVector3* out) const override;
    void scale(float s) override;
    void translate(const ZrVector3& v) override;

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

    bool hit(const ZrCapsule& v, Contact* c) const override;
    bool hit(const ZrSphere& v, Contact* c) const override;
    bool hit(const ZrLineSegment& v, Contact* c) const override;
    bool hit(const ZrRay& v, Contact* c) const override;
    bool hit(const ZrLine& v, Contact* c) const override;
    bool hit(const ZrVector3& v, Contact* c) const override;

    ZrCylinder mCylinder;
};
