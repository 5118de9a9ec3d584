#pragma once
// Four segments as one geometry object (kind 17), side by side for
// vectorised code (segment i is lane i of every row). A typed, serialisable
// holder of the value with bounds and copy: it answers every pair query with
// false and is never met as the other shape of the kind dispatchers.
// Stream order: for each coordinate x, y, z, for each segment i, p0 then p1
// of segment i (24 floats).

#include "engine/geometry/object/ZrGeometry.h"

class ZrGeomLineSegment4 : public ZrGeometry {
    ZR_DTI_DECLARE(ZrGeomLineSegment4)

    ZrGeomLineSegment4() { mType = KIND_SEGMENT4; }
    ~ZrGeomLineSegment4() override = default;

    /// "mLineSegment4" only, without the base's "mType".
    void createProperty(ZrPropertyList* list) override;
    uint32_t getStreamFields(const float** fields) const override;
    /// The box around all eight end points.
    ZrAABB* getAABB(ZrAABB* out) const override;
    /// The sphere about that box's centre reaching its max corner.
    ZrSphere* getCenter(ZrSphere* out) const override;
    void copy(const ZrGeometry& other) override;

    ZrLineSegment4 mLineSegment4;
};
