#pragma once
// A collision entry: one geometry object with its bounding box. Nodes
// (cCollisionNode.h) hold arrays of entries and create them through their
// element class's record.
//
// So far the entry is its data: the shape, who owns it, and the box. The shape
// is deleted with the entry only while the entry owns it (`mLocalAllocate`).
//
// Threads: no lock; changed by the node that holds it, on its owner's thread.

#include "engine/collision/cObjectBase.h"
#include "engine/core/ZrGeomTypes.h"

class ZrGeometry;

namespace nCollision {

class cGeometry : public cObjectBase {
    ZR_DTI_DECLARE(cGeometry)

    cGeometry() = default;
    /// Deletes the shape when the entry owns it.
    ~cGeometry() override;
    cGeometry(const cGeometry&) = delete;
    cGeometry& operator=(const cGeometry&) = delete;

    ZrGeometry* mpGeometry = nullptr; ///< the held shape, or null
    bool mLocalAllocate = false;      ///< the entry created the shape and deletes it
    ZrAABB mGeometryAABB{};           ///< box of the last refresh; fourth words 0
};

} // namespace nCollision
