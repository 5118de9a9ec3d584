#pragma once
// A collision node whose entries are geometry joints (cGeometryJoint.h): a set
// of collision shapes riding on one model's joints, such as the hit shapes of
// a character. The group binds its entries to the model, drops the model when
// the model's unit ends, keeps the entries' world copies and sweeps in step,
// and carries data for its users: four free words, a free object, an id, a
// table of unique ids and the class of the free objects its entries get.
//
//   auto* group = static_cast<cGeometryJointGroup*>(cGeometryJointGroup::DTI.newInstance());
//   const int32_t i = group->addGeometry(&sphere, true);
//   group->setupEntry(i);              // the entry gets the model and its free object
//   group->setModel(model);            // every entry follows the model
//   group->update();                   // once a frame, by the owner
//
// With a motion-sequence switch (cMotionSequenceSupport.h) the group turns
// itself on and off every frame from the model's sequence bits; each change
// from off to on restarts the sweeps, so a swept sphere never sweeps across
// the frames in which the group was off.
//
// Stored form: that of `cCollisionNode`, the entries' records being those of
// `cGeometry`; the group's own members are not part of it.
//
// Threads: no lock; updated on the thread that runs its owner's frame step.

#include "engine/collision/cCollisionNode.h"
#include "engine/core/ZrCollisionUtil.h"

#include <cstdint>

class uModel;

namespace nCollision {

class cGeometryJoint;
class cMotionSequenceSupport;

class cGeometryJointGroup : public cCollisionNode {
    ZR_DTI_DECLARE(cGeometryJointGroup)

    /// A group of `cGeometryJoint` entries.
    cGeometryJointGroup();
    /// Deletes the free object, the unique-id table and the switch, then the entries.
    ~cGeometryJointGroup() override;

    /// The switch and free object, the detail page (id, free words, unique ids, the entries'
    /// free object class), the node's list and the free object's entries.
    void createProperty(ZrPropertyList* list) override;
    /// Drops a model whose unit has ended, sets the enable flag from the switch, then the
    /// node update (entries' world copies and boxes, the union box).
    void update() override;
    /// `copyGroup (other, false, true, true)`: entries stay default entries of matching number.
    void copy(const ZrObject* other) override;
    /// Enabling a disabled group restarts every entry's sweep and world copy first.
    void setEnable(bool flag) override;
    /// `copyGroup (other, copyEntries, true, true)`; the third argument is not used.
    bool copyFrom(const ZrObject* other, bool copyEntries, bool unused) override;
    /// The entry at `index` gets the group's model and a free object of the class of
    /// `mGeometryFreeObjectDTI`.
    void setupEntry(uint32_t index) override;
    /// Copies another group (or derived): the node's slots (not their contents), the model,
    /// the free object (when asked), the entries (when asked, with their free words and
    /// objects as asked), the unique ids and the switch settings. False for other classes.
    virtual bool copyGroup(const ZrObject* other, bool copyEntries, bool copyFree,
                           bool copyFreeObject);

    /// Binds the group and every entry to `model` (null unbinds); the world copies follow at
    /// once and no sweep spans the jump. Nothing when `model` is bound already.
    void setModel(uModel* model);
    [[nodiscard]] uModel* getModel() const { return mpModel; }
    /// The entry at `index` as a geometry joint, null out of range, for an empty slot or an
    /// entry of another class.
    [[nodiscard]] cGeometryJoint* getJointEntry(uint32_t index) const;
    /// The free object of the entry at `index`, null when out of range or empty.
    [[nodiscard]] ZrObject* getFreeObject(uint32_t index) const;

    /// Element `index` of the unique-id table; 0 past the count.
    [[nodiscard]] uint32_t getUniqueID(uint32_t index) const;
    /// Stores `value` at `index` when the index is below the count.
    void setUniqueID(uint32_t value, uint32_t index);
    /// A new table of `count` words (all 0; old values are not kept); nothing for the same
    /// count. When the table cannot be had the count becomes 0.
    void setUniqueIDNum(uint32_t count);
    [[nodiscard]] uint32_t getUniqueIDNum() const { return mUniqueIDNum; }

    uint32_t Free0 = 0, Free1 = 0, Free2 = 0, Free3 = 0;       ///< free words for the group's users
    ZrObject* mpFreeObject = nullptr;                          ///< owned
    uModel* mpModel = nullptr;                                 ///< the model all entries follow
    uint32_t mID = 0xFFFFFFFFu;                                ///< "ID ": for the group's users
    cMotionSequenceSupport* mpMotionSequenceSupport = nullptr; ///< owned, or null
    /// The class of the free object each entry gets in `setupEntry` (none: no free object).
    ZrCollisionUtil::ZrDtiObject mGeometryFreeObjectDTI;

private:
    /// True while the model's unit is in state 1 or 2.
    bool isModelAlive() const;
    void freeUniqueIDs();

    uint32_t mUniqueIDNum = 0;
    uint32_t* mpUniqueID = nullptr; ///< `mUniqueIDNum` words from the class's allocator
};

} // namespace nCollision
