#pragma once
// Small serialisable helpers that describe data through the type system.
//
// `ZrDtiObject` holds one type record (the class something is made of);
// `ZrArrayEx` is a pointer array that knows the class of its elements and,
// when allowed to, creates them itself as its length grows (also when an
// editor sets its "mLength" entry); the two selecter classes are
// `ZrDtiSelecter`s of their own type records for the tools that pick a class:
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

#include <cstdint>

namespace ZrCollisionUtil {

/// A reference to one type record; null names no class.
class ZrDtiObject : public ZrObject {
    ZR_DTI_DECLARE(ZrDtiObject)

    explicit ZrDtiObject(ZrDTI* record = nullptr) : mpRecord(record) {}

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

}  // namespace ZrCollisionUtil
