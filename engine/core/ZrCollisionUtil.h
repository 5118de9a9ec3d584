#pragma once
// Small serialisable helpers that describe data through the type system.
//
// `ZrDtiObject` holds one type record (the class something is made of; files
// keep it by name, "DtiName", and editors show its id, "DtiID");
// `ZrArrayEx` is a pointer array that knows the class of its elements and,
// when allowed to, creates them itself as its length grows (also when an
// editor sets its "mLength" entry); the two selecter classes are
// `ZrDtiSelecter`s of their own type records for the tools that pick a class;
// `ZrDataBuffer` owns one block; `ZrFuncBase` and its kinds are named function
// objects; `ZrList` is a chain of `ZrListElement` holders that can own the
// chain and what it holds; `ZrTreeDTI` is a `ZrTree` of its own record. Most are
// made only through their records, by the serialisers and the tools:
//
//   ZrCollisionUtil::ZrArrayEx a;
//   a.mElementClass.setRecord(&cThing::DTI);
//   a.mbCreateElements = true;
//   a.setLength(3);              // three new cThing objects
//
// No lock: one thread at a time, or under the owner's.

#include "engine/core/ZrArray.h"
#include "engine/core/ZrDtiSelecter.h"
#include "engine/core/ZrObject.h"
#include "engine/core/ZrString.h"
#include "engine/core/ZrTree.h"

#include <cstdint>

namespace ZrCollisionUtil {

/// A reference to one type record; null names no class.
class ZrDtiObject : public ZrObject {
    ZR_DTI_DECLARE(ZrDtiObject)

    explicit ZrDtiObject(ZrDTI* record = nullptr) : mpRecord(record) {}

    /// "DtiName" (the record's name, read-only, kept by the serialisers; setting it
    /// looks the class up by name) and "DtiID" (the record's id, 0 for none; not stored;
    /// setting it looks the class up by id). An unknown name or id leaves no record.
    void createProperty(ZrPropertyList* list) override;

    /// Stores the record as it is, null included.
    void setRecord(ZrDTI* record) { mpRecord = record; }
    ZrDTI* getRecord() const { return mpRecord; }

private:
    ZrDTI* mpRecord;
};

/// A `ZrArray` that carries the class of its elements.
class ZrArrayEx : public ZrArray {
    ZR_DTI_DECLARE(ZrArrayEx)

    ZrArrayEx() = default;

    /// Replaces the `ZrArray` entries: "mAutoDelete", "mLength" (setting it calls
    /// `setLength`), "ArrayDTI" (the class of element 0, read-only), and the elements
    /// in the "Array Element" group, whose resize is `setLength` as well.
    void createProperty(ZrPropertyList* list) override;

    /// Sets the length: an owning array deletes the elements it loses; an array allowed
    /// to create elements fills each new slot with a new object of the element class
    /// (when it names one). Other new slots are null.
    void setLength(uint32_t count);

    ZrDtiObject mElementClass;     ///< the class of the elements
    bool mbCreateElements = false; ///< growing creates elements of that class
};

/// The selecter base of the collision tools' class pickers.
class ZrDtiSelecterIntermediate : public ::ZrDtiSelecter {
    ZR_DTI_DECLARE(ZrDtiSelecterIntermediate)
};

/// A class picker of the collision tools: a `::ZrDtiSelecter` under a record of its own.
class ZrDtiSelecter : public ZrDtiSelecterIntermediate {
    ZR_DTI_DECLARE(ZrDtiSelecter)
};

/// The record of array elements in general; no class is made from it.
class ZrArrayElement : public ZrObject {
    ZR_DTI_DECLARE(ZrArrayElement)
};

/// One block of bytes from the allocator of this class's record; no properties.
class ZrDataBuffer : public ZrObject {
    ZR_DTI_DECLARE(ZrDataBuffer)

    ZrDataBuffer() = default;
    /// Gives a non-null block back to the record's allocator.
    ~ZrDataBuffer() override;
    ZrDataBuffer(const ZrDataBuffer&) = delete;
    ZrDataBuffer& operator=(const ZrDataBuffer&) = delete;

