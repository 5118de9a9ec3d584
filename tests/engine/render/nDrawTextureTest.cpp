#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/render/sRender.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "engine/render/shader/nDrawTexture.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"
#include "tests/engine/render/ZrRecordingDeviceTest.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <vector>

namespace {

class nDrawTextureTest : public ZrRecordingDeviceTest {};

TEST_F(nDrawTextureTest, LevelCountsAndPitches) {
    EXPECT_EQ(nDraw::Texture::calcLevelCount(1), 1u);
    EXPECT_EQ(nDraw::Texture::calcLevelCount(256), 9u);
    EXPECT_EQ(nDraw::Texture::calcLevelCount(255), 8u);
    EXPECT_EQ(nDraw::Texture::calcLevelCount(0), 0u);

    struct Case {
        uint32_t mWidth, mHeight, mLevel, mFormat, mPitch, mRows;
    };
    const Case cases[] = {
        {1, 1, 0, 19, 8, 1},      // BC1: one block of 8 bytes
        {1, 1, 0, 23, 16, 1},     // BC3: one block of 16
        {3, 5, 0, 7, 12, 5},      // 32 bits
        {3, 1, 0, 18, 4, 1},      // 8 bits, aligned up to 4 bytes
        {4, 4, 0, 50, 6, 4},      // 12 bits, not aligned
        {256, 64, 9, 7, 4, 1},    // past the smaller side: at least 1 x 1
        {20, 20, 1, 27, 48, 3},   // 10 x 10 in 16-byte blocks: 3 x 3
        {8, 8, 0, 60, 32, 8},     // outside the table: as format 0, 32 bits
    };
    for (const Case& c : cases) {
        uint32_t pitch, rows;
        nDraw::Texture::calcPitch(c.mWidth, c.mHeight, c.mLevel, c.mFormat, &pitch, &rows);
        EXPECT_EQ(pitch, c.mPitch) << "format " << c.mFormat << " width " << c.mWidth;
        EXPECT_EQ(rows, c.mRows) << "format " << c.mFormat << " width " << c.mWidth;
    }
    EXPECT_EQ(nDraw::Texture::getBitsPerPixel(1), 128u);
    EXPECT_EQ(nDraw::Texture::getBitsPerPixel(53), 0u);
    EXPECT_EQ(nDraw::Texture::getGpuFormat(35), ZrGpuFormat::BC3_UNORM_SRGB);
    EXPECT_EQ(nDraw::Texture::getGpuFormat(48), ZrGpuFormat::UNKNOWN);
    EXPECT_TRUE(nDraw::Texture::isBlockFormat(47));
    EXPECT_FALSE(nDraw::Texture::isBlockFormat(44));
}

TEST_F(nDrawTextureTest, InitialDataIsSplitIntoSubresourcesSlicesOutsideLevelsInside) {
    // Two slices of a 3 x 2 A8 texture with two levels: each level padded to 4-byte rows.
    // Sizes: level 0 = 4 x 2 = 8 bytes, level 1 = 4 x 1 = 4 bytes, 12 per slice.
    std::vector<uint8_t> data(24);
    std::iota(data.begin(), data.end(), uint8_t(0));
    auto* t = new nDraw::Texture();
    ASSERT_NE(t, nullptr);
    t->initTexture2D(3, 2, 2, 2, 18, 0, 0, data.data());
    ASSERT_NE(t->getDeviceTexture(), nullptr);
    EXPECT_EQ(t->getKind(), uint32_t(nDraw::Texture::KIND_2D_ARRAY));
    EXPECT_EQ(mDevice.getData(t->getDeviceTexture(), 0), (std::vector<uint8_t>{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(mDevice.getData(t->getDeviceTexture(), 1), (std::vector<uint8_t>{8}));
    EXPECT_EQ(mDevice.getData(t->getDeviceTexture(), 2), (std::vector<uint8_t>{12, 13, 14, 16, 17, 18}));
    EXPECT_EQ(mDevice.getData(t->getDeviceTexture(), 3), (std::vector<uint8_t>{20}));
    // An array's shader view shows its first slice.
    const ZrGpuShaderViewDesc* view = mDevice.getViewDesc(t->getShaderView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->mDimension, ZrGpuViewDimension::TEXTURE2DARRAY);
    EXPECT_EQ(view->mSliceNum, 1u);
    EXPECT_EQ(view->mLevelNum, 2u);
    t->release();
}

TEST_F(nDrawTextureTest, VolumeLevelsHoldAllTheirDepthSlices) {
    // 2 x 2 x 4 RGBA8 with two levels: level 0 is 4 slices of 16 bytes, level 1 two of 4.
    std::vector<uint8_t> data(64 + 8);
    std::iota(data.begin(), data.end(), uint8_t(0));
    auto* t = (new nDraw::Texture())->initTexture3D(2, 2, 4, 2, 1, 7, 0, 0, data.data());
    EXPECT_EQ(t->getKind(), uint32_t(nDraw::Texture::KIND_3D));
    EXPECT_EQ(t->getDepth(), 4u);
    EXPECT_EQ(mDevice.getData(t->getDeviceTexture(), 0), std::vector<uint8_t>(data.begin(), data.begin() + 64));
    EXPECT_EQ(mDevice.getData(t->getDeviceTexture(), 1), std::vector<uint8_t>(data.begin() + 64, data.end()));
    EXPECT_EQ(mDevice.getViewDesc(t->getShaderView())->mDimension, ZrGpuViewDimension::TEXTURE3D);
    t->release();
}

TEST_F(nDrawTextureTest, DescriptionFollowsKindUsageAndFormat) {
    // Cube map: six slices, square, cube view.
    auto* cube = (new nDraw::Texture())->initTexture2D(8, 8, 0, 6, 7, 0, nDraw::Texture::FLAG_CUBE, nullptr);
    EXPECT_EQ(cube->getKind(), uint32_t(nDraw::Texture::KIND_CUBE));
    EXPECT_EQ(cube->getLevelCount(), 4u); // 0 asks for the full chain
    EXPECT_TRUE(mDevice.getDesc(cube->getDeviceTexture())->mbCube);
    EXPECT_EQ(mDevice.getViewDesc(cube->getShaderView())->mDimension, ZrGpuViewDimension::TEXTURECUBE);
    cube->release();

    // An sRGB render target is created linear and written through encode mode 5.
    auto* target = (new nDraw::Texture())->initTexture2D(16, 16, 1, 1, 9, 2, 0, nullptr);
    EXPECT_TRUE(target->isSRGB());
    EXPECT_EQ(target->getDeviceFormat(), ZrGpuFormat::R8G8B8A8_UNORM);
    EXPECT_EQ((target->getFlags() >> 20) & 0xF, 5u);
    EXPECT_NE(target->getFlags() & nDraw::Texture::FLAG_SRGB_TARGET, 0u);
    EXPECT_EQ(mDevice.getDesc(target->getDeviceTexture())->mBindFlags, uint32_t(BIND_SHADER_RESOURCE | BIND_RENDER_TARGET));
    target->release();

    // The same format sampled keeps its sRGB device format and no encode mode.
    auto* plain = (new nDraw::Texture())->initTexture2D(16, 16, 1, 1, 9, 0, 0, nullptr);
    EXPECT_EQ(plain->getDeviceFormat(), ZrGpuFormat::R8G8B8A8_UNORM_SRGB);
    EXPECT_EQ((plain->getFlags() >> 20) & 0xF, 0u);
    plain->release();

    // Defaults of decode and encode modes come from the format; the caller's win.
    auto* packed = (new nDraw::Texture())->initTexture2D(4, 4, 1, 1, 37, 0, 0, nullptr);
    EXPECT_EQ((packed->getFlags() >> 12) & 0xFF, 15u);
    EXPECT_EQ((packed->getFlags() >> 20) & 0xF, 11u);
    EXPECT_EQ(packed->mCRC, 15u);
    packed->release();
    auto* own = (new nDraw::Texture())->initTexture2D(4, 4, 1, 1, 25, 0, 3u << 12, nullptr);
    EXPECT_EQ((own->getFlags() >> 12) & 0xFF, 3u);
    own->release();

    // A depth target that shaders may not read has no shader view.
    auto* depth = (new nDraw::Texture())->initTexture2D(16, 16, 1, 1, 15, 5, 0, nullptr);
    EXPECT_EQ(depth->getDeviceTexture(), nullptr);
    EXPECT_NE(depth->getDepthStencil(), nullptr);
    EXPECT_EQ(depth->getShaderView(), nullptr);
    ASSERT_EQ(depth->getDepthStencilViewNum(), 1u);
    EXPECT_NE(depth->getDepthStencilView(0)->mpView, nullptr);
    depth->release();
    auto* readable = (new nDraw::Texture())->initTexture2D(16, 16, 1, 1, 15, 5, nDraw::Texture::FLAG_READABLE_DEPTH, nullptr);
    ASSERT_NE(readable->getShaderView(), nullptr);
    EXPECT_EQ(mDevice.getViewDesc(readable->getShaderView())->mFormat, ZrGpuFormat::R24_UNORM_X8_TYPELESS);
    readable->release();

    // Multisampled: one level, samples from the mode, no data.
    auto* msaa = (new nDraw::Texture())->initTexture2D(16, 16, 1, 1, 7, 2, 2u << 8, nullptr);
    EXPECT_EQ(msaa->getKind(), uint32_t(nDraw::Texture::KIND_2D_MS));
    EXPECT_EQ(mDevice.getDesc(msaa->getDeviceTexture())->mSampleCount, 4u);
    msaa->release();
}

TEST_F(nDrawTextureTest, TargetsHaveAViewPerSubresource) {
    // A 2-slice array target with 3 levels: six views, level = i mod 3, slice = i / 3.
    auto* t = (new nDraw::Texture())->initTexture2D(32, 16, 3, 2, 7, 2, 0, nullptr);
    ASSERT_EQ(t->getTargetViewNum(), 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        const nDraw::RenderTargetView* v = t->getTargetView(i);
        ASSERT_NE(v, nullptr);
        ASSERT_NE(v->mpView, nullptr) << i;
        EXPECT_EQ(v->getWidth(), 32u >> (i % 3));
        EXPECT_EQ(v->getHeight(), 16u >> (i % 3));
        EXPECT_EQ(v->mpTexture, t);
        EXPECT_EQ(v->mpResource, t->getDeviceTexture());
    }
    const std::vector<std::string> views = mDevice.getLog("createRenderTargetView");
    ASSERT_EQ(views.size(), 6u);
    EXPECT_EQ(t->getTargetView(6), nullptr);
    t->release();

    // An sRGB target's views carry the sRGB bit and the encode mode.
    auto* srgb = (new nDraw::Texture())->initTexture2D(8, 8, 1, 1, 9, 2, 0, nullptr);
    ASSERT_EQ(srgb->getTargetViewNum(), 1u);
    EXPECT_TRUE(srgb->getTargetView(0)->isSRGB());
    EXPECT_EQ((srgb->getTargetView(0)->mFlags >> 20) & 0xF, 5u);
    EXPECT_EQ(srgb->getTargetView(0)->mFormat, ZrGpuFormat::R8G8B8A8_UNORM);
    srgb->release();

    // A multisampled depth target that shaders read: a colour texture of its size stands
    // in for reading, and the depth views look at the depth texture.
    auto* ms = (new nDraw::Texture())
                   ->initTexture2D(16, 16, 1, 1, 15, 5, nDraw::Texture::FLAG_READABLE_DEPTH | 2u << 8, nullptr);
    ASSERT_NE(ms->getDeviceTexture(), nullptr);
    ASSERT_NE(ms->getDepthStencil(), nullptr);
    EXPECT_NE(ms->getDeviceTexture(), ms->getDepthStencil());
    EXPECT_EQ(mDevice.getDesc(ms->getDeviceTexture())->mFormat, ZrGpuFormat::R8G8B8A8_UNORM);
    ASSERT_EQ(ms->getDepthStencilViewNum(), 1u);
    EXPECT_EQ(ms->getDepthStencilView(0)->mpResource, ms->getDepthStencil());
    ms->release();

    // One-dimensional arrays.
    auto* line = (new nDraw::Texture())->initTexture1D(64, 1, 4, 7, 0, 0, nullptr);
    EXPECT_EQ(line->getKind(), uint32_t(nDraw::Texture::KIND_1D_ARRAY));
    EXPECT_EQ(line->getHeight(), 1u);
    EXPECT_EQ(mDevice.getDesc(line->getDeviceTexture())->mDimension, 1u);
    EXPECT_EQ(mDevice.getViewDesc(line->getShaderView())->mDimension, ZrGpuViewDimension::TEXTURE1DARRAY);
    line->release();
}

TEST_F(nDrawTextureTest, MapsOfEachUsage) {
    // A default texture has no direct map: mode 3 hands out a block the unmap uploads.
    auto* t = (new nDraw::Texture())->initTexture2D(3, 2, 1, 1, 18, 0, 0, nullptr);
    uint32_t row = 0, depth = 0;
    auto* p = static_cast<uint8_t*>(t->map(0, 3, nullptr, &row, &depth));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(row, 4u); // 3 bytes aligned up to 4
    EXPECT_EQ(depth, 8u);
    EXPECT_EQ(t->map(0, 3, nullptr, &row, &depth), nullptr) << "mapped twice";
    for (uint32_t i = 0; i < 8; ++i) p[i] = uint8_t(10 + i);
    t->unmap(0);
    EXPECT_EQ(t->mpCpuCopy, nullptr);
    EXPECT_EQ(mDevice.getData(t->getDeviceTexture(), 0), (std::vector<uint8_t>{10, 11, 12, 14, 15, 16}));

    // Another mode reads through a staging copy, written back at the unmap.
    p = static_cast<uint8_t*>(t->map(0, 1, nullptr, &row, &depth));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(row, 3u); // the device's packed rows
    EXPECT_EQ(p[4], 15);
    p[0] = 99;
    t->unmap(0);
    EXPECT_EQ(mDevice.getData(t->getDeviceTexture(), 0)[0], 99);
    t->release();

    // Usage 4 keeps its staging copy and copies back only the given region.
    auto* copy = (new nDraw::Texture())->initTexture2D(4, 4, 1, 1, 7, 4, 0, nullptr);
    const uint32_t region[4] = {1, 1, 3, 2};
    auto* q = static_cast<uint8_t*>(copy->map(0, 1, region, &row, &depth));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(row, 16u);
    for (uint32_t i = 0; i < 64; ++i) q[i] = 0xAB;
    copy->unmap(0);
    const std::vector<uint8_t> after = mDevice.getData(copy->getDeviceTexture(), 0);
    ASSERT_EQ(after.size(), 64u);
    // The 2 x 1 region lands at the origin: pixels 0 and 1 of row 0, nothing else.
    EXPECT_EQ(after[0], 0xAB);
    EXPECT_EQ(after[4], 0xAB);
    EXPECT_EQ(after[8], 0);
    EXPECT_EQ(after[16], 0);
    ASSERT_NE(copy->map(0, 1, nullptr, &row, &depth), nullptr) << "the staging copy stays";
    copy->unmap(0);
    copy->release();

    // Multisampled textures never map.
    auto* ms = (new nDraw::Texture())->initTexture2D(4, 4, 1, 1, 7, 2, 1u << 8, nullptr);
    EXPECT_EQ(ms->map(0, 3, nullptr, &row, &depth), nullptr);
    EXPECT_EQ(row, 0u);
    ms->release();
}

TEST_F(nDrawTextureTest, CompatibilityComparesTheDescriptionButNotDecodeOrSamples) {
    auto make = [](uint32_t w, uint32_t format, uint32_t flags) {
        return (new nDraw::Texture())->initTexture2D(w, 8, 1, 1, format, 2, flags, nullptr);
    };
    nDraw::Texture* a = make(8, 7, 0);
    struct Case {
        const char* mName;
        nDraw::Texture* mOther;
        bool mCompatible;
    };
    const Case cases[] = {
        {"equal", make(8, 7, 0), true},
        {"decode mode", make(8, 7, 4u << 12), true},
        {"width", make(16, 7, 0), false},
        {"format", make(8, 45, 0), false},
        {"encode mode", make(8, 7, 3u << 20), false},
        {"screen relative", make(8, 7, nDraw::Texture::FLAG_SCREEN_RELATIVE), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a->isCompatible(*c.mOther), c.mCompatible) << c.mName;
        c.mOther->release();
    }
    a->release();
}

/// The width of a texture's device texture as the device has it.
uint32_t textureTestDeviceWidth(ZrGpuRecordingDevice& device, const nDraw::Texture* t) {
    const ZrGpuTextureDesc* d = device.getDesc(t->getDeviceTexture());
    return d ? d->mWidth : 0;
}

TEST(nDrawTexturePoolTest, EqualPooledTexturesShareOneDeviceTexture) {
    ZrGpuRecordingDevice device;
    ZrGpuDevice::setCurrent(&device);
    {
        sRender render;
        const uint32_t base = device.getLiveObjectNum();
        const nDraw::Texture::SharedDesc desc{"Scene", "Work", 64, 32, 1, 1, 7, 2, 0};
        auto* first = (new nDraw::Texture())->initShared(desc);
        EXPECT_TRUE(first->isPooled());
        EXPECT_EQ(first->getRefCount(), 2); // the holder's and the pool's
        auto* second = (new nDraw::Texture())->initShared(desc);
        EXPECT_EQ(second->getShared(), first);
        EXPECT_EQ(second->getDeviceTexture(), first->getDeviceTexture());
        EXPECT_EQ(second->getShaderView(), first->getShaderView());
        // Each has its own target views over the one texture.
        EXPECT_NE(second->getTargetView(0), first->getTargetView(0));
        EXPECT_EQ(second->getTargetView(0)->mpResource, first->getDeviceTexture());
        EXPECT_EQ(device.getLog("createTexture").size(), 1u);

        // Another owner shares it too; the same owner under another name does not; nor does
        // another description.
        auto* other = (new nDraw::Texture())->initShared({"Filter", "Blur", 64, 32, 1, 1, 7, 2, 0});
        EXPECT_EQ(other->getDeviceTexture(), first->getDeviceTexture());
        auto* secondName = (new nDraw::Texture())->initShared({"Scene", "Other", 64, 32, 1, 1, 7, 2, 0});
        EXPECT_NE(secondName->getDeviceTexture(), first->getDeviceTexture());
        auto* wider = (new nDraw::Texture())->initShared({"Filter", "Wide", 128, 32, 1, 1, 7, 2, 0});
        EXPECT_NE(wider->getDeviceTexture(), first->getDeviceTexture());
        // An owner that holds the texture already gets a texture of its own for its next name.
        auto* again = (new nDraw::Texture())->initShared({"Filter", "Glow", 64, 32, 1, 1, 7, 2, 0});
        EXPECT_NE(again->getDeviceTexture(), first->getDeviceTexture());
        EXPECT_EQ(render.getSharedTextureNum(), 6u);

        // Released by its holders, each leaves the pool; the shared one goes last.
        for (nDraw::Texture* t : {second, other, secondName, wider, again}) t->release();
        EXPECT_EQ(render.getSharedTextureNum(), 1u);
        first->release();
        EXPECT_EQ(render.getSharedTextureNum(), 0u);
        EXPECT_EQ(device.getLiveObjectNum(), base);

        // A texture found while it is being released is not shared.
        auto* closing = (new nDraw::Texture())->initShared(desc);
        ASSERT_TRUE(closing->tryMarkReleasing(2));
        auto* fresh = (new nDraw::Texture())->initShared(desc);
        EXPECT_EQ(fresh->getShared(), nullptr);
        EXPECT_NE(fresh->getDeviceTexture(), closing->getDeviceTexture());
        render.removeSharedTexture(closing);
        delete closing;
        fresh->release();
        EXPECT_EQ(render.getSharedTextureNum(), 0u);
    }
    EXPECT_EQ(device.getLiveObjectNum(), 0u);
    ZrGpuDevice::setCurrent(nullptr);
}

TEST(nDrawTexturePoolTest, DeviceResetsRemakeTargetsAndTheirSharers) {
    ZrGpuRecordingDevice device;
    ZrGpuDevice::setCurrent(&device);
    {
        sRender render;
        render.mScreenSize = {1280, 720};
        // A half-screen target and a texture sharing it; a depth target.
        const uint32_t flags = nDraw::Texture::FLAG_SCREEN_RELATIVE;
        auto* half = (new nDraw::Texture())->initTexture2D(640, 360, 1, 1, 7, 2, flags, nullptr);
        auto* sharer = (new nDraw::Texture())->initTexture2D(640, 360, 1, 1, 7, 2, flags, nullptr, half);
        ASSERT_EQ(sharer->getShared(), half);
        EXPECT_EQ(half->getRefCount(), 2);
        EXPECT_FLOAT_EQ(half->getScreenScaleX(), 0.5f);

        // Dropped: nothing of either is left on the device, descriptions kept.
        for (nDraw::Texture* t : {sharer, half}) {
            t->releaseDeviceObjects();
            t->mbLost = true;
        }
        EXPECT_EQ(half->getDeviceTexture(), nullptr);
        EXPECT_EQ(half->getTargetViewNum(), 0u);
        EXPECT_EQ(sharer->getShaderView(), nullptr);

        // Restored on a larger screen, the sharer first: it restores the shared one, which
        // takes the new screen size, then takes its objects anew.
        render.mScreenSize = {1920, 1080};
        sharer->restoreDeviceObjects();
        sharer->mbLost = false;
        EXPECT_FALSE(half->mbLost);
        ASSERT_NE(half->getDeviceTexture(), nullptr);
        EXPECT_EQ(half->getWidth(), 960u);
        EXPECT_EQ(half->getHeight(), 540u);
        EXPECT_EQ(sharer->getWidth(), 960u);
        EXPECT_EQ(sharer->getDeviceTexture(), half->getDeviceTexture());
        ASSERT_EQ(sharer->getTargetViewNum(), 1u);
        EXPECT_EQ(sharer->getTargetView(0)->getWidth(), 960u);
        EXPECT_EQ(textureTestDeviceWidth(device, half), 960u);
        // A second restore changes nothing.
        half->restoreDeviceObjects();
        EXPECT_EQ(sharer->getDeviceTexture(), half->getDeviceTexture());
        sharer->release();
        half->release();
        EXPECT_EQ(device.getErrorNum(), 0u);
    }
    EXPECT_EQ(device.getLiveObjectNum(), 0u);
    ZrGpuDevice::setCurrent(nullptr);
}

TEST(nDrawTexturePoolTest, AFullPoolRefusesCountsAndLeavesTexturesUnshared) {
    ZrGpuRecordingDevice device;
    ZrGpuDevice::setCurrent(&device);
    {
        sRender render;
        ZrLogCapture log;
        std::vector<nDraw::Texture*> held;
        for (uint32_t i = 0; i < sRender::SHARED_TEXTURE_NUM; ++i)
            held.push_back((new nDraw::Texture())->initShared({"Owner", "Name", 4, 4, 1, 1, 7, 0, 0}));
        EXPECT_EQ(render.getSharedTextureNum(), sRender::SHARED_TEXTURE_NUM);
        auto* late = (new nDraw::Texture())->initShared({"Owner", "Name", 4, 4, 1, 1, 7, 0, 0});
        EXPECT_EQ(render.getLostSharedTextureNum(), 1u);
        EXPECT_FALSE(late->isPooled());
        EXPECT_EQ(late->getRefCount(), 1);
        EXPECT_EQ(late->getShared(), held[0]); // it still found one to share
        late->release();
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "shared texture pool full"));
        // Textures still pooled at shutdown go with the renderer's pool reference.
        for (uint32_t i = 1; i < held.size(); ++i) held[i]->release();
        held[0]->release();
    }
    EXPECT_EQ(device.getLiveObjectNum(), 0u);
    ZrGpuDevice::setCurrent(nullptr);
}

TEST_F(nDrawTextureTest, PropertiesShowTheDescription) {
    auto* t = (new nDraw::Texture())->initTexture2D(64, 32, 3, 1, 23, 0, 0, nullptr);
    ZrPropertyList list;
    t->createProperty(&list);
    auto u32 = [&](const char* name) {
        ZrProperty* e = list.find(name);
        EXPECT_NE(e, nullptr) << name;
        return e ? e->getU32() : 0xDEADu;
    };
    EXPECT_EQ(u32("Width"), 64u);
    EXPECT_EQ(u32("Height"), 32u);
    EXPECT_EQ(u32("Depth"), 1u);
    EXPECT_EQ(u32("LevelCount"), 3u);
    EXPECT_EQ(u32("ArrayCount"), 1u);
    EXPECT_EQ(u32("Format"), 23u);
    EXPECT_EQ(u32("GPUFormat"), uint32_t(ZrGpuFormat::BC3_UNORM));
    EXPECT_EQ(u32("UsageType"), 0u);
    EXPECT_EQ(u32("RefCount"), 1u);
    // The level count's setter keeps the value; the mode setters write their bits only.
    list.find("LevelCount")->setU32(7);
    EXPECT_EQ(t->getLevelCount(), 3u);
    list.find("EncodeMode")->setU32(6);
    list.find("MSAAMode")->setU32(3);
    EXPECT_EQ(t->getFlags(), (6u << 20) | (3u << 8));
    t->release();
}

TEST_F(nDrawTextureTest, TheArrayCountIsReadOnlyThroughAnEmptySetterAndReadsItsWholeByte) {
    auto* t = (new nDraw::Texture())->initTexture2D(4, 4, 1, 255, 7, 0, 0, nullptr);
    ZrPropertyList list;
    t->createProperty(&list);
    ZrProperty* e = list.find("ArrayCount");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mType, ZrProperty::TYPE_U32);
    // Read only, and stored with the description: the setter exists and changes nothing.
    EXPECT_EQ(e->mAttr, ZrProperty::ATTR_READONLY | ZrProperty::ATTR_ACCESSOR);
    EXPECT_NE(e->mpSetter, nullptr);
    EXPECT_EQ(e->getU32(), 255u);
    EXPECT_EQ(t->getArrayCount(), 255u);
    e->setU32(3);
    EXPECT_EQ(t->getArrayCount(), 255u);
    t->release();
}

TEST_F(nDrawTextureTest, DeviceFailuresLeaveTheObjectWithoutDeviceTexture) {
    ZrLogCapture log;
    mDevice.failCreation(0x80000001); // a code the renderer only logs
    auto* t = (new nDraw::Texture())->initTexture2D(8, 8, 1, 1, 7, 0, 0, nullptr);
    EXPECT_EQ(t->getDeviceTexture(), nullptr);
    EXPECT_EQ(t->getShaderView(), nullptr);
    EXPECT_EQ(t->getWidth(), 8u);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Abort 0x80000001"));
    t->release();
}

/// Runs a result check in a child process whose fatal channel writes to stderr.
void checkToStderr(uint32_t code, const char* text) {
    ZrLog::setFatalCallback(
        [](const char* line, uint32_t) -> int32_t {
            std::fprintf(stderr, "[fatal]%s", line);
            return 0;
        },
        0);
    sRender::checkResult(code, text);
}

TEST(nDrawResultCheckDeathTest, KnownFailuresEndTheProgramWithTheirName) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkToStderr(0x887A0002, "IRender->getDevice()->CreateTexture2D(&desc,pinitdata,&ptex)"),
                ::testing::ExitedWithCode(1),
                "\\[fatal\\]DXGI_ERROR_NOT_FOUND : IRender->getDevice\\(\\)->CreateTexture2D");
    EXPECT_EXIT(checkToStderr(0x8007000E, "x"), ::testing::ExitedWithCode(1), "\\[fatal\\]ERR08 : Memory overrun.");
    EXPECT_EXIT(checkToStderr(0x887A0001, "x"), ::testing::ExitedWithCode(1), "\\[fatal\\]ERR09 : Unsupported function.");
    ZrLogCapture log;
    sRender::checkResult(0, "x");
    sRender::checkResult(1, "x");
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"Abort 0x1\n"});
}

