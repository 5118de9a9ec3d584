#pragma once
// One property entry: the description of one member of an object, as a class's
// `createProperty` adds it to a property list (ZrPropertyList.h).
//
// An entry names the member, gives its property type code and attribute bits,
// and says where the value lives: in the field form, `mpLocation` is the value's
// address (the first element of an array member, `mCount` elements); in the
// accessor form (attribute 0x0080) the value is reached through functions called
// on the owner. Entries always come from the property-entry pool; classes fill
// a template on their stack and the list copies it.
//
// The original record packed pointers and counts into 40 bytes of 32-bit words,
// with the location field holding either a data address or a function and the
// count field either a number or a function. Here each of those has a field of
// its own, so no pointer ever sits in a 32-bit slot; entries live only in memory
// and are never written to files as they are.

#include <cstdint>

class ZrProperty {
public:
    /// A function stored in an accessor or event entry; cast to its real signature
    /// by the code that calls it. The owner is passed as the first argument.
    using Function = void (*)();

    /// Attribute bits of `mAttr`.
    enum Attr : uint16_t {
        ATTR_READONLY = 0x0001,
        ATTR_NOSTORE = 0x0002,
        ATTR_REFERENCE = 0x0010,
        ATTR_ARRAY = 0x0020,
        ATTR_ACCESSOR = 0x0080,
    };

    const char* mName = "";        ///< member name shown in editors and written to files
    uint16_t mType = 0;            ///< property type code
    uint16_t mAttr = 0;            ///< attribute bits; ATTR_ACCESSOR selects the accessor form
    void* mpOwner = nullptr;       ///< the object the member belongs to
    void* mpLocation = nullptr;    ///< field form: address of the value (first element of arrays)
    Function mpGetter = nullptr;   ///< accessor form: getter; event types: the handler
    uint32_t mCount = 0;           ///< field form: element count of an array; events: the handler's argument
    uint32_t mIndex = 0;           ///< element used by the next read or write of an array member
    Function mpCountFunction = nullptr; ///< accessor form: element count of an array member, or null
    Function mpSetter = nullptr;   ///< accessor form: setter
    Function mpResize = nullptr;   ///< accessor form: sets a new element count
    ZrProperty* mpNewer = nullptr; ///< the entry added after this one in its list (or on the free list)
    ZrProperty* mpOlder = nullptr; ///< the entry added before this one
};
