#pragma once
// A list of collision nodes with a common area box, filled by the broad phase:
// a node joins only while its box overlaps the area so far (touching counts),
// and the area grows to take it in. The group never deletes its nodes.
//
// Threads: no lock; filled by one thread, then only read.

#include "engine/core/ZrArray.h"
#include "engine/core/ZrGeomTypes.h"
#include "engine/core/ZrObject.h"

#include <cstdint>

namespace nCollision {

class cCollisionNode;

class cCollisionNodeGroup : public ZrObject {
    ZR_DTI_DECLARE(cCollisionNodeGroup)

    cCollisionNodeGroup();

    /// "mAreaAABB", "mGroupNodeArray".
    void createProperty(ZrPropertyList* list) override;

    /// An empty group takes the node and its box; otherwise the node joins (and the area
    /// grows) only when the boxes overlap. False when refused or the array cannot grow.
    bool addNode(cCollisionNode* node);
    /// Empties the group (storage kept) and inverts the area.
    void reset();
    /// The node at `index`; null past the end.
    cCollisionNode* getNode(uint32_t index) const;
    uint32_t getNodeNum() const { return mGroupNodeArray.mLength; }

    ZrAABB mAreaAABB;
    ZrArray mGroupNodeArray; ///< not owning
};

} // namespace nCollision
