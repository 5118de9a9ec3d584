#pragma once
// The common base of the collision objects: an object that can be switched on
// and off. Entries (cGeometry.h) and nodes (cCollisionNode.h) derive from it.
//
// Threads: no lock; an object is changed by its owner's thread only.

#include "engine/core/ZrObject.h"

namespace nCollision {

class cObjectBase : public ZrObject {
    ZR_DTI_DECLARE(cObjectBase)

    cObjectBase() = default;

    /// Appends "Active".
    void createProperty(ZrPropertyList* list) override;

    /// The enable flag.
    virtual bool isEnable() const { return mActive; }
    virtual void setEnable(bool flag) { mActive = flag; }

    bool mActive = true; ///< enable flag
};

} // namespace nCollision
