#include "engine/collision/nCollisionCopy.h"

#include "engine/core/ZrDTI.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/cResource.h"

#include <cstring>

namespace nCollision {

namespace {

ZrObject* copyAt(const ZrObject* source, ZrObject* destination, bool plainArraysOnly, uint32_t ignoreMask,
                 uint32_t depth);

ZrObject* cloneAt(const ZrObject* object, bool plainArraysOnly, uint32_t ignoreMask, uint32_t depth) {
    if (!object) return nullptr;
    ZrObject* created = object->getDTI()->newInstance();
    if (!created) return nullptr;
    copyAt(object, created, plainArraysOnly, ignoreMask, depth);
    return created;
}

bool isArrayClass(const ZrObject* object, bool plainArraysOnly) {
    const ZrDTI* dti = object->getDTI();
    return plainArraysOnly ? dti == &ZrArray::DTI : dti->isKindOf(&ZrArray::DTI);
}

/// Puts `element` at `index`: inserted there when below the length (later ones move up),
/// appended otherwise.
bool insertAt(ZrArray& array, uint32_t index, ZrObject* element) {
    if (index >= array.mLength) return array.append(element);
    if (!array.append(nullptr)) return false;
    std::memmove(array.mpArray + index + 1, array.mpArray + index, (array.mLength - 1 - index) * sizeof(ZrObject*));
    array.mpArray[index] = element;
    return true;
}

/// The element part of a copy between arrays; true when the elements count as copied.
bool copyElements(const ZrArray& source, ZrArray& destination, bool plainArraysOnly, uint32_t ignoreMask,
                  uint32_t depth) {
    if (!source.mAutoDelete) {
        assignArray(destination, source);
        return false;
    }
    destination.mAutoDelete = true;
    for (uint32_t i = 0; i < source.mLength; ++i) {
        const ZrObject* from = source.mpArray[i];
        ZrObject* to = destination.getAt(i);
        if (from && to && to->getDTI() == from->getDTI()) {
            copyAt(from, to, plainArraysOnly, ignoreMask, depth + 1);
            continue;
        }
        ZrObject* twin = cloneAt(from, plainArraysOnly, ignoreMask, depth + 1);
        if (!insertAt(destination, i, twin)) {
            ZrLog::print("nCollision::copyObject: no room for an array element\n");
            delete twin;
        }
    }
    destination.resize(source.mLength); // the surplus is deleted: the array owns it
    return true;
}

bool isResourceType(uint16_t type) {
    const ZrProperty::CustomType* handler = ZrProperty::getCustomType(type);
    return handler && std::strncmp(handler->getName(), "resource", 8) == 0;
}

void copyEntry(const ZrProperty& from, ZrProperty& to, bool plainArraysOnly, uint32_t ignoreMask, uint32_t depth) {
    const uint16_t type = from.mType;
    const bool shared = type == ZrProperty::TYPE_CLASSREF && (from.mAttr & ZrProperty::ATTR_REFERENCE) != 0;
    if ((type == ZrProperty::TYPE_CLASS || type == ZrProperty::TYPE_CLASSREF) && !shared) {
        ZrObject* source = from.getObject();
        if (ZrObject* target = to.getObject()) {
            copyAt(source, target, plainArraysOnly, ignoreMask, depth + 1);
        } else {
            ZrObject* twin = cloneAt(source, plainArraysOnly, ignoreMask, depth + 1);
            to.setObject(twin);
            if (twin && to.getObject() != twin) delete twin; // the entry could not take it
        }
        return;
    }
    if (shared) {
        to.setObject(from.getObject());
        return;
    }
    if (type >= ZrProperty::TYPE_CUSTOM && isResourceType(type)) {
        ZrObject* value = from.getObject();
        if (value && value->isKindOf(&cResource::DTI)) {
            auto* resource = static_cast<cResource*>(value);
            ZrObject* held = to.getObject();
            to.setObject(resource);
            if (!to.isAccessor()) {
                resource->addRef();
                if (held && held->isKindOf(&cResource::DTI)) static_cast<cResource*>(held)->release();
            }
            return;
        }
    }
    to.copyValue(from);
}

ZrObject* copyAt(const ZrObject* source, ZrObject* destination, bool plainArraysOnly, uint32_t ignoreMask,
                 uint32_t depth) {
    if (!source || !destination) return nullptr;
    if (source->getDTI()->getId() != destination->getDTI()->getId()) return nullptr;
    if (depth > COPY_DEPTH_MAX) {
        ZrLog::print("nCollision::copyObject: objects nested deeper than %u (%s)\n", COPY_DEPTH_MAX,
                     source->getDTI()->getName());
        return nullptr;
    }
    if (source == destination) return destination;

    bool elementsCopied = false;
    if (isArrayClass(source, plainArraysOnly)) {
        elementsCopied = copyElements(*static_cast<const ZrArray*>(source), *static_cast<ZrArray*>(destination),
                                      plainArraysOnly, ignoreMask, depth);
        if (source->getDTI() == &ZrArray::DTI) return destination;
    }

    // Property lists are built through the non-const interface; the source is only read.
    ZrPropertyList fromList;
    ZrPropertyList toList;
    const_cast<ZrObject*>(source)->createProperty(&fromList);
    destination->createProperty(&toList);
    for (ZrProperty *from = fromList.getTail(), *to = toList.getTail(); from && to;
         from = from->mpNewer, to = to->mpNewer) {
        if (ignoreMask != 0 && (from->mAttr & ignoreMask) != 0) continue;
        if (elementsCopied && from->mType == to->mType &&
            (std::strcmp(from->mName, "mAutoDelete") == 0 || std::strcmp(from->mName, "mpArray") == 0)) {
            continue;
        }
        uint32_t count = 1;
        if (from->isArray()) {
            count = from->getCount();
            if (from->isAccessor() && to->getCount() != count) to->setCount(count);
        }
        for (uint32_t i = 0; i < count; ++i) {
            from->mIndex = i;
            to->mIndex = i;
            copyEntry(*from, *to, plainArraysOnly, ignoreMask, depth);
        }
    }
    return destination;
}

} // namespace

ZrObject* cloneObject(const ZrObject* object, bool plainArraysOnly, uint32_t ignoreMask) {
    return cloneAt(object, plainArraysOnly, ignoreMask, 0);
}

ZrObject* copyObject(const ZrObject* source, ZrObject* destination, bool plainArraysOnly, uint32_t ignoreMask) {
    return copyAt(source, destination, plainArraysOnly, ignoreMask, 0);
}

uint16_t getVersion(const ZrObject* object) {
    if (!object) return 0;
    ZrPropertyList list;
    const_cast<ZrObject*>(object)->createProperty(&list);
    const ZrProperty* first = list.getTail();
    if (first && first->mType == ZrProperty::TYPE_U16 && std::strcmp(first->mName, "ver") == 0) {
        return first->getU16();
    }
    return 0;
}

bool assignArray(ZrArray& destination, const ZrArray& source) {
    if (&destination == &source) return true;
    if (destination.mAutoDelete) {
        // Owned elements the source does not share would be lost with the old storage.
        for (uint32_t i = 0; i < destination.mLength; ++i) {
            ZrObject* element = destination.mpArray[i];
            bool kept = false;
            for (uint32_t j = 0; j < source.mLength && !kept; ++j) kept = source.mpArray[j] == element;
            if (!kept) delete element;
        }
    }
    destination.mLength = 0;
    destination.clear(true); // nothing left to delete: only the storage goes
    destination.mAutoDelete = source.mAutoDelete;
    if (source.mLength == 0) return true;
    if (!destination.reserve(source.mLength)) return false;
    std::memcpy(destination.mpArray, source.mpArray, source.mLength * sizeof(ZrObject*));
    destination.mLength = source.mLength;
    return true;
}

} // namespace nCollision
