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
// The user object is deleted with the node while `AutoDelete` is set; a node
// (or entry) that copies a user object owned by its source borrows it, so one
// object is deleted once.
//
// `checkHit` is the pairwise test every collider runs: group, attribute and
// box filters, then every enabled entry pair whose boxes overlap, by a test
// kind (0 overlap, 1 contact, 2 contact generation, 3 this node swept by its
// move, 4 both swept).
//
// Stored form: the node record, u32 `Attribute`, u32 user value, u8
// `AutoDelete`, then the user object (class id and binary object tree, as the
// entries store theirs). `Group`, `Owner` and the move vector are not stored.
//
// Threads: no lock; a node is changed by its owner's thread only. `checkHit`
// changes neither node; its callbacks run on the calling thread.

#include "engine/collision/cCollisionNode.h"
#include "engine/core/ZrVector.h"
#include "engine/geometry/ZrCollision.h"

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

    /// What `checkHit` found: filters passed (group, attribute, boxes), entry pairs tested
    /// and pairs that hit.
    struct CheckResult {
        uint8_t mGroup = 0;
        uint8_t mAttribute = 0;
        uint8_t mBox = 0;
        uint16_t mTested = 0;
        uint16_t mHit = 0;
    };
    /// Test kinds of `checkHit`.
    enum TestKind : uint32_t {
        TEST_OVERLAP = 0,
        TEST_CONTACT = 1,
        TEST_CONTACT_GENERATION = 2,
        TEST_SWEEP = 3,
        TEST_SWEEP_BOTH = 4,
    };
    /// False rejects the pair of nodes.
    using NodeFilter = bool (*)(void* context, cCollisionNodeObject* self, cCollisionNodeObject* other,
                                void* user);
    /// False stops the whole test at once.
    using PairFilter = bool (*)(void* context, cCollisionNodeObject* self, cCollisionNodeObject* other,
                                uint32_t i, uint32_t j, void* user);
    /// Each entry pair (i in this node, j in the other) whose test succeeded.
    using HitCallback = void (*)(void* context, cCollisionNodeObject* self, cCollisionNodeObject* other,
                                 uint32_t i, uint32_t j, ZrCollision::Contact* contact, void* user);

    [[nodiscard]] bool read(ZrDataReader* reader, ZrStream* stream) override;
    bool write(ZrDataWriter* writer, ZrStream* stream) override;
    /// From another node object: the node copy, the entries' attribute words, ids and user
    /// objects, then owner, callback, filters, move, user value and user data.
    void copy(const ZrObject* other) override;
    /// Once between two `clearMark`s: sets the mark and calls the owner's callback.
    void notifyOwner() override;

    /// `addGeometry`, then the new entry's attribute word, id, user object and ownership;
    /// its index or -1.
    int32_t registGeometry(ZrGeometry* geometry, uint32_t attribute, uint32_t userID, ZrObject* userObject,
                           bool copy, bool autoDelete);
    /// As `registGeometry` at `index` (an entry there takes the geometry).
    int32_t registGeometryAt(ZrGeometry* geometry, uint32_t index, uint32_t attribute, uint32_t userID,
                             ZrObject* userObject, bool copy, bool autoDelete);
    /// The entry's field; 0, null or false out of range or for an empty slot.
    uint32_t getAttribute(uint32_t index) const;
    uint32_t getUserID(uint32_t index) const;
    ZrObject* getUserPtr(uint32_t index) const;
    bool getAutoDelete(uint32_t index) const;
    /// Nothing when held already; else the old user object goes when owned.
    void setUserData(ZrObject* object);

    /// The pairwise test against `other` (see above); `result` gets what it found.
    /// Nothing is tested without a context or a hit callback.
    void checkHit(CheckResult* result, cCollisionNodeObject* other, uint32_t kind, void* context,
                  HitCallback hitCallback, NodeFilter nodeFilter, PairFilter pairFilter, void* user);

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
