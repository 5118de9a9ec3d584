#pragma once
// A capsule as a geometry object (kind 6), and the swept sphere (kind 19): a
// sphere of radius r whose centre travels from p0 to p1. The swept sphere is
// tested as its capsule when it stands still and moves as the sphere at p0
// along p1 - p0 in its sweeps, whatever move the caller gives.
// Stream order: p0.x, p1.x, p0.y, p1.y, p0.z, p1.z, p0.w, p1.w, r.

#include "engine/geometry/object/ZrGeomConvex.h"

class ZrGeomCapsule : public ZrGeomConvex {
    ZR_DTI_DECLARE(ZrGeomCapsule)

    ZrGeomCapsule() { mType = KIND_CAPSULE; }
    ~ZrGeomCapsule() override = default;

    /// Page "Single Param" with "mCapsule.p0", "mCapsule.p1", "mCapsule.r", then "mCapsule".
    void createProperty(ZrPropertyList* list) override;
    uint32_t getStreamFields(const float** fields) const override;
    ZrAABB* getAABB(ZrAABB* out) const override;
    ZrSphere* getCenter(ZrSphere* out) const override;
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
    bool sweep(const ZrOBB& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrAABB& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrCapsule& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrSphere& v, const ZrVector3& move, Contact* c) const override;

    using ZrGeometry::sweep2;
    bool sweep2(const ZrCapsule& v, const ZrVector3& moveThis, const ZrVector3& moveOther,
                Contact* cThis, Contact* cOther) const override;
    bool sweep2(const ZrSphere& v, const ZrVector3& moveThis, const ZrVector3& moveOther,
                Contact* cThis, Contact* cOther) const override;

    /// The end farther along d (p1 on a tie) plus d r.
    ZrVector3* getSupport(ZrVector3* out, const ZrVector3& d) const override;
    ZrVector3* getOrigin(ZrVector3* out) const override;
    void scale(float s) override;
    void translate(const ZrVector3& v) override;

    ZrCapsule mCapsule;
};

class ZrGeomLineSweptSphere : public ZrGeomCapsule {
    ZR_DTI_DECLARE(ZrGeomLineSweptSphere)

    ZrGeomLineSweptSphere() { mType = KIND_SWEPT_SPHERE; }
    ~ZrGeomLineSweptSphere() override = default;

    // The sphere (p0, r) moving by p1 - p0; `move` is not used.
    using ZrGeometry::sweep;
    bool sweep(const ZrTriangle& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrPlaneXZ& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrPlane& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrOBB& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrAABB& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrCapsule& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrSphere& v, const ZrVector3& move, Contact* c) const override;

    // Both moving: the sphere (p0, r) moves by p1 - p0 instead of `moveThis`.
    using ZrGeometry::sweep2;
    bool sweep2(const ZrCapsule& v, const ZrVector3& moveThis, const ZrVector3& moveOther,
                Contact* cThis, Contact* cOther) const override;
    bool sweep2(const ZrSphere& v, const ZrVector3& moveThis, const ZrVector3& moveOther,
                Contact* cThis, Contact* cOther) const override;

    /// The sphere at p0 and its move p1 - p0.
    ZrSphere getStartSphere() const { return ZrSphere(mCapsule.p0, mCapsule.r); }
    ZrVector3 getPath() const { return mCapsule.p1 - mCapsule.p0; }
};
