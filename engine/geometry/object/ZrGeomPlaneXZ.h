#pragma once
// A horizontal plane as a geometry object (kind 20): one value h, the plane
// y = -h, the signed distance of p being p.y + h. A typed, serialisable
// holder of the value: it answers every pair query with false (the plane
// tests run from the other shape's side) and has no bounds of its own (the
// base's unit box and sphere). Stream order: h.

#include "engine/geometry/object/ZrGeometry.h"

class ZrGeomPlaneXZ : public ZrGeometry {
    ZR_DTI_DECLARE(ZrGeomPlaneXZ)

    ZrGeomPlaneXZ() { mType = KIND_PLANE_XZ; }
    ~ZrGeomPlaneXZ() override = default;

    /// "mPlaneXZ" only.
    void createProperty(ZrPropertyList* list) override;
    uint32_t getStreamFields(const float** fields) const override;
    void copy(const ZrGeometry& other) override;

    ZrPlaneXZ mPlaneXZ;
};
