#pragma once
// Property lists: the members of an object, described entry by entry.
//
// A consumer (serialiser, property editor, placement code) builds a list on
// demand, usually as a local object, and throws it away after use:
//
//   ZrPropertyList list;
//   object->createProperty(&list);       // base classes' entries come first
//   for (ZrProperty* p = list.getTail(); p; p = p->mpNewer) ...  // oldest to newest
//   ZrProperty* pos = list.find("mPos");  // newest first: subclasses shadow bases
//
// Entries come from one process-wide pool of fixed-size records, so building a
// list costs no heap allocation in the common case: a static block of 8,192
// entries, then extra blocks of 1,024 entries from the allocator of the
// `ZrPropertyList` record when more are out at once. Entries given back are
// reused, the last returned first; pool space is only given back at shutdown
// (`releasePool`).
//
// Threads: a list belongs to the thread that built it and has no lock; the pool
// is shared and guarded by one critical section.

#include "engine/core/ZrCriticalSection.h"
#include "engine/core/ZrObject.h"
#include "engine/core/ZrProperty.h"

#include <cstdint>

class ZrPropertyList : public ZrObject {
    ZR_DTI_DECLARE(ZrPropertyList)

    /// The entry pool. The program uses the one global instance behind every list.
    class Pool {
    public:
        static constexpr uint16_t STATIC_CAPACITY = 8192;
        static constexpr uint16_t EXTRA_CAPACITY = 1024;

        /// A block of entries. An extra block is one allocation: this header, then its entries.
        struct Block {
            ZrProperty* mpFirst;
            uint16_t mUsed;
            uint16_t mCapacity;
            Block* mpNewer;
            Block* mpOlder;
        };
        /// Bytes of one extra block.
        static constexpr uint32_t EXTRA_BLOCK_SIZE = sizeof(Block) + EXTRA_CAPACITY * sizeof(ZrProperty);

        constexpr Pool() = default;
        Pool(const Pool&) = delete;
        Pool& operator=(const Pool&) = delete;
        // No destructor work: the global pool outlives the allocators its blocks come from,
        // and gives them back only through `release`.

        /// One entry: the last one returned, else fresh pool space. Its contents are
        /// whatever it held before. Null, after printing "Element pool allocation
        /// failed. # of consumed element : %lu\n", when an extra block is refused.
        [[nodiscard]] ZrProperty* take();
        /// Returns the chain that starts at `newest` and runs along the older links;
        /// the oldest of the chain becomes the next entry taken.
        void giveBack(ZrProperty* newest);
        /// Frees every extra block. Entries of those blocks must no longer be in use;
        /// returned entries of the static block stay available.
        void release();

        /// Entries taken so far (never lowered).
        uint32_t getTakenCount() const { return mTaken; }
        /// Extra blocks currently held.
        uint32_t getExtraBlockCount() const;

    private:
        void makeStaticCurrent();

        Block mStatic{};
        Block* mpCurrent = nullptr;
        ZrProperty* mpFree = nullptr; ///< newest returned entry; the chain runs along older links
        uint32_t mTaken = 0;
        mutable ZrCriticalSection mLock;
        // The static entries, constructed when the static block first becomes current, so
        // that the storage stays zero-filled in the image and a take made by any static
        // initialiser finds the pool ready.
        alignas(ZrProperty) unsigned char mStaticEntries[STATIC_CAPACITY * sizeof(ZrProperty)] = {};
    };

    constexpr ZrPropertyList() = default;
    ZrPropertyList(const ZrPropertyList&) = delete;
    ZrPropertyList& operator=(const ZrPropertyList&) = delete;
    /// Returns every entry to the pool.
    ~ZrPropertyList() override { clear(); }

    /// Takes one entry from the pool without adding it to a list; null when the pool failed.
    [[nodiscard]] static ZrProperty* allocElement();

    /// Adds a copy of `entry` as the newest entry; returns the copy (null when the pool failed).
    ZrProperty* addCopy(const ZrProperty& entry);
    /// Places a copy of `entry` right after `after` (an entry of this list) in list order, or
    /// before every entry when `after` is null. Returns the copy (null when the pool failed).
    ZrProperty* insertCopy(const ZrProperty& entry, ZrProperty* after);
    /// Inserts copies of all of `other`'s entries, in its order, right after `after` (or
    /// before all entries). Returns the last copy; `after` when `other` is empty.
    ZrProperty* addListCopy(const ZrPropertyList& other, ZrProperty* after);

    /// Adds a field-form entry (the common case of `createProperty`): the value of `type`
    /// lives at `location` in `owner`, `count` elements of it for an indexed entry.
    ZrProperty* addField(const char* name, uint16_t type, uint16_t attr, void* owner, void* location,
                         uint32_t count = 0);
    /// Adds an "event" entry (never stored) that calls `handler(owner)`.
    ZrProperty* addEvent(const char* name, void* owner, void (*handler)(void*)) {
        ZrProperty e;
        e.mName = name;
        e.mType = ZrProperty::TYPE_EVENT;
        e.mAttr = ZrProperty::ATTR_NOSTORE | ZrProperty::ATTR_EVENT;
        e.mpOwner = owner;
        e.mpGetter = ZrProperty::fn(handler);
        return addCopy(e);
    }
    /// Adds an accessor-form entry reached through `getter(owner)` and `setter(owner, value)`
    /// (the signatures of ZrProperty.h); a null setter makes it read-only.
    template <class G, class S>
    ZrProperty* addAccessor(const char* name, uint16_t type, uint16_t attr, void* owner, G getter, S setter) {
        return addCopy(ZrProperty::accessor(name, type, attr, owner, getter, setter));
    }

    /// The newest entry named `name` (byte-wise, case-sensitive), or null.
    [[nodiscard]] ZrProperty* find(const char* name) const;
    /// As `find`, also requiring the type code `type`.
    [[nodiscard]] ZrProperty* findTyped(uint16_t type, const char* name) const;

    /// The oldest entry, where every ordered walk starts; null when empty.
    [[nodiscard]] ZrProperty* getTail() const;
    /// The newest entry; null when empty.
    [[nodiscard]] ZrProperty* getHead() const { return mpHead; }
    [[nodiscard]] uint32_t getCount() const;
    /// The entry at `index` counted from the oldest (0), or null when not below the count.
    [[nodiscard]] ZrProperty* getAt(uint32_t index) const;

    /// Returns every entry to the pool; the list becomes empty.
    void clear();

    /// Frees the pool's extra blocks, once, at shutdown before the allocators go.
    static void releasePool();
    /// The global pool behind every list.
    static Pool& getPool();

private:
    ZrProperty* mpHead = nullptr; ///< newest entry
};
