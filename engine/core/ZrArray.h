#pragma once
// A growable array of object pointers that can own its elements.
//
// Element storage comes from the allocator of the `ZrArray` type record
// (alignment 16), whatever the array's own class; it grows by 16 slots at a
// time. With `mAutoDelete` set the array owns its elements: they are deleted
// when removed, when the array shrinks or is cleared, and when it dies.
// Elements may be null. No lock: one thread at a time, or under the owner's.
//
//   ZrArray units;
//   units.append(unit);
//   for (uint32_t i = 0; i < units.mLength; ++i) units.mpArray[i]->...;

#include "engine/core/ZrObject.h"

#include <cstdint>

class ZrProperty;

class ZrArray : public ZrObject {
    ZR_DTI_DECLARE(ZrArray)

    /// Orders two elements: true when `a` may stay before `b`.
    using Compare = bool (*)(ZrObject* a, ZrObject* b, void* user);

    ZrArray() = default;
    ~ZrArray() override;
    ZrArray(const ZrArray&) = delete;
    ZrArray& operator=(const ZrArray&) = delete;

    void createProperty(ZrPropertyList* list) override;

    /// Adds an element at the end, growing the storage by 16 slots when full. False when
    /// the storage could not grow (the element is not added).
    bool append(ZrObject* element);
    /// New storage of exactly `count` slots (zero-filled) holding the current elements.
    /// Ignored below the length; false when the allocator refuses.
    bool reserve(uint32_t count);
    /// Grows with null slots or shrinks from the end (deleting removed elements when the
    /// array owns them) to `count` elements.
    void resize(uint32_t count);
    /// Deletes every element (whatever `mAutoDelete` says: callers test it first); with
    /// `freeStorage` also gives the storage back. The length becomes 0.
    void clear(bool freeStorage);
    /// Removes the first slot holding `element` (deleting it when owned); later elements
    /// move down. Nothing happens when no slot holds it.
    void remove(ZrObject* element);
    /// Shell sort over the length with halving gaps; not stable.
    void sort(Compare compare, void* user);

    /// The element at `index`, or null at or beyond the length.
    ZrObject* getAt(uint32_t index) const { return index < mLength ? mpArray[index] : nullptr; }
    /// Stores an element at an index below the length; other indexes are ignored.
    void setAt(uint32_t index, ZrObject* element) {
        if (index < mLength) mpArray[index] = element;
    }
    uint32_t getCapacity() const { return mCapacity; }

    uint32_t mLength = 0;
    uint32_t mCapacity = 0;
    bool mAutoDelete = false;
    ZrObject** mpArray = nullptr;

    // Accessors of the `mpArray` property entry.
    static ZrObject* propertyGet(void* owner, uint32_t index);
    static void propertySet(void* owner, ZrObject* element, uint32_t index);
    static uint32_t propertyCount(void* owner);
    static void propertyResize(void* owner, uint32_t count);
    /// The indexed "mpArray" entry over `owner`'s elements, resized through `resize`.
    static ZrProperty arrayEntry(ZrArray* owner, void (*resize)(void* owner, uint32_t count));

private:
    void freeStorage();
};

/// A `ZrArray` created through a type record of its own, and so through that record's allocator.
class ZrHeapArray : public ZrArray {
    ZR_DTI_DECLARE(ZrHeapArray)
};
