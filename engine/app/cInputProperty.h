#pragma once
// Small builders of property entries shared by the input systems' property lists
// (events and getter-setter entries).

#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"

#include <cstddef>
#include <type_traits>

/// Adds an event entry that calls `handler(owner)`.
inline void addInputEvent(ZrPropertyList* list, const char* name, void* owner, void (*handler)(void*)) {
    ZrProperty e;
    e.mName = name;
    e.mType = ZrProperty::TYPE_EVENT;
    e.mAttr = ZrProperty::ATTR_NOSTORE | ZrProperty::ATTR_EVENT;
    e.mpOwner = owner;
    e.mpGetter = ZrProperty::fn(handler);
    list->addCopy(e);
}

/// Adds an entry reached through `getter(owner)` and `setter(owner, value)`; a null
/// setter makes it read-only.
template <class G, class S>
void addInputAccessor(ZrPropertyList* list, const char* name, uint16_t type, uint16_t attr, void* owner,
                      G getter, S setter) {
    ZrProperty e;
    e.mName = name;
    e.mType = type;
    e.mAttr = attr | ZrProperty::ATTR_ACCESSOR;
    e.mpOwner = owner;
    e.mpGetter = ZrProperty::fn(getter);
    if constexpr (!std::is_same_v<S, std::nullptr_t>) e.mpSetter = ZrProperty::fn(setter);
    list->addCopy(e);
}