    void* mpBuffer = nullptr; ///< owned; from `ZrDTI::allocateClass(ZrDataBuffer::DTI, ...)`
    uint32_t mSize = 0;       ///< kept with the block
};

/// A named function object: a private copy of its name and the object it belongs to.
class ZrFuncBase : public ZrObject {
    ZR_DTI_DECLARE(ZrFuncBase)

    ZrFuncBase() = default;
    /// Frees the name copy.
    ~ZrFuncBase() override;
    ZrFuncBase(const ZrFuncBase&) = delete;
    ZrFuncBase& operator=(const ZrFuncBase&) = delete;

    /// "name" (through `setName`) and `mpOwner` (a reference).
    void createProperty(ZrPropertyList* list) override;

    /// Frees the old copy; the empty text (or null) leaves the name null, any other is
    /// copied with its terminator into a block of the `ZrFuncBase` record's allocator.
    void setName(const char* text);
    /// The name, or null when it is empty.
    [[nodiscard]] const char* getName() const { return mpName; }

    ZrObject* mpOwner = nullptr; ///< not owned

private:
    char* mpName = nullptr;
};

// The function-object kinds: `ZrFuncBase` with further words that no operation reads.
// Their records sit directly under `ZrObject`.
class ZrFunc : public ZrFuncBase {
    ZR_DTI_DECLARE(ZrFunc)
    uint32_t mWord[1] = {};
};
class ZrFunc32 : public ZrFuncBase {
    ZR_DTI_DECLARE(ZrFunc32)
    uint32_t mWord[2] = {};
};
class ZrFunc32X2 : public ZrFuncBase {
    ZR_DTI_DECLARE(ZrFunc32X2)
    uint32_t mWord[3] = {};
};
class ZrFuncPtr : public ZrFuncBase {
    ZR_DTI_DECLARE(ZrFuncPtr)
    uint32_t mWord[1] = {};
};
class ZrFuncPtr32 : public ZrFuncBase {
    ZR_DTI_DECLARE(ZrFuncPtr32)
    uint32_t mWord[1] = {};
};

/// One link of a `ZrList`. With `mFlgAutoDelete` set (the default) it owns its object
/// and the rest of the chain: deleting it deletes the object, then the next element,
/// which goes on while the elements it reaches auto-delete. The walk is a loop, not a
/// recursion, and stops at an element or object it has freed already, so a chain read
/// from a file that loops back or runs long is freed once without deep recursion.
class ZrListElement : public ZrObject {
    ZR_DTI_DECLARE(ZrListElement)

    ZrListElement() = default;
    ~ZrListElement() override;
    ZrListElement(const ZrListElement&) = delete;
    ZrListElement& operator=(const ZrListElement&) = delete;

    /// `mpObject`, `mFlgAutoDelete`, `mpNext`, `mpBack` (a reference).
    void createProperty(ZrPropertyList* list) override;

    ZrString mText;                   ///< no property
    ZrObject* mpObject = nullptr;     ///< the held object
    ZrListElement* mpNext = nullptr;  ///< the next element
    ZrListElement* mpBack = nullptr;  ///< the previous element; not owned
    bool mFlgAutoDelete = true;
};

/// A list of `ZrListElement`s. With `mFlgAutoDelete` set (off by default) deleting the
/// list deletes its first element, and through it what the chain owns.
class ZrList : public ZrObject {
    ZR_DTI_DECLARE(ZrList)

    ZrList() = default;
    ~ZrList() override;
    ZrList(const ZrList&) = delete;
    ZrList& operator=(const ZrList&) = delete;

    /// `mpRoot`, `mpTail` (a reference), `mFlgAutoDelete`.
    void createProperty(ZrPropertyList* list) override;

    ZrListElement* mpRoot = nullptr; ///< the first element
    ZrListElement* mpTail = nullptr; ///< the last element; not owned
    bool mFlgAutoDelete = false;
};

/// A `ZrTree` under a record of its own; nothing more.
class ZrTreeDTI : public ::ZrTree {
    ZR_DTI_DECLARE(ZrTreeDTI)
};

}  // namespace ZrCollisionUtil
