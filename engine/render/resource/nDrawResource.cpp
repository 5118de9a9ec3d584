#include "engine/render/resource/nDrawResource.h"

#include "engine/core/ZrCrc32.h"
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

void Resource::updateCRC(const void* data, uint32_t length) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t crc = 0xFFFFFFFFu;
    auto step = [&crc](uint8_t byte) { crc = (crc >> 8) ^ gCrc32Table.v[(crc ^ byte) & 0xFF]; };
    if (length % 4 != 0) {
        for (uint32_t i = 0; i < length; ++i) step(bytes[i]);
    } else {
        // Description records are read as words, each fed from its top byte down: the
        // same bytes give another value than the byte-wise path, which is all the same to
        // the CRC's one use, telling equal descriptions of one length apart from others.
        for (uint32_t i = 0; i < length; i += 4) {
            step(bytes[i + 3]);
            step(bytes[i + 2]);
            step(bytes[i + 1]);
            step(bytes[i]);
        }
    }
    mCRC = crc;
}

Buffer::Buffer(uint32_t usage) : mUsageType(usage) {
    if (usage == USAGE_RENDER_TARGET || usage == USAGE_DEPTH_STENCIL) {
        mbRestorable = true;
        if (sRender* render = sRender::getInstance()) render->registerBuffer(this);
    }
}

Buffer::~Buffer() {
    if (mUsageType == USAGE_RENDER_TARGET || mUsageType == USAGE_DEPTH_STENCIL) {
        if (sRender* render = sRender::getInstance()) render->unregisterBuffer(this);
    }
}

ZrGpuMap Buffer::getMapType(uint32_t mode) const {
    switch (mUsageType) {
    case USAGE_DYNAMIC:
        return mode == 3 ? ZrGpuMap::WRITE_DISCARD : mode == 4 ? ZrGpuMap::WRITE_NO_OVERWRITE : ZrGpuMap::NONE;
    case USAGE_STAGING:
    case USAGE_COPY: return ZrGpuMap::READ_WRITE;
    default: return ZrGpuMap::NONE;
    }
}

void Buffer::restoreDeviceObjects() {
    if (mUsageType == USAGE_RENDER_TARGET || mUsageType == USAGE_DEPTH_STENCIL) mbRestorable = true;
}

ZrGpuResource* Buffer::createStagingCopy(ZrGpuDevice* device, ZrGpuResource* resource) {
    constexpr uint32_t kReadWrite = CPU_ACCESS_READ | CPU_ACCESS_WRITE;
    ZrGpuResource* copy = nullptr;
    switch (device->getType(resource)) {
    case ZrGpuResourceType::BUFFER: {
        ZrGpuBufferDesc desc;
        if (!device->getBufferDesc(static_cast<ZrGpuBuffer*>(resource), &desc)) return nullptr;
        desc.mUsage = ZrGpuUsage::STAGING;
        desc.mBindFlags = 0;
        desc.mCpuAccess = kReadWrite;
        ZrGpuBuffer* pbuf = nullptr;
        sRender::checkResult(device->createBuffer(desc, nullptr, &pbuf),
                             "IRender->getDevice()->CreateBuffer(&desc,NULL,&pbuf)");
        copy = pbuf;
        break;
    }
    case ZrGpuResourceType::TEXTURE1D:
    case ZrGpuResourceType::TEXTURE2D:
    case ZrGpuResourceType::TEXTURE3D: {
        ZrGpuTextureDesc desc;
        if (!device->getTextureDesc(static_cast<ZrGpuTexture*>(resource), &desc)) return nullptr;
        desc.mUsage = ZrGpuUsage::STAGING;
        desc.mBindFlags = 0;
        desc.mCpuAccess = kReadWrite;
        static constexpr const char* kTexts[3] = {
            "IRender->getDevice()->CreateTexture1D(&desc,NULL,&ptex)",
            "IRender->getDevice()->CreateTexture2D(&desc,NULL,&ptex)",
            "IRender->getDevice()->CreateTexture3D(&desc,NULL,&ptex)",
        };
        ZrGpuTexture* ptex = nullptr;
        sRender::checkResult(device->createTexture(desc, nullptr, &ptex), kTexts[desc.mDimension - 1]);
        copy = ptex;
        break;
    }
    default: return nullptr;
    }
    if (copy) device->copyResource(copy, resource);
    return copy;
}

void Buffer::createProperty(ZrPropertyList* list) {
    using P = ZrProperty;
    Resource::createProperty(list);
    list->addAccessor("UsageType", P::TYPE_U32, P::ATTR_NOSTORE, this,
                      +[](void* owner) -> uint32_t { return static_cast<Buffer*>(owner)->mUsageType; }, nullptr);
}

} // namespace nDraw
