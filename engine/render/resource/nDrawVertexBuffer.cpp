#include "engine/render/resource/nDrawVertexBuffer.h"

#include "engine/core/ZrAllocator.h"
#include "engine/render/sRender.h"

ZR_DTI_DEFINE(nDraw::VertexBuffer, nDraw::Buffer, 0)

ZR_DTI_DEFINE(nDraw::IndexBuffer, nDraw::Buffer, 0)

namespace nDraw {

namespace {

/// Device usage and CPU access of a buffer's usage kind.
void geomBufferUsage(uint32_t usage, ZrGpuBufferDesc* desc) {
    switch (usage) {
    case Buffer::USAGE_DYNAMIC:
        desc->mUsage = ZrGpuUsage::DYNAMIC;
        desc->mCpuAccess = CPU_ACCESS_WRITE;
        break;
    case Buffer::USAGE_STAGING:
        desc->mUsage = ZrGpuUsage::STAGING;
        desc->mCpuAccess = CPU_ACCESS_READ | CPU_ACCESS_WRITE;
        desc->mBindFlags = 0; // a staging buffer binds nothing
        break;
    default:
        desc->mUsage = ZrGpuUsage::DEFAULT;
        desc->mCpuAccess = 0;
        break;
    }
}

/// Creates the device buffer of a vertex or index buffer; null for size 0 or a refusal.
ZrGpuBuffer* geomBufferCreate(Buffer& self, ZrGpuDevice* device, uint32_t bind, uint32_t size, const void* init,
                              const char* text) {
    self.mpCpuCopy = nullptr;
    self.mSize = size;
    // A buffer of no bytes has no device object: the device would refuse it as invalid,
    // and the type record makes such buffers.
    if (size == 0) return nullptr;
    ZrGpuBufferDesc desc;
    desc.mByteWidth = size;
    desc.mBindFlags = bind;
    geomBufferUsage(self.mUsageType, &desc);
    ZrGpuBuffer* buffer = nullptr;
    sRender::checkResult(device->createBuffer(desc, init, &buffer), text);
    return buffer;
}

void* geomBufferLock(Buffer& self, ZrGpuDevice* device, ZrGpuBuffer* buffer, ZrGpuBuffer*& staging, uint32_t mode,
                     const char* mapText) {
    if (!buffer) return nullptr;
    // Only dynamic and staging objects may be mapped by the device; a copy usage (4) maps
    // for reading and writing by the table, but its device object has default usage and
    // would refuse, so it takes the CPU-side or staging road like a default buffer.
    const ZrGpuMap direct = self.getMapType(mode);
    const bool mappable = self.mUsageType == Buffer::USAGE_DYNAMIC || self.mUsageType == Buffer::USAGE_STAGING;
    if (direct != ZrGpuMap::NONE && mappable) {
        void* p = nullptr;
        sRender::checkResult(device->map(buffer, 0, direct, &p), mapText);
        return p;
    }
    if (mode == 3) {
        // The whole contents are written: nothing is read back, one update at the unlock.
        self.mpCpuCopy = gZrAllocatorTable[ZrAllocator::CATEGORY_TEMPORARY]->allocate(self.mSize, 16);
        return self.mpCpuCopy;
    }
    staging = static_cast<ZrGpuBuffer*>(Buffer::createStagingCopy(device, buffer));
    if (!staging) return nullptr;
    void* p = nullptr;
    sRender::checkResult(device->map(staging, 0, ZrGpuMap::READ_WRITE, &p),
                         "mpStagingBuffer->Map(D3D10_MAP_READ_WRITE,0,&pbuf)");
    return p;
}

void geomBufferUnlock(Buffer& self, ZrGpuDevice* device, ZrGpuBuffer* buffer, ZrGpuBuffer*& staging) {
    if (!device) return;
    if (staging) {
        device->unmap(staging, 0);
        device->copyResource(buffer, staging);
        device->release(staging);
        staging = nullptr;
    } else if (self.mpCpuCopy) {
        device->updateSubresource(buffer, 0, nullptr, self.mpCpuCopy, self.mSize, self.mSize);
        gZrAllocatorTable[ZrAllocator::CATEGORY_TEMPORARY]->free(self.mpCpuCopy);
        self.mpCpuCopy = nullptr;
    } else if (buffer) {
        device->unmap(buffer, 0);
    }
}

} // namespace

VertexBuffer::VertexBuffer() : Buffer(USAGE_DEFAULT) { create(0, nullptr); }

VertexBuffer::VertexBuffer(uint32_t size, uint32_t usage, const void* init) : Buffer(usage) { create(size, init); }

VertexBuffer::~VertexBuffer() {
    if (mpDevice) mpDevice->release(mpVertexBuffer);
}

void VertexBuffer::create(uint32_t size, const void* init) {
    mpStagingBuffer = nullptr;
    mpDevice = sRender::getDevice();
    mpVertexBuffer = geomBufferCreate(*this, mpDevice, BIND_VERTEX_BUFFER, size, init,
                                      "IRender->getDevice()->CreateBuffer(&desc,pinitvalues? &data : NULL,&mpVertexBuffer)");
}

void* VertexBuffer::lock(uint32_t mode) {
    return geomBufferLock(*this, mpDevice, mpVertexBuffer, mpStagingBuffer, mode, "mpVertexBuffer->Map(dmap,0,&pbuf)");
}

void VertexBuffer::unlock() { geomBufferUnlock(*this, mpDevice, mpVertexBuffer, mpStagingBuffer); }

IndexBuffer::IndexBuffer() : Buffer(USAGE_DEFAULT) { create(0, nullptr); }

IndexBuffer::IndexBuffer(uint32_t size, uint32_t usage, const void* init) : Buffer(usage) { create(size, init); }

IndexBuffer::~IndexBuffer() {
    if (mpDevice) mpDevice->release(mpIndexBuffer);
}

void IndexBuffer::create(uint32_t size, const void* init) {
    mpStagingBuffer = nullptr;
    mpDevice = sRender::getDevice();
    mpIndexBuffer = geomBufferCreate(*this, mpDevice, BIND_INDEX_BUFFER, size, init,
                                     "IRender->getDevice()->CreateBuffer(&desc,pinitvalues? &data : NULL,&mpIndexBuffer)");
}

void* IndexBuffer::lock(uint32_t mode) {
    return geomBufferLock(*this, mpDevice, mpIndexBuffer, mpStagingBuffer, mode, "mpIndexBuffer->Map(dmap,0,&pbuf)");
}

void IndexBuffer::unlock() { geomBufferUnlock(*this, mpDevice, mpIndexBuffer, mpStagingBuffer); }

} // namespace nDraw
