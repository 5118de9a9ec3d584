#include "engine/render/resource/nDrawResource.h"

#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/render/sRender.h"

ZR_DTI_DEFINE_ABSTRACT(nDraw::Resource, ZrObject, 0)
ZR_DTI_DEFINE(nDraw::Buffer, nDraw::Resource, 0)

namespace nDraw {

void Resource::createProperty(ZrPropertyList* list) {
    using P = ZrProperty;
    ZrObject::createProperty(list);
    list->addField("Resource", P::TYPE_GROUP, P::ATTR_HEADER | P::ATTR_NOSTORE, this, nullptr);
    list->addField("RefCount", P::TYPE_S32, P::ATTR_NOSTORE, this, &mRefCount);
    list->addField("mRefFrame", P::TYPE_S32, P::ATTR_NOSTORE, this, &mRefFrame);
    list->addField("mCRC", P::TYPE_U32, P::ATTR_NOSTORE, this, &mCRC);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}

bool Resource::tryAddRef() {
    int32_t count = mRefCount.load(std::memory_order_acquire);
    // Every value read, the first one included, is tested before the increment: an object
    // being released is never revived.
    while (count >= 0) {
        if (mRefCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) return true;
    }
    return false;
}

int32_t Resource::decRef() { return mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }

bool Resource::tryMarkReleasing(int32_t expected) {
    return mRefCount.compare_exchange_strong(expected, RELEASING, std::memory_order_acq_rel);
}

void Resource::release() {
    // Only the call that reaches exactly 0 goes on, so nothing is deleted twice.
    if (decRef() != 0) return;
    sRender* render = sRender::getInstance();
    if (render && mRefFrame.load(std::memory_order_acquire) >= render->getFrameStamp()) {
        render->deferRelease(this);
        return;
    }
    delete this;
}

void Buffer::createProperty(ZrPropertyList* list) {
    using P = ZrProperty;
    Resource::createProperty(list);
    list->addAccessor("UsageType", P::TYPE_U32, P::ATTR_NOSTORE, this,
                      +[](void* owner) -> uint32_t { return static_cast<Buffer*>(owner)->mUsageType; }, nullptr);
}

} // namespace nDraw
