#pragma once
// A collision node: the unit the scene collision tests. It holds an array of
// collision entries of one element class (cGeometry or a class derived from
// it), the union of their boxes, a display colour and a per-pass mark.
//
//   nCollision::cCollisionNode node;                 // entries of cGeometry
//   const int32_t i = node.addGeometry(&sphere, true); // the node's own copy
//   node.update();                                   // entry boxes and their union
//   node.removeGeometry(i, false);                   // slot i stays, empty
//
// Slots may be empty (null); an entry added later fills the first empty slot.
//
// Stored form: the enable byte, u32 number of slots, per slot u8 1 and the
// entry's record or u8 0 for an empty slot, then the box (32 raw bytes). The
// read checks every field against the data: a slot count the data cannot hold
// or an entry record that fails ends the read with false.
//
// Threads: no lock; a node is changed by its owner's thread only.

#include "engine/collision/cObjectBase.h"
#include "engine/core/ZrCollisionUtil.h"
#include "engine/core/ZrGeomTypes.h"

#include <atomic>
#include <cstdint>

class ZrGeometry;

namespace nCollision {

class cGeometry;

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

    /// The node record (see above). False without an element class (after the enable
    /// byte), on a short record, or when an entry's record fails.
    [[nodiscard]] bool read(ZrDataReader* reader, ZrStream* stream) override;
    /// The node record; false without an element class (after the enable byte).
    bool write(ZrDataWriter* writer, ZrStream* stream) override;
    /// While enabled: every entry's `update` and the union of the entry boxes (disabled
    /// entries' stale boxes included); no entries leave the inverted box.
    void update() override;
    /// `copyFrom (other, false, true)`.
    void copy(const ZrObject* other) override;

    /// Copies another node: enable flag, the element class (unless kept), the slot count,
    /// the entries (when asked) and box, colour and mark. False for other classes.
    virtual bool copyFrom(const ZrObject* other, bool keepElementClass, bool copyEntries);
    virtual void clearMark() {
        std::atomic_ref<bool>(mbMark).store(false, std::memory_order_relaxed);
        std::atomic_ref<bool>(mbPrepared).store(false, std::memory_order_relaxed);
    }
    /// True for the one caller that prepares the node (refreshes its box) this pass: a node
    /// registered from several threads sits in several rows the job workers prepare at once.
    bool claimPrepare() { return !std::atomic_ref<bool>(mbPrepared).exchange(true); }
    /// Tells the node's owner once per pass; nothing on a plain node.
    virtual void notifyOwner() {}
    /// A new entry holding `geometry` in the first empty slot or at the end: its index,
    /// -1 without an element class or when no entry could be made.
    virtual int32_t addGeometry(ZrGeometry* geometry, bool copy);
    /// The entry at `index` takes `geometry`; without one there, as `addGeometry`.
    virtual int32_t setGeometry(ZrGeometry* geometry, uint32_t index, bool copy);
    /// A new entry inserted at `index` (later slots move up); past the end as
    /// `setGeometry`.
    virtual int32_t insertGeometry(ZrGeometry* geometry, uint32_t index, bool copy);
    /// The shape of the entry at `index`, null out of range or for an empty slot.
    virtual ZrGeometry* getGeometry(uint32_t index) const;
    /// With `erase` the slot goes (later slots move down); without, the entry is deleted
    /// and the slot stays empty. False past the end, and for an empty slot without erase.
    virtual bool removeGeometry(uint32_t index, bool erase);
    /// Deletes every entry and frees the array.
    virtual void clearGeometry();
    /// Prepares the entry at `index` after it was made; nothing here.
    virtual void setupEntry(uint32_t) {}

    /// Refreshes every entry's box (enabled or not) and unites them into the node box.
    void recomputeAABB();
    /// The entry at `index`, null past the end or for an empty slot.
    cGeometry* getEntry(uint32_t index) const;
    uint32_t getEntryNum() const { return mGeometryArray.mLength; }
    /// False when the mark is set; otherwise sets it when `set` and answers true.
    /// The mark is read and set atomically: job workers preparing the collider test it while
    /// another one's `notifyOwner` may set it.
    bool tryMark(bool set) {
        std::atomic_ref<bool> mark(mbMark);
        if (set) return !mark.exchange(true);
        return !mark.load(std::memory_order_acquire);
    }

    /// The class entries are made of, or null.
    ZrDTI* getElementDTI() const { return mpElementDTI; }

    /// The colour every new node takes; 0x00FF00FF at start.
    static uint32_t sDefaultColor;

    ZrDTI* mpElementDTI;                       ///< class of the entries, or null
    ZrCollisionUtil::ZrArrayEx mGeometryArray; ///< the entries; owning, slots may be null
    ZrAABB mBoundingAABB;                      ///< union of the entry boxes
    uint32_t mColor;                           ///< display colour
    bool mbMark = false;                       ///< set once per collider pass
    bool mbPrepared = false;                   ///< the box was refreshed this pass

protected:
    /// A new entry of the element class, or null.
    cGeometry* newEntry() const;
    /// Stores `entry` in the first empty slot or appends it; the index, -1 when the array
    /// cannot grow (the entry is not stored).
    int32_t placeEntry(cGeometry* entry);
};

} // namespace nCollision
