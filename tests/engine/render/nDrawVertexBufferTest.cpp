// Vertex and index buffers, and the buffer base's map kinds, CRC and staging copies.

#include "engine/core/ZrCrc32.h"
#include "engine/render/resource/nDrawVertexBuffer.h"
#include "engine/render/sRender.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace {

class nDrawVertexBufferTest : public ::testing::Test {
protected:
    void SetUp() override { ZrGpuDevice::setCurrent(&mDevice); }
    void TearDown() override {
        EXPECT_EQ(mDevice.getLiveObjectNum(), 0u) << "device objects left behind";
        ZrGpuDevice::setCurrent(nullptr);
    }
    std::string id(const ZrGpuObject* o) const { return "#" + std::to_string(o->mGpuId); }

    ZrGpuRecordingDevice mDevice;
};

TEST_F(nDrawVertexBufferTest, ADynamicBufferLockedWholeMapsWithDiscard) {
    auto* vb = new nDraw::VertexBuffer(256, nDraw::Buffer::USAGE_DYNAMIC, nullptr);
    const std::string b = id(vb->getDeviceBuffer());
    auto* p = static_cast<uint8_t*>(vb->lock(3));
    ASSERT_NE(p, nullptr);
    std::memset(p, 7, 256);
    vb->unlock();
    EXPECT_EQ(mDevice.getLog(), (std::vector<std::string>{"createBuffer 256 usage 2 bind 0x1 cpu 0x10000 -> " + b,
                                                          "map " + b + " 0 type 4", "unmap " + b + " 0"}));
    EXPECT_EQ(mDevice.getBufferData(vb->getDeviceBuffer()), std::vector<uint8_t>(256, 7));
    // Mode 4 writes without overwriting; other modes have no direct map on a dynamic buffer.
    EXPECT_NE(vb->lock(4), nullptr);
    vb->unlock();
    EXPECT_EQ(mDevice.getLog("map").back(), "map " + b + " 0 type 5");
    vb->release();
    EXPECT_EQ(mDevice.getErrorNum(), 0u);
}

TEST_F(nDrawVertexBufferTest, ADefaultBufferLockedWholeUploadsItsBytesOnce) {
    auto* ib = new nDraw::IndexBuffer(64, nDraw::Buffer::USAGE_DEFAULT, nullptr);
    const std::string b = id(ib->getDeviceBuffer());
    mDevice.clearCalls();
    auto* p = static_cast<uint16_t*>(ib->lock(3));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ib->mpCpuCopy, p);
    std::iota(p, p + 32, uint16_t(0));
    ib->unlock();
    EXPECT_EQ(ib->mpCpuCopy, nullptr);
    // No map and no staging copy: one update of exactly the byte size.
    EXPECT_EQ(mDevice.getLog(), std::vector<std::string>{"updateSubresource " + b + " 0 pitch 64 64"});
    const std::vector<uint8_t> bytes = mDevice.getBufferData(ib->getDeviceBuffer());
    EXPECT_EQ(bytes[2], 1);
    EXPECT_EQ(bytes[62], 31);
    ib->release();
}

TEST_F(nDrawVertexBufferTest, AReadingLockGoesThroughAStagingCopy) {
    uint8_t init[16];
    std::iota(init, init + 16, uint8_t(100));
    for (const uint32_t usage : {uint32_t(nDraw::Buffer::USAGE_DEFAULT), uint32_t(nDraw::Buffer::USAGE_COPY)}) {
        auto* vb = new nDraw::VertexBuffer(16, usage, init);
        auto* p = static_cast<uint8_t*>(vb->lock(1));
        ASSERT_NE(p, nullptr) << usage;
        EXPECT_EQ(p[5], 105) << "the current contents are read";
        ASSERT_NE(vb->mpStagingBuffer, nullptr);
        p[5] = 1;
        vb->unlock();
        EXPECT_EQ(vb->mpStagingBuffer, nullptr);
        EXPECT_EQ(mDevice.getBufferData(vb->getDeviceBuffer())[5], 1) << "the change is in the device buffer";
        vb->release();
    }
    // Staging buffers map any mode for reading and writing.
    auto* staging = new nDraw::VertexBuffer(16, nDraw::Buffer::USAGE_STAGING, init);
    auto* p = static_cast<uint8_t*>(staging->lock(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 100);
    staging->unlock();
    EXPECT_EQ(mDevice.getLog("map").back(), "map " + id(staging->getDeviceBuffer()) + " 0 type 3");
    staging->release();
    EXPECT_EQ(mDevice.getErrorNum(), 0u);
}

TEST_F(nDrawVertexBufferTest, UnlockWithoutALockUnmapsTheDeviceBuffer) {
    auto* vb = new nDraw::VertexBuffer(16, nDraw::Buffer::USAGE_DYNAMIC, nullptr);
    mDevice.clearCalls();
    vb->unlock();
    EXPECT_EQ(mDevice.getLog(), std::vector<std::string>{"unmap " + id(vb->getDeviceBuffer()) +
                                                         " 0 = 0x80070057 ! subresource not mapped"});
    vb->release();
}

TEST_F(nDrawVertexBufferTest, TheTypeRecordMakesAnEmptyDefaultBuffer) {
    auto* vb = static_cast<nDraw::VertexBuffer*>(nDraw::VertexBuffer::DTI.newInstance());
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb->getUsageType(), 0u);
    EXPECT_EQ(vb->mSize, 0u);
    // A buffer of no bytes has no device object (the device would refuse it) and no lock.
    EXPECT_EQ(vb->getDeviceBuffer(), nullptr);
    EXPECT_EQ(vb->lock(3), nullptr);
    vb->release();
    EXPECT_EQ(mDevice.getErrorNum(), 0u);
}

