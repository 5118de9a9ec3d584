#pragma once
// A plane as a geometry object (kind 4): normal (x, y, z) and d, the signed
// distance of p being normal . p + d. A typed, serialisable holder of the
// value: it answers every pair query with false (the plane tests run from the
// other shape's side) and has no bounds of its own (the base's unit box and
// sphere). Stream order: x, y, z, d.

#include "engine/geometry/object/ZrGeometry.h"

class ZrGeomPlane : public ZrGeometry {
    ZR_DTI_DECLARE(ZrGeomPlane)

    ZrGeomPlane() { mType = KIND_PLANE; }
    ~ZrGeomPlane() override = default;

    /// "mPlane" only.
    void createProperty(ZrPropertyList* list) override;
    uint32_t getStreamFields(const float** fields) const override;
    void copy(const ZrGeometry& other) override;

    ZrPlane mPlane;
};
