#include "engine/core/ZrCollisionUtil.h"

#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrString.h"

ZR_DTI_DEFINE(ZrCollisionUtil::ZrDtiObject, ZrObject, 0)
ZR_DTI_DEFINE(ZrCollisionUtil::ZrArrayEx, ZrArray, 0)
ZR_DTI_DEFINE(ZrCollisionUtil::ZrDtiSelecterIntermediate, ZrDtiSelecter, 0)
ZR_DTI_DEFINE(ZrCollisionUtil::ZrDtiSelecter, ZrCollisionUtil::ZrDtiSelecterIntermediate, 0)

namespace {

using P = ZrProperty;
using ZrCollisionUtil::ZrArrayEx;

ZrArrayEx* self(void* owner) { return static_cast<ZrArrayEx*>(owner); }

uint8_t getAutoDelete(void* owner) { return self(owner)->mAutoDelete; }
void setAutoDelete(void* owner, uint8_t value) { self(owner)->mAutoDelete = value != 0; }
uint32_t getLength(void* owner) { return self(owner)->mLength; }
void setLengthEntry(void* owner, uint32_t count) { self(owner)->setLength(count); }

/// The class name of element 0; empty for an empty array or a null first slot.
const char* getElementClassName(void* owner) {
    const ZrObject* first = self(owner)->getAt(0);
    return first ? first->getDTI()->getName() : "";
}
void setElementClassName(void*, const ZrString*) {}

}  // namespace

namespace ZrCollisionUtil {

void ZrArrayEx::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addAccessor("mAutoDelete", P::TYPE_BOOL, 0, this, &getAutoDelete, &setAutoDelete);
    list->addAccessor("mLength", P::TYPE_U32, P::ATTR_READONLY | P::ATTR_NOSTORE, this, &getLength, &setLengthEntry);
    list->addAccessor("ArrayDTI", P::TYPE_STRING, P::ATTR_READONLY | P::ATTR_NOSTORE, this, &getElementClassName,
                      &setElementClassName);
    list->addField("Array Element", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    list->addCopy(arrayEntry(this, &setLengthEntry));
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}

void ZrArrayEx::setLength(uint32_t count) {
    const ZrDTI* elementClass = mElementClass.getRecord();
    if (count > mLength && mbCreateElements && elementClass) {
        while (mLength < count) {
            ZrObject* element = elementClass->newInstance();
            // `append` grows the storage by 16 slots whenever it is full.
            if (!append(element)) {
                delete element;
                break;
            }
        }
    }
    // Shrinking an owning array deletes the surplus from the last one down and clears
    // their slots; growth left over (no element class, or no storage) gets null slots.
    resize(count);
}

}  // namespace ZrCollisionUtil
