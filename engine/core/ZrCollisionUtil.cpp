#include "engine/core/ZrCollisionUtil.h"

#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyAccess.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrString.h"

#include <cstring>
#include <unordered_set>

ZR_DTI_DEFINE(ZrCollisionUtil::ZrDtiObject, ZrObject, 0)
ZR_DTI_DEFINE(ZrCollisionUtil::ZrArrayEx, ZrArray, 0)
ZR_DTI_DEFINE(ZrCollisionUtil::ZrDtiSelecterIntermediate, ZrDtiSelecter, 0)
ZR_DTI_DEFINE(ZrCollisionUtil::ZrDtiSelecter, ZrCollisionUtil::ZrDtiSelecterIntermediate, 0)
ZR_DTI_DEFINE_ABSTRACT(ZrCollisionUtil::ZrArrayElement, ZrObject, 0)
ZR_DTI_DEFINE(ZrCollisionUtil::ZrDataBuffer, ZrObject, 0)
ZR_DTI_DEFINE(ZrCollisionUtil::ZrFuncBase, ZrObject, 0)
ZR_DTI_DEFINE(ZrCollisionUtil::ZrFunc, ZrObject, 0)
ZR_DTI_DEFINE(ZrCollisionUtil::ZrFunc32, ZrObject, 0)
ZR_DTI_DEFINE(ZrCollisionUtil::ZrFunc32X2, ZrObject, 0)
ZR_DTI_DEFINE(ZrCollisionUtil::ZrFuncPtr, ZrObject, 0)
ZR_DTI_DEFINE(ZrCollisionUtil::ZrFuncPtr32, ZrObject, 0)
ZR_DTI_DEFINE(ZrCollisionUtil::ZrListElement, ZrObject, 0)
ZR_DTI_DEFINE(ZrCollisionUtil::ZrList, ZrObject, 0)
ZR_DTI_DEFINE(ZrCollisionUtil::ZrTreeDTI, ZrTree, 0)

namespace {

using P = ZrProperty;
using ZrCollisionUtil::ZrArrayEx;

ZrArrayEx* self(void* owner) { return static_cast<ZrArrayEx*>(owner); }

uint8_t getAutoDelete(void* owner) { return self(owner)->mAutoDelete; }
uint32_t getLength(void* owner) { return self(owner)->mLength; }
void setLengthEntry(void* owner, uint32_t count) { self(owner)->setLength(count); }

/// The class name of element 0; empty for an empty array or a null first slot.
const char* getElementClassName(void* owner) {
    const ZrObject* first = self(owner)->getAt(0);
    return first ? first->getDTI()->getName() : "";
}
void setElementClassName(void*, const ZrString*) {}

using ZrCollisionUtil::ZrDtiObject;
ZrDtiObject* holder(void* owner) { return static_cast<ZrDtiObject*>(owner); }

const char* getDtiName(void* owner) {
    const ZrDTI* record = holder(owner)->getRecord();
    return record ? record->getName() : "";
}
void setDtiName(void* owner, const ZrString* name) {
    holder(owner)->setRecord(name ? ZrDTI::findByName(name->getText()) : nullptr);
}
uint32_t getDtiId(void* owner) {
    const ZrDTI* record = holder(owner)->getRecord();
    return record ? record->getId() : 0;
}
void setDtiId(void* owner, uint32_t id) { holder(owner)->setRecord(ZrDTI::from(id)); }

using ZrCollisionUtil::ZrFuncBase;
const char* getFuncName(void* owner) { return static_cast<ZrFuncBase*>(owner)->getName(); }
void setFuncName(void* owner, const ZrString* name) {
    static_cast<ZrFuncBase*>(owner)->setName(name ? name->getText() : nullptr);
}

}  // namespace

namespace ZrCollisionUtil {

void ZrDtiObject::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addAccessor("DtiName", P::TYPE_STRING, P::ATTR_READONLY | P::ATTR_SELECT | P::ATTR_SELECT_ALWAYS, this,
                      &getDtiName, &setDtiName);
    list->addAccessor("DtiID", P::TYPE_U32, P::ATTR_READONLY | P::ATTR_NOSTORE, this, &getDtiId, &setDtiId);
}

ZrDataBuffer::~ZrDataBuffer() {
    if (mpBuffer) ZrDTI::freeClass(DTI, mpBuffer);
    mpBuffer = nullptr;
}

ZrFuncBase::~ZrFuncBase() { setName(nullptr); }

void ZrFuncBase::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addAccessor("name", P::TYPE_STRING, 0, this, &getFuncName, &setFuncName);
    list->addField("mpOwner", P::TYPE_CLASSREF, P::ATTR_REFERENCE, this, &mpOwner);
}

void ZrFuncBase::setName(const char* text) {
    if (mpName) ZrDTI::freeClass(ZrFuncBase::DTI, mpName);
    mpName = nullptr;
    if (!text || !text[0]) return;
    const size_t length = std::strlen(text);
    // The copy comes from the base record's allocator whatever the kind.
    mpName = static_cast<char*>(ZrDTI::allocateClass(ZrFuncBase::DTI, length + 1, 16));
    if (mpName) std::memcpy(mpName, text, length + 1);
}

ZrListElement::~ZrListElement() {
    if (!mFlgAutoDelete || (!mpObject && !mpNext)) return;
    // Held object first, then the next element, for as long as the elements auto-delete.
    // Each element is cut from the chain before it is deleted, so its own destructor has
    // nothing left to walk; `freed` stops a chain that comes back to itself.
    std::unordered_set<const ZrObject*> freed{this};
    ZrObject* object = mpObject;
    ZrListElement* next = mpNext;
    mpObject = nullptr;
    mpNext = nullptr;
    for (;;) {
        if (object && freed.insert(object).second) delete object;
        if (!next || !freed.insert(next).second) break;
        ZrListElement* element = next;
        object = nullptr;
        next = nullptr;
        if (element->mFlgAutoDelete) {
            object = element->mpObject;
            next = element->mpNext;
            element->mpObject = nullptr;
            element->mpNext = nullptr;
        }
        delete element;
    }
}

void ZrListElement::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    // The held object and the next element are owned: naming a class puts them under the
    // loaders' ownership check, so a file can neither give an object two owners nor close
    // the chain into a ring.
    list->addField("mpObject", P::TYPE_CLASSREF, 0, this, &mpObject)->mpClass = &ZrObject::DTI;
    list->addField("mFlgAutoDelete", P::TYPE_BOOL, 0, this, &mFlgAutoDelete);
    list->addField("mpNext", P::TYPE_CLASSREF, 0, this, &mpNext)->mpClass = &ZrListElement::DTI;
    list->addField("mpBack", P::TYPE_CLASSREF, P::ATTR_REFERENCE, this, &mpBack);
}

ZrList::~ZrList() {
    if (mFlgAutoDelete && mpRoot) delete mpRoot;
    mpRoot = nullptr;
}

void ZrList::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mpRoot", P::TYPE_CLASSREF, 0, this, &mpRoot)->mpClass = &ZrListElement::DTI;
    list->addField("mpTail", P::TYPE_CLASSREF, P::ATTR_REFERENCE, this, &mpTail);
    list->addField("mFlgAutoDelete", P::TYPE_BOOL, 0, this, &mFlgAutoDelete);
}

void ZrArrayEx::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    // The byte setter every "store the low 8 bits" entry shares (a bool member takes any
    // non-zero value as true).
    list->addAccessor("mAutoDelete", P::TYPE_BOOL, 0, this, &getAutoDelete,
                      &ZrPropertyAccess::setValue<uint8_t, &ZrArray::mAutoDelete>);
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
