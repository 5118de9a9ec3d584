// Device memory stays out of the program's heaps: the copies a device keeps of
// buffers and textures, and the uploads the OpenGL device hands its driver, are
// taken from the C library, not through global new (allocator slot 1, the game's
// "Global" heap), which a 10 MiB vertex buffer would otherwise exhaust.

#include "engine/core/ZrAllocator.h"
#include "platform/gpu/ZrGpuGlDevice.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

/// Forwards to the default allocator and keeps the largest block asked for.
class ZrLargestBlockAllocator : public ZrAllocator {
public:
    void* allocateEx(uint32_t size, uint32_t alignment, uint32_t tag, uint32_t userData) override {
        mLargest = std::max(mLargest, size);
        return getDefault()->allocateEx(size, alignment, tag, userData);
    }
    void free(void* p) override { getDefault()->free(p); }
    uint32_t getSize(void* p) override { return getDefault()->getSize(p); }
    uint32_t mLargest = 0;
};

/// Makes a 10 MiB vertex buffer and a 1024 x 1024 texture with data on `device`, updates
/// both, maps the buffer, and releases them; answers the largest block global new gave
/// meanwhile.
uint32_t deviceMemoryLargestGlobalBlock(ZrGpuDevice& device) {
    constexpr uint32_t BUFFER_BYTES = 10u << 20;
    const std::vector<uint8_t> source(BUFFER_BYTES, 7);
    ZrLargestBlockAllocator counting;
    {
        ZrScopedAllocatorSlot slot(ZrAllocator::CATEGORY_GLOBAL, &counting);
        ZrGpuBufferDesc bd;
        bd.mByteWidth = BUFFER_BYTES;
        bd.mUsage = ZrGpuUsage::DYNAMIC;
        bd.mBindFlags = BIND_VERTEX_BUFFER;
        bd.mCpuAccess = CPU_ACCESS_WRITE;
        ZrGpuBuffer* buffer = nullptr;
        EXPECT_EQ(device.createBuffer(bd, source.data(), &buffer), ZrGpuDevice::OK);
        void* mapped = nullptr;
        EXPECT_EQ(device.map(buffer, 0, ZrGpuMap::WRITE_DISCARD, &mapped), ZrGpuDevice::OK);
        if (mapped) static_cast<uint8_t*>(mapped)[0] = 1;
        device.unmap(buffer, 0);

        ZrGpuTextureDesc td;
        td.mWidth = td.mHeight = 1024;
        td.mFormat = ZrGpuFormat::R8G8B8A8_UNORM;
        td.mBindFlags = BIND_SHADER_RESOURCE;
        const ZrGpuSubresourceData init{source.data(), 4096, 0};
        ZrGpuTexture* texture = nullptr;
        EXPECT_EQ(device.createTexture(td, &init, &texture), ZrGpuDevice::OK);
        device.updateSubresource(texture, 0, nullptr, source.data(), 4096, 0);
        device.flush();
        device.release(buffer);
        device.release(texture);
    }
    return counting.mLargest;
}

} // namespace

TEST(ZrGpuDeviceMemoryTest, BufferAndTextureContentsDoNotComeOutOfTheGlobalHeap) {
    ZrGpuRecordingDevice recording;
    EXPECT_LT(deviceMemoryLargestGlobalBlock(recording), 64u * 1024) << "the recording device";
    EXPECT_EQ(recording.getErrorNum(), 0u);

    std::string error;
    std::unique_ptr<ZrGpuGlDevice> gl = ZrGpuGlDevice::create(nullptr, &error);
    if (!gl) GTEST_SKIP() << "no OpenGL 4.5 context through EGL: " << error;
    EXPECT_LT(deviceMemoryLargestGlobalBlock(*gl), 64u * 1024) << "the OpenGL device";
    EXPECT_EQ(gl->getErrorNum(), 0u);
}
