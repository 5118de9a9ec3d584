#pragma once
// The root class of the engine. Almost every class derives from `ZrObject`,
// registers a type record (ZrDTI.h) and describes its members in a property
// list through `createProperty`. Objects are deleted through their virtual
// destructor, which returns the memory through the allocator of the object's
// own class record.

#include "engine/core/ZrDTI.h"

#include <cstdint>

class ZrProperty;
class ZrPropertyList;

class ZrObject {
public:
    constexpr ZrObject() = default;
    virtual ~ZrObject() = default;

    /// Called after an editor or loader changed the entry's value; subclasses compare the entry's name.
    virtual uint32_t notifyProperty(ZrProperty* property);
    /// True while the object takes part in the program (units end their life through it).
    virtual bool isAlive();
    /// Appends the class's member entries; overrides call their base's version first.
    virtual void createProperty(ZrPropertyList* list);
    /// The class's own record.
    virtual ZrDTI* getDTI() const { return &DTI; }

    /// True when the object's class is `dti`'s class or derives from it. Records are
    /// compared by the identity of their name string.
    [[nodiscard]] bool isKindOf(const ZrDTI* dti) const;

    static ZrDTI DTI;

    // The root class's own objects come from the global allocator (table slot 1).
    static void* operator new(size_t size) noexcept;
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void* p) noexcept;
    static void operator delete(void*, void*) noexcept {}
};