TEST(nDrawResourceTest, ReleaseDeletesAtOnceOrAfterTheFrameThatUsedIt) {
    ZrGpuRecordingDevice device;
    ZrGpuDevice::setCurrent(&device);
    {
        sRender render;
        // The renderer's own device objects (swap chain, temporary buffers) stay throughout.
        const uint32_t base = device.getLiveObjectNum();
        render.mFrameStamp = 5;
        // Never drawn: gone at the last release.
        auto* fresh = (new nDraw::Texture())->initTexture2D(4, 4, 1, 1, 7, 0, 0, nullptr);
        EXPECT_TRUE(fresh->tryAddRef());
        fresh->release();
        EXPECT_EQ(device.getLiveObjectNum(), base + 2u);
        fresh->release();
        EXPECT_EQ(device.getLiveObjectNum(), base);

        // Drawn for frame 6: kept until the stamp has passed it.
        auto* used = (new nDraw::Texture())->initTexture2D(4, 4, 1, 1, 7, 0, 0, nullptr);
        used->mRefFrame = 6;
        used->release();
        EXPECT_EQ(render.getDeferredReleaseNum(), 1u);
        render.releaseDeferred();
        EXPECT_EQ(render.getDeferredReleaseNum(), 1u);
        render.mFrameStamp = 7;
        render.releaseDeferred();
        EXPECT_EQ(render.getDeferredReleaseNum(), 0u);
        EXPECT_EQ(device.getLiveObjectNum(), base);

        // Closed for sharing: no reference can be taken, and no release deletes it twice.
        auto* closing = (new nDraw::Texture())->initTexture2D(4, 4, 1, 1, 7, 0, 0, nullptr);
        EXPECT_FALSE(closing->tryMarkReleasing(2));
        EXPECT_TRUE(closing->tryMarkReleasing(1));
        EXPECT_FALSE(closing->tryAddRef());
        EXPECT_EQ(closing->getRefCount(), nDraw::Resource::RELEASING);
        closing->release();
        EXPECT_EQ(device.getLiveObjectNum(), base + 2u);
        delete closing;

        // Whatever still waits when the renderer goes is deleted with it.
        auto* late = (new nDraw::Texture())->initTexture2D(4, 4, 1, 1, 7, 0, 0, nullptr);
        late->mRefFrame = 100;
        late->release();
    }
    EXPECT_EQ(device.getLiveObjectNum(), 0u);
    EXPECT_EQ(device.getErrorNum(), 0u);
    ZrGpuDevice::setCurrent(nullptr);
}

} // namespace
