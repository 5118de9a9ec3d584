#include "engine/collision/cScrCommonFilter.h"

#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"

ZR_DTI_DEFINE(nCollision::cScrCommonFilter, ZrObject, 0)

namespace nCollision {

namespace {

uint32_t getMask(void* owner) {
    return static_cast<cScrCommonFilter*>(owner)->getGroupMask();
}
void setMask(void* owner, uint32_t mask) {
    static_cast<cScrCommonFilter*>(owner)->setGroupMask(mask);
}
uint32_t getIndex(void* owner) {
    return static_cast<cScrCommonFilter*>(owner)->getGroupIndex();
}
void setIndex(void* owner, uint32_t index) {
    static_cast<cScrCommonFilter*>(owner)->setGroupIndex(static_cast<uint8_t>(index > 0xFF ? 0xFF : index));
}

} // namespace

void cScrCommonFilter::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    addFilterProperties(list, this, "mScrType", "ScrGroup", "ScrGroup(Index)");
}

void cScrCommonFilter::addFilterProperties(ZrPropertyList* list, cScrCommonFilter* filter, const char* typeName,
                                           const char* maskName, const char* indexName) {
    list->addField(typeName, ZrProperty::TYPE_U32, 0, filter, &filter->mScrType);
    list->addAccessor(maskName, ZrProperty::TYPE_U32, 0, filter, &getMask, &setMask);
    list->addAccessor(indexName, ZrProperty::TYPE_U32, 0, filter, &getIndex, &setIndex);
}

void cScrCommonFilter::setGroupIndex(uint8_t index) {
    mScrGroupIndex = index;
    mScrGroupMask = index < GROUP_NUM ? 1u << index : 1u;
}

void cScrCommonFilter::setGroupMask(uint32_t mask) {
    if (mask == 0) {
        mScrGroupMask = 1;
        mScrGroupIndex = 0;
        return;
    }
    const uint32_t i = static_cast<uint32_t>(__builtin_ctz(mask));
    mScrGroupMask = 1u << i;
    mScrGroupIndex = static_cast<uint8_t>(i);
}

} // namespace nCollision
