#pragma once
// A collision node: the unit the scene collision tests. It holds an array of
// collision entries of one element class (cGeometry or a class derived from
// it), the union of their boxes, a display colour and a per-pass mark.
//
//   nCollision::cCollisionNode* node =
//       static_cast<nCollision::cCollisionNode*>(nCollision::cCollisionNode::DTI.newInstance());
//   node->getElementDTI();   // &nCollision::cGeometry::DTI
//   delete node;             // deletes its entries
//
// Threads: no lock; a node is changed by its owner's thread only.

#include "engine/collision/cObjectBase.h"
#include "engine/core/ZrCollisionUtil.h"
#include "engine/core/ZrGeomTypes.h"

#include <cstdint>

namespace nCollision {

class cCollisionNode : public cObjectBase {
    ZR_DTI_DECLARE(cCollisionNode)

    /// A node whose entries are made of `elementClass`. A record that is not
    /// `cGeometry` or derived from it leaves the node without an element class.
    explicit cCollisionNode(ZrDTI* elementClass);
    /// A node of `cGeometry` entries (what the type record creates).
    cCollisionNode();
    cCollisionNode(const cCollisionNode&) = delete;
    cCollisionNode& operator=(const cCollisionNode&) = delete;

    /// Appends "Active", the element class's name, the entry array and the box.
    void createProperty(ZrPropertyList* list) override;

    /// The class entries are made of, or null.
    ZrDTI* getElementDTI() const { return mpElementDTI; }
    /// The entry at `index`, null past the end or for an empty slot.
    ZrObject* getEntry(uint32_t index) const { return mGeometryArray.getAt(index); }

    /// The colour every new node takes; 0x00FF00FF at start.
    static uint32_t sDefaultColor;

    ZrDTI* mpElementDTI;                       ///< class of the entries, or null
    ZrCollisionUtil::ZrArrayEx mGeometryArray; ///< the entries; owning, slots may be null
    ZrAABB mBoundingAABB;                      ///< union of the entry boxes
    uint32_t mColor;                           ///< display colour
    bool mbMark = false;                       ///< set once per collider pass
};

} // namespace nCollision
