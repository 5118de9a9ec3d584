#pragma once
// A sphere as a geometry object (kind 5). Stream order: x, y, z, r.

#include "engine/geometry/object/ZrGeomConvex.h"

class ZrGeomSphere : public ZrGeomConvex {
    ZR_DTI_DECLARE(ZrGeomSphere)

    ZrGeomSphere() { mType = KIND_SPHERE; }
    ~ZrGeomSphere() override = default;

    /// Page "Single Param" with "mSphere.pos" and "mSphere.r", then "mSphere".
    void createProperty(ZrPropertyList* list) override;
    uint32_t getStreamFields(const float** fields) const override;
    ZrAABB* getAABB(ZrAABB* out) const override;
    ZrSphere* getCenter(ZrSphere* out) const override;
    /// A radius below 1.1920929e-7.
    bool isInvalid() const override;
    /// Moves the centre; the radius grows by the longest of rows 0-2.
    void transform(const ZrMatrix44& m) override;
    void copy(const ZrGeometry& other) override;

    using ZrGeometry::isHit;
    bool isHit(const ZrCylinder& v) const override;
    bool isHit(const ZrTriangle& v) const override;
    /// |centre.y + height| <= r.
    bool isHit(const ZrPlaneXZ& v) const override;
    /// |n . centre + d| <= r.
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
    bool getContact(const ZrOBB& v, Contact* c) const override;
    bool getContact(const ZrAABB& v, Contact* c) const override;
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

    using ZrGeometry::sweep2;
    bool sweep2(const ZrCapsule& v, const ZrVector3& moveThis, const ZrVector3& moveOther,
                Contact* cThis, Contact* cOther) const override;
    bool sweep2(const ZrSphere& v, const ZrVector3& moveThis, const ZrVector3& moveOther,
                Contact* cThis, Contact* cOther) const override;

    /// Centre + d r (d not normalised).
    ZrVector3* getSupport(ZrVector3* out, const ZrVector3& d) const override;
    ZrVector3* getOrigin(ZrVector3* out) const override;
    void scale(float s) override;
    void translate(const ZrVector3& v) override;

    /// The sweeps of a moving sphere, shared with the swept sphere.
    static bool sweepSphere(const ZrSphere& s, const ZrTriangle& v, const ZrVector3& move,
                            Contact* c);
    static bool sweepSphere(const ZrSphere& s, const ZrPlaneXZ& v, const ZrVector3& move,
                            Contact* c);
    static bool sweepSphere(const ZrSphere& s, const ZrPlane& v, const ZrVector3& move, Contact* c);
    static bool sweepSphere(const ZrSphere& s, const ZrOBB& v, const ZrVector3& move, Contact* c);
    static bool sweepSphere(const ZrSphere& s, const ZrAABB& v, const ZrVector3& move, Contact* c);
    static bool sweepSphere(const ZrSphere& s, const ZrCapsule& v, const ZrVector3& move,
                            Contact* c);
    static bool sweepSphere(const ZrSphere& s, const ZrSphere& v, const ZrVector3& move,
                            Contact* c);

    ZrSphere mSphere;
};
