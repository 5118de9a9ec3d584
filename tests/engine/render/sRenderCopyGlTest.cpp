// The renderer's copies on the shader data exactly as the shader tool builds it
// (the database and the root package read back through their loaders, the
// package's own input layouts, nothing patched): the present, the copy quad
// and the frame cache find their shader and draw the right pixels with only
// what their callers bind (the source texture and the copy's function), and no
// key goes missing. Headless OpenGL through EGL; skipped where no OpenGL 4.5
// context can be made.

#include "ZrRenderTestFrame.h"
#include "tests/support/ZrTestSupport.h"

#include "engine/io/ZrMemoryStream.h"
#include "engine/render/cDraw.h"
#include "engine/render/sShader2.h"
#include "engine/render/scene/nDrawScene.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "engine/render/shader/nDrawTexture.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderPackage.h"
#include "platform/gpu/ZrGpuGlDevice.h"
#include "tools/shader_tool/cShaderBuilder.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

template <class R>
bool copyGlLoad(R& resource, std::vector<uint8_t> bytes) {
    ZrMemoryStream in(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    return resource.load(&in);
}

class sRenderCopyGlTest : public ::testing::Test {
protected:
    static constexpr uint32_t W = 8, H = 8;

    void SetUp() override {
        // The shader data first: the builder binds a shader system of its own while it runs.
        std::string error;
        ASSERT_TRUE(mBuilder.build(cShaderBuilder::getSourceFolder(), &error)) << error;
        mDevice = ZrGpuGlDevice::create(nullptr, &error);
        if (!mDevice) GTEST_SKIP() << "no OpenGL 4.5 context through EGL: " << error;
        ZrGpuDevice::setCurrent(mDevice.get());
        mRender = std::make_unique<ZrTestRender>(false);
        ASSERT_TRUE(copyGlLoad(mDb, mBuilder.getDatabaseBytes()));
        mShaders = std::make_unique<sShader2>();
        mShaders->bindObjects(&mDb);
        // Loaded with the database bound, the package makes its own input layouts.
        ASSERT_TRUE(copyGlLoad(mPackage, mBuilder.getPackageBytes()));
        mShaders->setPackage(sShader2::PACKAGE_ROOT, &mPackage);
        // A windowed screen of W x H.
        mRender->setScreenMode(false, {int32_t(W), int32_t(H)}, true);
        mRender->applyDisplayChanges();
        ASSERT_EQ(mRender->mScreenSize.mWidth, int32_t(W));

        mTarget = new nDraw::Texture();
        mTarget->initTexture2D(W, H, 1, 1, 7, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr);
        ASSERT_NE(mTarget->getTargetView(), nullptr);
        // A 2 x 2 source: red, green / blue, white.
        mSource = new nDraw::Texture();
        mSource->initTexture2D(2, 2, 1, 1, 7, nDraw::Buffer::USAGE_DEFAULT, 0, kTexels);
    }

    void TearDown() override {
        if (!mDevice) return;
        mShaders->setPackage(sShader2::PACKAGE_ROOT, nullptr);
        mRender->purge();
        if (mTarget) mTarget->release();
        if (mSource) mSource->release();
        mRender->purge();
        mPackage.clear();
        mShaders.reset();
        mRender.reset();
        ZrGpuDevice::setCurrent(nullptr);
    }

    /// Records one frame (`scene` and `overlay` in the renderer's passes) and executes it;
    /// no key may go missing on the way.
    void frame(const std::function<void(cDraw*)>& scene, const std::function<void(cDraw*)>& overlay = nullptr) {
        ZrLogCapture log;
        mRender->mScene = [&] { scene(mRender->getDraw()); };
        if (overlay) mRender->mOverlay = [&] { overlay(mRender->getDraw()); };
        mRender->kickFrame();
        mRender->move();
        mRender->waitFrame();
        mRender->mScene = nullptr;
        mRender->mOverlay = nullptr;
        for (const ZrLogCapture::Line& line : log.all())
            EXPECT_EQ(line.text.find("[SHADERKEY]"), std::string::npos) << line.text;
        EXPECT_EQ(mDevice->getGlErrorNum(), 0u) << (mDevice->getGlErrors().empty() ? "" : mDevice->getGlErrors()[0]);
    }

    /// Every pixel of `texture`: the source's texel stretched over `rect`, `outside` elsewhere.
    void expectSourceIn(ZrGpuTexture* texture, const sRender::Rect& rect, const uint8_t outside[4]) {
        const std::vector<uint8_t> pixels = mDevice->readTexture(texture, 0);
        ASSERT_EQ(pixels.size(), size_t(W) * H * 4);
        const int32_t rw = rect.mRight - rect.mLeft, rh = rect.mBottom - rect.mTop;
        for (int32_t y = 0; y < int32_t(H); ++y) {
            for (int32_t x = 0; x < int32_t(W); ++x) {
                const bool inside = x >= rect.mLeft && x < rect.mRight && y >= rect.mTop && y < rect.mBottom;
                const uint8_t* want =
                    inside ? kTexels + 4 * ((y - rect.mTop) * 2 / rh * 2 + (x - rect.mLeft) * 2 / rw) : outside;
                for (uint32_t c = 0; c < 4; ++c)
                    ASSERT_EQ(pixels[(size_t(y) * W + size_t(x)) * 4 + c], want[c])
                        << "pixel " << x << "," << y << " channel " << c;
            }
        }
    }

    static constexpr uint8_t kTexels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    cShaderBuilder mBuilder;
    std::unique_ptr<ZrGpuGlDevice> mDevice;
    std::unique_ptr<ZrTestRender> mRender;
    rShader2 mDb;
    std::unique_ptr<sShader2> mShaders;
    rShaderPackage mPackage;
    nDraw::Texture* mTarget = nullptr;
    nDraw::Texture* mSource = nullptr;
};

TEST_F(sRenderCopyGlTest, ThePresentShowsThePictureTheOverlayCopiedIntoThePrimaryScene) {
    // The primary scene, made as the targets make it.
    mRender->mbPrimaryScene = true;
    mRender->createPrimaryScene();
    ASSERT_NE(mRender->mpPrimaryScene, nullptr);
    nDraw::Texture* picture = mRender->mpPrimaryScene->mpPassResult[24];
    ASSERT_NE(picture, nullptr);
    const nDraw::RenderTargetView* back = mRender->getDisplay(0).mpBackBuffer;
    ASSERT_NE(back, nullptr);
    // The picture lands in the middle of the back buffer, black around it.
    mRender->mBackBufferSize = {int32_t(W), int32_t(H)};
    mRender->mPresentRect = {2, 2, 6, 6};
    mRender->mGamma = 1.0f;

    frame([](cDraw*) {},
          [&](cDraw* d) {
              // The overlay copies the source over the whole picture: the caller binds the
              // source and the plain copy, nothing else. The present's clear comes between
              // this quad and the present's, which must not read the clear's vertices.
              d->setRenderTarget(picture->getTargetView(), nullptr, 0);
              mRender->selectPlainCopy(d);
              mRender->bindCopySource(d, mSource);
              mRender->drawTexture(d, {0, 0, int32_t(W), int32_t(H)}, {0, 0, 2, 2}, {2, 2}, 0, false);
              EXPECT_NE(d->mState.mpShader, nullptr) << "the copy was not found";
          });
    EXPECT_NE(mRender->getDraw()->mState.mpShader, nullptr) << "the present's copy was not found";
    static constexpr uint8_t black[4] = {0, 0, 0, 255};
    expectSourceIn(back->mpResource, mRender->mPresentRect, black);
}

TEST_F(sRenderCopyGlTest, TheFrameCacheDrawsTheKeptFrameIntoALaterOne) {
    ASSERT_NE(mRender->mpFrameCacheBuffer, nullptr);
    const int32_t whole[4] = {0, 0, int32_t(W), int32_t(H)};
    // The first frame copies the source into the target; the capture keeps it.
    mRender->beginFrameCache();
    frame([&](cDraw* d) {
        d->setRenderTarget(mTarget->getTargetView(), nullptr, 0);
        mRender->selectPlainCopy(d);
        mRender->bindCopySource(d, mSource);
        mRender->drawTexture(d, {0, 0, int32_t(W), int32_t(H)}, {0, 0, 2, 2}, {2, 2}, 0, false);
        EXPECT_NE(d->mState.mpShader, nullptr) << "the copy was not found";
    });
    ASSERT_EQ(mRender->getFrameCacheState(), uint32_t(sRender::FRAME_CACHE_CAPTURED));
    expectSourceIn(mRender->mpFrameCacheBuffer->getDeviceTexture(), {0, 0, int32_t(W), int32_t(H)}, nullptr);

    // A later frame clears the target blue and draws the kept frame into a corner of it.
    static constexpr float blue[4] = {0, 0, 1, 1};
    static constexpr uint8_t blueBytes[4] = {0, 0, 255, 255};
    const sRender::Rect corner{4, 0, int32_t(W), 4};
    frame([&](cDraw* d) {
        d->setRenderTarget(mTarget->getTargetView(), nullptr, 0);
        d->setViewport(whole);
        d->clear(0x0F, blue, 1.0f, 0);
        mRender->drawFrameCache(d, &corner, nullptr);
        EXPECT_NE(d->mState.mpShader, nullptr) << "the frame cache's copy was not found";
    });
    expectSourceIn(mTarget->getDeviceTexture(), corner, blueBytes);
}

TEST_F(sRenderCopyGlTest, AMipChainDrawsEachLevelFromTheOneAbove) {
    // 4 x 4 with three levels, its quadrants red, green / blue, white (the source's texels);
    // the caller names the copy of one level as the downsample.
    const uint32_t downsample =
        cShaderBuilder::getFunctionKey(cShaderBuilder::INDEX_COPY_FUNCTION, cShaderBuilder::INDEX_COPY_LEVEL_FUNCTION);
    static constexpr uint8_t bytes[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    struct Case {
        bool mWork;
        bool mClearLast;
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(testing::Message() << "work " << c.mWork << " clear last " << c.mClearLast);
        auto* texture = new nDraw::Texture();
        texture->initTexture2D(4, 4, 3, 1, 7, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr);
        auto* work = new nDraw::Texture();
        work->initTexture2D(4, 4, 1, 1, 7, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr);
        ASSERT_NE(texture->getTargetView(2), nullptr);
        frame([&](cDraw* d) {
            // Level 0: the 2 x 2 source stretched over it, one quadrant a texel.
            d->setRenderTarget(texture->getTargetView(0), nullptr, 0);
            mRender->selectPlainCopy(d);
            mRender->bindCopySource(d, mSource);
            mRender->drawTexture(d, {0, 0, 4, 4}, {0, 0, 2, 2}, {2, 2}, 0, false);
            mRender->generateMipmaps(d, texture, c.mWork ? work : nullptr, downsample, c.mClearLast);
            EXPECT_NE(d->mState.mpShader, nullptr) << "the downsample was not found";
        });
        // Level 1: one texel per quadrant.
        const std::vector<uint8_t> level1 = mDevice->readTexture(texture->getDeviceTexture(), 1);
        ASSERT_EQ(level1.size(), 16u);
        for (uint32_t q = 0; q < 4; ++q)
            for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(level1[q * 4 + k], bytes[q][k]) << "texel " << q;
        // Level 2: cleared white on request, else a texel of level 1.
        const std::vector<uint8_t> level2 = mDevice->readTexture(texture->getDeviceTexture(), 2);
        ASSERT_EQ(level2.size(), 4u);
        bool found = false;
        for (uint32_t q = c.mClearLast ? 3 : 0; q < 4; ++q) found |= std::equal(level2.begin(), level2.end(), bytes[q]);
        EXPECT_TRUE(found) << int(level2[0]) << " " << int(level2[1]) << " " << int(level2[2]) << " " << int(level2[3]);
        mRender->purge();
        texture->release();
        work->release();
        mRender->purge();
    }
}

} // namespace
