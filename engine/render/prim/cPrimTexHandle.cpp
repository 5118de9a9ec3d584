#include "engine/render/prim/cPrimTexHandle.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/render/sPrimitive.h"

#include <new>

ZR_DTI_DEFINE(cPrimTexHandleManager, cPrimObj, 0)
ZR_DTI_DEFINE(cPrimTexHandle, cPrimObj, 0)

using namespace nPrim;

cPrimTexHandleManager::cPrimTexHandleManager(uint32_t max) {
    mpEntries = static_cast<TexSet*>(allocArray(DTI, size_t(max) * sizeof(TexSet)));
    if (!mpEntries) return;
    for (uint32_t i = 0; i < max; ++i) new (&mpEntries[i]) TexSet();
    mTextureMax = max;
    mCount = 1;
}

cPrimTexHandleManager::~cPrimTexHandleManager() { freeArray(DTI, mpEntries); }

void cPrimTexHandleManager::createProperty(ZrPropertyList* list) {
    cPrimObj::createProperty(list);
    list->addField("mTextureMax", ZrProperty::TYPE_U32, ZrProperty::ATTR_READONLY | ZrProperty::ATTR_NOSTORE, this,
                   &mTextureMax);
}

void cPrimTexHandle::reset() {
    mpEntries = nullptr;
    mCount = 0;
    mCapacity = 0;
    mFirstId = 0;
}

bool cPrimTexHandle::grow() {
    sPrimitive* prim = sPrimitive::getInstance();
    TexSet* entries = nullptr;
    uint32_t first = 0;
    const uint32_t granted = prim ? prim->reserveTexSets(&entries, &first, BLOCK_NUM) : 0;
    mpEntries = entries;
    mFirstId = first;
    mCapacity = entries ? granted : 0;
    mCount = 0;
    return mCapacity != 0;
}
