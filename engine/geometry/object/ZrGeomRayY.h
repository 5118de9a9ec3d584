#pragma once
// A vertical ray as a geometry object (kind 21): from (x, y, z) along the y
// axis, upward when dy is above 0 and downward below; the size of dy plays no
// part in the overlap tests. Its sweeps cast it along dy whatever move the
// caller gives. It has no bounds of its own (the base's unit box and sphere)
// and is never met as the other shape of the kind dispatchers.
// Stream order: x, y, z, dy, dy (five floats; on reading the fifth wins).

#include "engine/geometry/object/ZrGeometry.h"

class ZrGeomRayY : public ZrGeometry {
    ZR_DTI_DECLARE(ZrGeomRayY)

    ZrGeomRayY() { mType = KIND_RAY_Y; }
    ~ZrGeomRayY() override = default;

    /// "from" (float3) and "dir" (f32), both stored by the serialiser.
    void createProperty(ZrPropertyList* list) override;
    uint32_t getStreamFields(const float** fields) const override;
    void copy(const ZrGeometry& other) override;

    using ZrGeometry::isHit;
    bool isHit(const ZrTriangle& v) const override;
    bool isHit(const ZrPlane& v) const override;
    /// x and z within the box's (bounds included), and the start at or below
    /// the top for an upward ray, at or above the bottom for a downward one.
    bool isHit(const ZrAABB& v) const override;

    // The casts of the ray; the move is not used.
    using ZrGeometry::sweep;
    bool sweep(const ZrTriangle& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrPlaneXZ& v, const ZrVector3& move, Contact* c) const override;
    /// The crossing at t >= 0 in units of dy; the normal faces away from the
    /// side the ray starts on. Parallel (|dy * n.y| < 0.00001) misses.
    bool sweep(const ZrPlane& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrOBB& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrAABB& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrCapsule& v, const ZrVector3& move, Contact* c) const override;
    bool sweep(const ZrSphere& v, const ZrVector3& move, Contact* c) const override;

    ZrRayY mRayY;
};
