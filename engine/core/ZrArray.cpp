#include "engine/core/ZrArray.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"

#include <cstring>

ZR_DTI_DEFINE(ZrArray, ZrObject, 0)
ZR_DTI_DEFINE(ZrHeapArray, ZrArray, 0)

ZrArray::~ZrArray() {
    if (mAutoDelete)
        clear(true);
    else
        freeStorage();
    mLength = 0;
}

void ZrArray::freeStorage() {
    if (mpArray) ZrDTI::freeClass(ZrArray::DTI, mpArray);
    mpArray = nullptr;
    mCapacity = 0;
}

bool ZrArray::append(ZrObject* element) {
    if (mLength == mCapacity && (mCapacity > 0xFFFFFFFFu - 16 || !reserve(mCapacity + 16))) return false;
    mpArray[mLength++] = element;
    return true;
}

bool ZrArray::reserve(uint32_t count) {
    if (count < mLength) return false;
    const uint64_t bytes = uint64_t(count) * sizeof(ZrObject*);
    ZrObject** fresh = nullptr;
    if (count > 0) {
        if (bytes > 0xFFFFFFFFu) return false;
        fresh = static_cast<ZrObject**>(ZrDTI::allocateClass(ZrArray::DTI, static_cast<size_t>(bytes)));
        if (!fresh) return false;
        std::memset(fresh, 0, static_cast<size_t>(bytes));
        if (mLength) std::memcpy(fresh, mpArray, mLength * sizeof(ZrObject*));
    }
    if (mpArray) ZrDTI::freeClass(ZrArray::DTI, mpArray);
    mpArray = fresh;
    mCapacity = count;
    return true;
}

void ZrArray::resize(uint32_t count) {
    if (mCapacity < count && !reserve(count)) return;
    if (count > mLength) {
        for (uint32_t i = mLength; i < count; ++i) mpArray[i] = nullptr;
        mLength = count;
        return;
    }
    // From the end, one at a time, so an element's destructor sees the array without it.
    while (mLength > count) {
        ZrObject* gone = mpArray[--mLength];
        mpArray[mLength] = nullptr;
        if (mAutoDelete && gone) delete gone;
    }
}

void ZrArray::clear(bool freeStorageToo) {
    for (uint32_t i = 0; i < mLength; ++i) {
        ZrObject* gone = mpArray[i];
        mpArray[i] = nullptr;
        if (gone) delete gone;
    }
    mLength = 0;
    if (freeStorageToo) freeStorage();
}

void ZrArray::remove(ZrObject* element) {
    uint32_t i = 0;
    while (i < mLength && mpArray[i] != element) ++i;
    if (i == mLength) return;
    if (mAutoDelete && element) delete element;
    std::memmove(mpArray + i, mpArray + i + 1, (mLength - i - 1) * sizeof(ZrObject*));
    --mLength;
    mpArray[mLength] = nullptr;
}

void ZrArray::sort(Compare compare, void* user) {
    for (uint32_t gap = mLength / 2; gap > 0; gap /= 2) {
        for (uint32_t i = gap; i < mLength; ++i) {
            ZrObject* placing = mpArray[i];
            uint32_t j = i;
            while (j >= gap && !compare(placing, mpArray[j - gap], user)) {
                mpArray[j] = mpArray[j - gap];
                j -= gap;
            }
            mpArray[j] = placing;
        }
    }
}

// The owner handed to accessors is the object the list was built for.
ZrObject* ZrArray::propertyGet(void* owner, uint32_t index) { return static_cast<ZrArray*>(owner)->getAt(index); }
void ZrArray::propertySet(void* owner, ZrObject* element, uint32_t index) {
    static_cast<ZrArray*>(owner)->setAt(index, element);
}
uint32_t ZrArray::propertyCount(void* owner) { return static_cast<ZrArray*>(owner)->mLength; }
void ZrArray::propertyResize(void* owner, uint32_t count) {
    ZrArray* a = static_cast<ZrArray*>(owner);
    if (a->mAutoDelete) a->clear(true);
    a->resize(count);
}

void ZrArray::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mAutoDelete", ZrProperty::TYPE_BOOL, 0, this, &mAutoDelete);
    list->addField("mLength", ZrProperty::TYPE_U32, ZrProperty::ATTR_READONLY | ZrProperty::ATTR_NOSTORE, this,
                   &mLength);
    list->addCopy(arrayEntry(this, &propertyResize));
}

ZrProperty ZrArray::arrayEntry(ZrArray* owner, void (*resize)(void*, uint32_t)) {
    ZrProperty a;
    a.mpOwner = owner;
    a.mName = "mpArray";
    a.mType = ZrProperty::TYPE_CLASSREF;
    a.mAttr = ZrProperty::ATTR_ARRAY | ZrProperty::ATTR_ACCESSOR;
    // An array that deletes its elements owns them: naming a class (any) puts loaded elements
    // under the loaders' ownership check, so a file cannot put one object in twice, nor the
    // array (or an array holding it) into itself.
    a.mpClass = &ZrObject::DTI;
    a.mpGetter = ZrProperty::fn(&propertyGet);
    a.mpSetter = ZrProperty::fn(&propertySet);
    a.mpCountFunction = ZrProperty::fn(&propertyCount);
    a.mpResize = ZrProperty::fn(resize);
    return a;
}
