#pragma once
// Small serialisable helpers that describe data through the type system.
//
// `ZrDtiObject` holds one type record (the class something is made of);
// `ZrArrayEx` is a pointer array that knows the class of its elements and,
// when allowed to, creates them itself as its length grows:
//
//   ZrCollisionUtil::ZrArrayEx a;
//   a.mElementClass.setRecord(&cThing::DTI);
//   a.mbCreateElements = true;
//   a.setLength(3);              // three new cThing objects
//
// No lock: one thread at a time, or under the owner's.

#include "engine/core/ZrArray.h"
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

    /// Sets the length: an owning array deletes the elements it loses; an array allowed
    /// to create elements fills each new slot with a new object of the element class
    /// (when it names one). Other new slots are null.
    void setLength(uint32_t count);

    ZrDtiObject mElementClass;     ///< the class of the elements
    bool mbCreateElements = false; ///< growing creates elements of that class
};

}  // namespace ZrCollisionUtil
