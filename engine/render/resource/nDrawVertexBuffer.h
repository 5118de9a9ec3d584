#pragma once
// Vertex and index buffers: one device buffer each, made with a byte size, a
// usage kind and optional initial contents, whose contents the CPU reaches
// through `lock` and `unlock`.
//
//   auto* vb = new nDraw::VertexBuffer(bytes, nDraw::Buffer::USAGE_DYNAMIC, nullptr);
//   if (void* p = vb->lock(3)) { ...write all bytes...; vb->unlock(); }
//   vb->release();
//
// A lock takes one of three roads, remembered by which pointer is set until the
// unlock:
//   - a direct map, when the device object may be mapped (dynamic: mode 3
//     discards, mode 4 writes without overwriting; staging: any mode);
//   - mode 3 otherwise: a CPU-side copy from the TEMPORARY allocator, uploaded
//     whole by one update at the unlock (nothing is read back);
//   - any other mode otherwise: a staging copy of the current contents, mapped
//     for reading and writing and copied back at the unlock.
// One lock may be open at a time, on one thread. Index buffers carry no index
// format: the code that binds one chooses it.

#include "engine/render/resource/nDrawResource.h"

namespace nDraw {

class VertexBuffer : public Buffer {
    ZR_DTI_DECLARE(VertexBuffer)

    /// What the type record makes: usage 0, no device buffer.
    VertexBuffer();
    /// A buffer of `size` bytes of usage kind `usage`, with `init` (null: undefined contents).
    VertexBuffer(uint32_t size, uint32_t usage, const void* init);
    /// Releases the device buffer (an open lock must have been closed).
    ~VertexBuffer() override;

    /// Records the size and creates the device buffer (none for size 0).
    void create(uint32_t size, const void* init);
    /// A writable pointer to the contents, or null when the device refused.
    [[nodiscard]] void* lock(uint32_t mode);
    void unlock();

    [[nodiscard]] ZrGpuBuffer* getDeviceBuffer() const { return mpVertexBuffer; }

    ZrGpuDevice* mpDevice = nullptr;
    ZrGpuBuffer* mpVertexBuffer = nullptr;
    ZrGpuBuffer* mpStagingBuffer = nullptr; ///< between a lock through a staging copy and its unlock
};

class IndexBuffer : public Buffer {
    ZR_DTI_DECLARE(IndexBuffer)

    IndexBuffer();
    IndexBuffer(uint32_t size, uint32_t usage, const void* init);
    ~IndexBuffer() override;

    void create(uint32_t size, const void* init);
    [[nodiscard]] void* lock(uint32_t mode);
    void unlock();

    [[nodiscard]] ZrGpuBuffer* getDeviceBuffer() const { return mpIndexBuffer; }

    ZrGpuDevice* mpDevice = nullptr;
    ZrGpuBuffer* mpIndexBuffer = nullptr;
    ZrGpuBuffer* mpStagingBuffer = nullptr;
};

} // namespace nDraw