TEST_F(nDrawVertexBufferTest, MapKindsFollowTheUsage) {
    struct Case {
        uint32_t mUsage;
        ZrGpuMap mModes[5]; ///< modes 0 to 4
    };
    using M = ZrGpuMap;
    const Case cases[] = {
        {0, {M::NONE, M::NONE, M::NONE, M::NONE, M::NONE}},
        {1, {M::NONE, M::NONE, M::NONE, M::WRITE_DISCARD, M::WRITE_NO_OVERWRITE}},
        {2, {M::NONE, M::NONE, M::NONE, M::NONE, M::NONE}},
        {3, {M::READ_WRITE, M::READ_WRITE, M::READ_WRITE, M::READ_WRITE, M::READ_WRITE}},
        {4, {M::READ_WRITE, M::READ_WRITE, M::READ_WRITE, M::READ_WRITE, M::READ_WRITE}},
        {5, {M::NONE, M::NONE, M::NONE, M::NONE, M::NONE}},
    };
    for (const Case& c : cases) {
        nDraw::Buffer b(c.mUsage);
        for (uint32_t mode = 0; mode < 5; ++mode) EXPECT_EQ(b.getMapType(mode), c.mModes[mode]) << c.mUsage << " " << mode;
    }
}

TEST_F(nDrawVertexBufferTest, TargetUsagesRegisterWithTheRendererForDeviceResets) {
    sRender render;
    const uint32_t before = render.getRegisteredBufferNum();
    {
        nDraw::Buffer plain(nDraw::Buffer::USAGE_DEFAULT);
        nDraw::Buffer target(nDraw::Buffer::USAGE_RENDER_TARGET);
        nDraw::Buffer depth(nDraw::Buffer::USAGE_DEPTH_STENCIL);
        EXPECT_FALSE(plain.mbRestorable);
        EXPECT_TRUE(target.mbRestorable);
        EXPECT_EQ(render.getRegisteredBufferNum(), before + 2);
        // A display change drops and restores their device objects.
        render.setScreenMode(false, {640, 480}, true);
        render.applyDisplayChanges();
        EXPECT_FALSE(target.mbLost);
        EXPECT_TRUE(depth.mbRestorable);
    }
    EXPECT_EQ(render.getRegisteredBufferNum(), before);
}

/// The CRC of `bytes` fed one by one in the given order, from all bits set.
uint32_t crcOfBytes(std::initializer_list<uint8_t> bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) crc = (crc >> 8) ^ gCrc32Table.v[(crc ^ b) & 0xFF];
    return crc;
}

TEST_F(nDrawVertexBufferTest, TheCrcReadsWordsMostSignificantByteFirst) {
    const uint8_t block[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0};
    nDraw::Buffer words, bytes;
    words.updateCRC(block, 12);
    bytes.updateCRC(block, 13);
    EXPECT_EQ(words.mCRC, crcOfBytes({4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9}));
    EXPECT_EQ(bytes.mCRC, crcOfBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0}));
    EXPECT_EQ(bytes.mCRC, calcCrc32Buffer(block, 13, 0xFFFFFFFFu));
    EXPECT_NE(words.mCRC, calcCrc32Buffer(block, 12, 0xFFFFFFFFu));
}

TEST_F(nDrawVertexBufferTest, AStagingCopyOfATextureKeepsItsShapeAndContents) {
    ZrGpuTextureDesc d;
    d.mWidth = 8;
    d.mHeight = 4;
    d.mLevelNum = 2;
    d.mArrayNum = 3;
    d.mFormat = ZrGpuFormat::R16G16_FLOAT;
    d.mBindFlags = BIND_SHADER_RESOURCE;
    std::vector<uint8_t> level0(8 * 4 * 4), level1(4 * 2 * 4);
    std::iota(level0.begin(), level0.end(), uint8_t(0));
    std::vector<ZrGpuSubresourceData> data;
    for (int s = 0; s < 3; ++s) {
        data.push_back({level0.data(), 32, 0});
        data.push_back({level1.data(), 16, 0});
    }
    ZrGpuTexture* source = nullptr;
    ASSERT_EQ(mDevice.createTexture(d, data.data(), &source), ZrGpuDevice::OK);
    auto* copy = static_cast<ZrGpuTexture*>(nDraw::Buffer::createStagingCopy(&mDevice, source));
    ASSERT_NE(copy, nullptr);
    const ZrGpuTextureDesc* c = mDevice.getDesc(copy);
    EXPECT_EQ(c->mWidth, 8u);
    EXPECT_EQ(c->mHeight, 4u);
    EXPECT_EQ(c->mLevelNum, 2u);
    EXPECT_EQ(c->mArrayNum, 3u);
    EXPECT_EQ(c->mFormat, ZrGpuFormat::R16G16_FLOAT);
    EXPECT_EQ(c->mSampleCount, 1u);
    EXPECT_EQ(c->mUsage, ZrGpuUsage::STAGING);
    EXPECT_EQ(c->mBindFlags, 0u);
    EXPECT_EQ(c->mCpuAccess, uint32_t(CPU_ACCESS_READ | CPU_ACCESS_WRITE));
    EXPECT_EQ(mDevice.getData(copy, 2), level0);
    // A resource of another device has no copy.
    ZrGpuRecordingDevice other;
    ZrGpuBufferDesc b;
    b.mByteWidth = 4;
    ZrGpuBuffer* foreign = nullptr;
    ASSERT_EQ(other.createBuffer(b, nullptr, &foreign), ZrGpuDevice::OK);
    EXPECT_EQ(nDraw::Buffer::createStagingCopy(&mDevice, foreign), nullptr);
    other.release(foreign);
    mDevice.release(copy);
    mDevice.release(source);
    EXPECT_EQ(mDevice.getErrorNum(), 0u);
}

} // namespace
