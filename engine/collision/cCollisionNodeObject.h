#pragma once
// A collision node of `cGeometryExpansion` entries that also carries what the
// colliders filter and report by: an owner object with a callback, a group
// number and an attribute mask, a move vector for swept tests, and user data.
//
// The owner and its callback are registered together; the node is "set up"
// while a callback is registered:
//
//   using Callback = nCollision::cCollisionNodeObject::OwnerCallback;
//   node->setOwnerCallback(unit, static_cast<Callback>(&uThing::onPass));
//   node->isSetup();                        // true
//   node->setOwnerCallback(nullptr, nullptr);
//
// The user object is deleted with the node while `AutoDelete` is set.
// Threads: no lock; a node is changed by its owner's thread only.

#include "engine/collision/cCollisionNode.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

namespace nCollision {

class cCollisionNodeObject : public cCollisionNode {
    ZR_DTI_DECLARE(cCollisionNodeObject)

    /// A method of the owner, called without arguments.
    using OwnerCallback = void (ZrObject::*)();

    cCollisionNodeObject();
    /// Deletes the user object when the node owns it.
    ~cCollisionNodeObject() override;

    /// The node's entries, then "Owner", the callback group with "setup", the
    /// filter groups and the user data group.
    void createProperty(ZrPropertyList* list) override;
    /// Where derived classes add entries for their own callbacks, inside the
    /// callback group after "setup"; adds nothing here.
    virtual void addCallbackProperty(ZrPropertyList* list);

    /// Stores the owner and the method called on it; a null callback unregisters.
    void setOwnerCallback(ZrObject* owner, OwnerCallback callback) {
        Owner = owner;
        mpCallback = callback;
    }
    ZrObject* getOwner() const { return Owner; }
    OwnerCallback getOwnerCallback() const { return mpCallback; }
    /// True while a callback is registered.
    bool isSetup() const { return mpCallback != nullptr; }

    ZrObject* Owner = nullptr;          ///< receiver of the callback
    OwnerCallback mpCallback = nullptr; ///< method of `Owner`, or null
    uint32_t Group = 0xFFFFFFFF;        ///< nodes of one group are never tested together
    uint32_t Attribute = 0xFFFFFFFF;    ///< two nodes are tested only when their masks share a bit
    ZrVector3 mMove;                    ///< displacement of this frame for swept tests (w 0)
    uint32_t mUserValue = 0;
    ZrObject* mpUserDataPtr = nullptr; ///< user object, or null
    bool AutoDelete = false;           ///< the node owns the user object
};

} // namespace nCollision
