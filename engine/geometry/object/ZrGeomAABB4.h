#pragma once
// Four axis-aligned boxes as one geometry object (kind 18), side by side for
// vectorised code (box i is lane i of every row). A typed, serialisable
// holder of the value with bounds and copy: it answers every pair query with
// false and is never met as the other shape of the kind dispatchers.
// Stream order: for each box i, minX[i], minY[i], minZ[i], maxX[i], maxY[i],
// maxZ[i] (24 floats).

#include "engine/geometry/object/ZrGeometry.h"

class ZrGeomAABB4 : public ZrGeometry {
    ZR_DTI_DECLARE(ZrGeomAABB4)

    ZrGeomAABB4() { mType = KIND_AABB4; }
    ~ZrGeomAABB4() override = default;

    /// "mAABB4" only.
    void createProperty(ZrPropertyList* list) override;
    uint32_t getStreamFields(const float** fields) const override;
    /// The box around all four.
    ZrAABB* getAABB(ZrAABB* out) const override;
    /// The sphere about that box's centre reaching its max corner.
    ZrSphere* getCenter(ZrSphere* out) const override;
    void copy(const ZrGeometry& other) override;

    ZrAABB4 mAABB4;
};
