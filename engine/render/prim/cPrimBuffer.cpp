#include "engine/render/prim/cPrimBuffer.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/render/sPrimitive.h"

ZR_DTI_DEFINE(cPrimBufferManager, cPrimObj, 0)
ZR_DTI_DEFINE(cPrimBuffer, cPrimObj, 0)

cPrimBufferManager::cPrimBufferManager(uint32_t bytes) {
    mpBase = static_cast<uint8_t*>(allocArray(DTI, bytes));
    mpCursor = mpBase;
    mTotalSize = mpBase ? bytes : 0;
}

cPrimBufferManager::~cPrimBufferManager() { freeArray(DTI, mpBase); }

void cPrimBufferManager::createProperty(ZrPropertyList* list) {
    cPrimObj::createProperty(list);
    list->addField("mTotalSize", ZrProperty::TYPE_U32, ZrProperty::ATTR_READONLY | ZrProperty::ATTR_NOSTORE, this,
                   &mTotalSize);
}

void cPrimBuffer::reset() {
    mSize = 0;
    mUsed = 0;
    mpBegin = nullptr;
    mpCursor = nullptr;
}

uint8_t* cPrimBuffer::alloc(uint32_t bytes) {
    sPrimitive* prim = sPrimitive::getInstance();
    uint32_t start = 0;
    const uint32_t granted = prim ? prim->allocVertex(&start, bytes) : 0;
    mSize = granted;
    mUsed = 0;
    mpBegin = granted ? prim->getVertexPointer(start) : nullptr;
    if (!mpBegin) mSize = 0;
    mpCursor = mpBegin;
    return mpBegin;
}

void* cPrimBuffer::lock(uint32_t bytes) {
    mLocked = 0;
    if (uint64_t(mUsed) + bytes > mSize) {
        alloc(BLOCK_SIZE);
        if (mSize < bytes) return nullptr;
    }
    mLocked = bytes;
    return mpCursor;
}

void cPrimBuffer::commit() {
    if (!mLocked) return;
    mpCursor += mLocked;
    mUsed += mLocked;
    mLocked = 0;
}
