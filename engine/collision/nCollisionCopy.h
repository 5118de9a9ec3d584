#pragma once
// Copies of whole collision object trees (geometries, nodes, user objects,
// resource references) without copy code per class: the two objects' property
// lists are walked in step and copied member by member, recursing into owned
// objects and owning arrays.
//
//   ZrObject* twin = nCollision::cloneObject(node, false, 0);
//   nCollision::copyObject(source, target, false, ZrProperty::ATTR_NOSTORE);
//   uint16_t v = nCollision::getVersion(object);   // first entry "ver" of type "u16"
//
// Ignore masks are in the attribute bits of the entries (`ZrProperty::Attr`).
// Object graphs that loop back through owned pointers stop at a nesting depth
// of `COPY_DEPTH_MAX` (the deeper copy gives null, with a log line).
//
// Threads: none of its own; the objects belong to the calling thread.

#include "engine/core/ZrArray.h"
#include "engine/core/ZrObject.h"

#include <cstdint>

namespace nCollision {

static constexpr uint32_t COPY_DEPTH_MAX = 64;

/// A new object of `object`'s class, created through its type record, with `object` copied
/// into it; null for null or when the class cannot be created.
ZrObject* cloneObject(const ZrObject* object, bool plainArraysOnly, uint32_t ignoreMask);
/// Copies `source` into `destination` member by member; `destination`, or null when either is
/// null or their classes differ (then nothing changes).
ZrObject* copyObject(const ZrObject* source, ZrObject* destination, bool plainArraysOnly, uint32_t ignoreMask);
/// The value of the first property when it is "ver" of type "u16"; 0 otherwise (also for null).
uint16_t getVersion(const ZrObject* object);
/// `destination` takes `source`'s element pointers (shared, not copied) and its auto-delete
/// flag; its own elements it owned and `source` does not hold are deleted. Nothing when both
/// are the same array; false when the storage could not be had (`destination` then empty).
bool assignArray(ZrArray& destination, const ZrArray& source);

} // namespace nCollision
