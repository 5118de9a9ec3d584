// The renderer's copies (`sRender::drawTexture`, the present, the frame cache,
// mip chains) through the OpenGL backend (headless, through EGL) on the shader
// data exactly as the shader tool builds it from the repository's GLSL
// programs (the database and the root package read back through their
// loaders, the package's own input layouts): each finds its shader with only
// what its caller binds (the source texture and the copy's function), no key
// goes missing, and the pixels are the source's. Skipped where no OpenGL 4.5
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
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace {

template <class R>
bool presentGlLoad(R& resource, std::vector<uint8_t> bytes) {
    ZrMemoryStream in(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    return resource.load(&in);
}

/// The GL device, a renderer, the tool-built database bound in a shader system, and its
/// package as the root package.
class sRenderPresentGlTest : public ::testing::Test {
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
        mRender->applyDisplayChanges();

        ASSERT_TRUE(presentGlLoad(mDb, mBuilder.getDatabaseBytes()));
        mShaders = std::make_unique<sShader2>();
        mShaders->bindObjects(&mDb);
        // Loaded with the database bound, the package makes its own input layouts.
        ASSERT_TRUE(presentGlLoad(mPackage, mBuilder.getPackageBytes()));
        expectNoGlError(); // every program's GLSL built
        mShaders->setPackage(sShader2::PACKAGE_ROOT, &mPackage);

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
        mTarget->release();
        if (mSource) mSource->release();
        mRender->purge();
        mPackage.clear();
        mShaders.reset();
        mRender.reset();
        ZrGpuDevice::setCurrent(nullptr);
    }

    void expectNoGlError() {
        EXPECT_EQ(mDevice->getGlErrorNum(), 0u) << (mDevice->getGlErrors().empty() ? "" : mDevice->getGlErrors()[0]);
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
        if (overlay) mRender->mOverlay = nullptr;
        for (const ZrLogCapture::Line& line : log.all())
            EXPECT_EQ(line.text.find("[SHADERKEY]"), std::string::npos) << line.text;
    }

    /// One frame whose scene stretches the source over `picture` and leaves the context on
    /// the target.
    void framePrimaryPicture(nDraw::Texture* picture) {
        frame([&](cDraw* d) {
            d->setRenderTarget(picture->getTargetView(), nullptr, 0);
            mRender->selectPlainCopy(d);
            mRender->bindCopySource(d, mSource);
            mRender->drawTexture(d, {0, 0, int32_t(W), int32_t(H)}, {0, 0, 2, 2}, {2, 2}, 0, false);
            d->setRenderTarget(mTarget->getTargetView(), nullptr, 0);
        });
    }

    /// A windowed screen of the target's size with the primary scene.
    void startPrimaryScene() {
        mRender->mbPrimaryScene = true;
        mRender->setScreenMode(false, {int32_t(W), int32_t(H)}, true);
        mRender->applyDisplayChanges();
        ASSERT_NE(mRender->mpPrimaryScene, nullptr);
    }

    /// Every pixel of the target: `inside(x, y)` gives the wanted RGBA or null for `outside`.
    void expectPixels(const std::function<const uint8_t*(uint32_t, uint32_t)>& inside, const uint8_t outside[4]) {
        const std::vector<uint8_t> pixels = mDevice->readTexture(mTarget->getDeviceTexture(), 0);
        ASSERT_EQ(pixels.size(), size_t(W) * H * 4);
        for (uint32_t y = 0; y < H; ++y) {
            for (uint32_t x = 0; x < W; ++x) {
                const uint8_t* want = inside(x, y);
                if (!want) want = outside;
                for (uint32_t c = 0; c < 4; ++c)
                    ASSERT_EQ(pixels[(y * W + x) * 4 + c], want[c]) << "pixel " << x << "," << y << " channel " << c;
            }
        }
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

TEST_F(sRenderPresentGlTest, TheCopyQuadPresentsTheTextureInsideThePresentRectangle) {
    // The 2 x 2 source, read through the copy's point sampler.
    mRender->mBackBufferSize = {int32_t(W), int32_t(H)};
    mRender->mPresentRect = {2, 2, 6, 6};
    frame([&](cDraw* d) {
        d->setRenderTarget(mTarget->getTargetView(), nullptr, 0);
        // What the caller of drawTexture binds: the source and the copy's function.
        mRender->selectPlainCopy(d);
        mRender->bindCopySource(d, mSource);
        const sRender::Rect whole{0, 0, int32_t(W), int32_t(H)};
        mRender->drawTexture(d, whole, {0, 0, 2, 2}, {2, 2}, 0, true);
        EXPECT_NE(d->mState.mpShader, nullptr) << "the copy pass was not found";
        EXPECT_EQ(d->mState.mInputKey[0], cShaderBuilder::getObjectId(cShaderBuilder::INDEX_LAYOUT_COPY_QUAD));
    });
    // Each texel covers 2 x 2 pixels of the 4 x 4 present rectangle; the rest is black.
    static constexpr uint8_t black[4] = {0, 0, 0, 255};
    expectPixels(
        [&](uint32_t x, uint32_t y) -> const uint8_t* {
            if (x < 2 || x >= 6 || y < 2 || y >= 6) return nullptr;
            return kTexels + 4 * ((y - 2) / 2 * 2 + (x - 2) / 2);
        },
        black);
    expectNoGlError();
}

TEST_F(sRenderPresentGlTest, TheFrameCacheKeepsTheCapturedFrameWhileLaterFramesChange) {
    // A screen of the target's size, so that the cache is made at that size.
    mRender->setScreenMode(false, {int32_t(W), int32_t(H)}, true);
    mRender->applyDisplayChanges();
    nDraw::Texture* cache = mRender->mpFrameCacheBuffer;
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->getWidth(), W);
    auto fill = [&](const float color[4]) {
        frame([&](cDraw* d) {
            d->setRenderTarget(mTarget->getTargetView(), nullptr, 0);
            const int32_t whole[4] = {0, 0, int32_t(W), int32_t(H)};
            d->setViewport(whole);
            d->clear(0x0F, color, 1.0f, 0);
        });
    };
    auto expectCache = [&](const uint8_t want[4]) {
        const std::vector<uint8_t> pixels = mDevice->readTexture(mRender->mpFrameCacheBuffer->getDeviceTexture(), 0);
        ASSERT_EQ(pixels.size(), size_t(W) * H * 4);
        for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], want[i % 4]) << "byte " << i;
    };
    static constexpr float red[4] = {1, 0, 0, 1};
    static constexpr float blue[4] = {0, 0, 1, 1};
    static constexpr uint8_t redBytes[4] = {255, 0, 0, 255};

    mRender->beginFrameCache();
    fill(red);
    EXPECT_EQ(mRender->getFrameCacheState(), uint32_t(sRender::FRAME_CACHE_CAPTURED));
    expectCache(redBytes);
    // A later frame draws something else: the cache still holds the captured one.
    fill(blue);
    expectCache(redBytes);
    expectNoGlError();
}

TEST_F(sRenderPresentGlTest, TheFillPassesWriteTheQuadsColourIntoEveryTarget) {
    // The passes a clear of one to four targets selects, drawn as the clear's quad is drawn
    // (positions TL, TR, BL, BR with z and a colour) over a corner of targets cleared blue.
    const uint32_t passes[4] = {cShaderBuilder::PASS_FILL1, cShaderBuilder::PASS_FILL2, cShaderBuilder::PASS_FILL3,
                                cShaderBuilder::PASS_FILL4};
    static constexpr uint8_t blue[4] = {0, 0, 255, 255};
    static constexpr uint8_t orange[4] = {255, 128, 0, 255};
    for (uint32_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        nDraw::Texture* targets[4] = {};
        nDraw::RenderTargetView* views[4] = {};
        for (uint32_t i = 0; i < n; ++i) {
            targets[i] = (new nDraw::Texture())->initTexture2D(W, H, 1, 1, 7, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr);
            views[i] = targets[i]->getTargetView();
            ASSERT_NE(views[i], nullptr);
        }
        frame([&](cDraw* d) {
            if (n == 1)
                d->setRenderTarget(views[0], nullptr, 0);
            else
                d->setRenderTargets(n, views, nullptr, 0);
            const int32_t whole[4] = {0, 0, int32_t(W), int32_t(H)};
            d->setViewport(whole);
            const float clearBlue[4] = {0, 0, 1, 1};
            d->clear(0x0F, clearBlue, 1.0f, 0);
            const int32_t corner[4] = {4, 0, int32_t(W), 4};
            d->setViewport(corner);
            cDraw::State& st = d->mState;
            st.mTechnique = cDraw::TECHNIQUE_TARGET_QUAD;
            st.mTechniquePass = uint8_t(passes[n - 1]);
            st.mInputKey[0] = cDraw::INPUT_TARGET_QUAD;
            st.mInput.mChanged = 1;
            st.mTargetFormats = 0;
            st.mShaderFlags = (st.mShaderFlags & ~(0xFFu << 21)) | (4u << 21) | 0x3;
            ASSERT_TRUE(d->applyShader()) << "the fill pass was not found";
            static constexpr float quad[4][7] = {{-1, 1, 0.5f, 1.0f, 0.5f, 0.0f, 1.0f},
                                                 {1, 1, 0.5f, 1.0f, 0.5f, 0.0f, 1.0f},
                                                 {-1, -1, 0.5f, 1.0f, 0.5f, 0.0f, 1.0f},
                                                 {1, -1, 0.5f, 1.0f, 0.5f, 0.0f, 1.0f}};
            void* vertices = d->allocVertex(4, 28);
            ASSERT_NE(vertices, nullptr);
            std::memcpy(vertices, quad, sizeof(quad));
            d->commitState();
        });
        for (uint32_t i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const std::vector<uint8_t> pixels = mDevice->readTexture(targets[i]->getDeviceTexture(), 0);
            ASSERT_EQ(pixels.size(), size_t(W) * H * 4);
            for (uint32_t y = 0; y < H; ++y) {
                for (uint32_t x = 0; x < W; ++x) {
                    const uint8_t* want = x >= 4 && y < 4 ? orange : blue;
                    for (uint32_t c = 0; c < 4; ++c)
                        ASSERT_LE(std::abs(int(pixels[(y * W + x) * 4 + c]) - int(want[c])), 1)
                            << "pixel " << x << "," << y << " channel " << c;
                }
            }
        }
        mRender->purge();
        for (uint32_t i = 0; i < n; ++i) targets[i]->release();
        mRender->purge();
    }
    expectNoGlError();
}

TEST_F(sRenderPresentGlTest, TheWindowedPresentRaisesThePictureToOneOverGamma) {
    // A windowed screen of the target's size, with the primary scene whose picture the
    // present copies into the back buffer.
    ASSERT_NO_FATAL_FAILURE(startPrimaryScene());
    ASSERT_FALSE(mRender->isFullScreen());
    const nDraw::RenderTargetView* back = mRender->getDisplay(0).mpBackBuffer;
    ASSERT_NE(back, nullptr);
    nDraw::Texture* picture = mRender->mpPrimaryScene->mpPassResult[24];
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->getTargetView(), nullptr);
    const sRender::Rect present = mRender->mPresentRect;
    ASSERT_LT(present.mTop, present.mBottom);

    // 0.5 grey is stored as 128; 2.2 gives (128 / 255)^(1 / 2.2) x 255 = 186.4.
    struct Case {
        float mGamma;
        int mGrey;
    };
    for (const Case& c : {Case{2.2f, 186}, Case{1.0f, 128}}) {
        SCOPED_TRACE(c.mGamma);
        mRender->mGamma = c.mGamma;
        mRender->mOverlay = [&] {
            cDraw* d = mRender->getDraw();
            // The overlay leaves the picture grey.
            d->setRenderTarget(picture->getTargetView(), nullptr, 0);
            const int32_t whole[4] = {0, 0, int32_t(W), int32_t(H)};
            d->setViewport(whole);
            static constexpr float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
            d->clear(0x0F, grey, 1.0f, 0);
        };
        frame([](cDraw*) {});
        mRender->mOverlay = nullptr;
        EXPECT_NE(mRender->getDraw()->mState.mpShader, nullptr) << "the present's copy was not found";
        EXPECT_EQ(mRender->mCopyGammaFunction,
                  cShaderBuilder::getFunctionKey(sRender::SLOT_COPY_FUNCTION, cShaderBuilder::INDEX_COPY_GAMMA_FUNCTION));

        const std::vector<uint8_t> pixels = mDevice->readTexture(back->mpResource, 0);
        ASSERT_EQ(pixels.size(), size_t(W) * H * 4);
        // The picture inside the present rectangle, black around it.
        for (int32_t y = 0; y < int32_t(H); ++y) {
            for (int32_t x = 0; x < int32_t(W); ++x) {
                const bool inside =
                    x >= present.mLeft && x < present.mRight && y >= present.mTop && y < present.mBottom;
                const uint8_t* p = &pixels[(size_t(y) * W + size_t(x)) * 4];
                for (uint32_t k = 0; k < 3; ++k)
                    ASSERT_NEAR(int(p[k]), inside ? c.mGrey : 0, 1) << "pixel " << x << "," << y << " channel " << k;
                ASSERT_EQ(p[3], 255) << "pixel " << x << "," << y;
            }
        }
    }
    expectNoGlError();
    mRender->purge();
}

TEST_F(sRenderPresentGlTest, ThePresentShowsThePictureTheOverlayCopiedIntoThePrimaryScene) {
    // A windowed screen of the target's size, with the primary scene.
    ASSERT_NO_FATAL_FAILURE(startPrimaryScene());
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

TEST_F(sRenderPresentGlTest, TheFrameCacheDrawsTheKeptFrameIntoALaterOne) {
    mRender->setScreenMode(false, {int32_t(W), int32_t(H)}, true);
    mRender->applyDisplayChanges();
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

TEST_F(sRenderPresentGlTest, AMipChainDrawsEachLevelFromTheOneAbove) {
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

TEST_F(sRenderPresentGlTest, APartialClearFillsOnlyItsViewportOnTheGpu) {
    // A clear of a viewport smaller than the target is drawn as its quad, with the fill pass
    // the clear prepares: inside red, the rest as the whole-target clear left it.
    static constexpr float blue[4] = {0, 0, 1, 1};
    static constexpr float red[4] = {1, 0, 0, 1};
    static constexpr uint8_t blueBytes[4] = {0, 0, 255, 255};
    static constexpr uint8_t redBytes[4] = {255, 0, 0, 255};
    const sRender::Rect part{2, 1, 6, 5};
    frame([&](cDraw* d) {
        d->setRenderTarget(mTarget->getTargetView(), nullptr, 0);
        const int32_t whole[4] = {0, 0, int32_t(W), int32_t(H)};
        d->setViewport(whole);
        d->clear(0x0F, blue, 1.0f, 0);
        const int32_t rect[4] = {part.mLeft, part.mTop, part.mRight, part.mBottom};
        d->setViewport(rect);
        d->clear(0x0F, red, 1.0f, 0);
        EXPECT_EQ(d->mState.mDrawMode & 0x1000u, 0u) << "the clear's shader was not found";
    });
    expectPixels(
        [&](uint32_t x, uint32_t y) -> const uint8_t* {
            const bool inside = int32_t(x) >= part.mLeft && int32_t(x) < part.mRight && int32_t(y) >= part.mTop &&
                                int32_t(y) < part.mBottom;
            return inside ? redBytes : nullptr;
        },
        blueBytes);
    expectNoGlError();
}

TEST_F(sRenderPresentGlTest, APartialClearOfOneChannelKeepsTheOthers) {
    // Write mask green only over a red target: the viewport turns yellow, the rest stays red.
    static constexpr float red[4] = {1, 0, 0, 1};
    static constexpr float green[4] = {0, 1, 0, 0};
    static constexpr uint8_t redBytes[4] = {255, 0, 0, 255};
    static constexpr uint8_t yellowBytes[4] = {255, 255, 0, 255};
    frame([&](cDraw* d) {
        d->setRenderTarget(mTarget->getTargetView(), nullptr, 0);
        const int32_t whole[4] = {0, 0, int32_t(W), int32_t(H)};
        d->setViewport(whole);
        d->clear(0x0F, red, 1.0f, 0);
        const int32_t left[4] = {0, 0, int32_t(W) / 2, int32_t(H)};
        d->setViewport(left);
        d->clear(0x02, green, 1.0f, 0);
    });
    expectPixels([&](uint32_t x, uint32_t) -> const uint8_t* { return x < W / 2 ? yellowBytes : nullptr; }, redBytes);
    expectNoGlError();
}

TEST_F(sRenderPresentGlTest, ACapturedFrameIsThePrimaryScenesPicture) {
    ASSERT_NO_FATAL_FAILURE(startPrimaryScene());
    nDraw::Texture* picture = mRender->mpPrimaryScene->mpPassResult[24];
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(mRender->mpFrameCacheBuffer, nullptr);
    // The scene leaves the source stretched over the picture and the context on another
    // target; the capture takes the picture.
    mRender->beginFrameCache();
    framePrimaryPicture(picture);
    ASSERT_EQ(mRender->getFrameCacheState(), uint32_t(sRender::FRAME_CACHE_CAPTURED));
    const std::vector<uint8_t> cached = mDevice->readTexture(mRender->mpFrameCacheBuffer->getDeviceTexture(), 0);
    EXPECT_EQ(cached, mDevice->readTexture(picture->getDeviceTexture(), 0));
    expectSourceIn(mRender->mpFrameCacheBuffer->getDeviceTexture(), {0, 0, int32_t(W), int32_t(H)}, nullptr);
    expectNoGlError();
}

TEST_F(sRenderPresentGlTest, APreparedClearAndCopyTakeTheirQuadsTagAndLeaveTheCallersRun) {
    // With the shader data loaded the quads are prepared as draws: one tag each (the clear or
    // copy command in the quad's place), a shader record of their own, the caller's run of
    // draws and its shader record untouched.
    nDraw::Texture* dest = new nDraw::Texture();
    dest->initTexture2D(W, H, 1, 1, 7, nDraw::Buffer::USAGE_DEFAULT, 0, nullptr);
    frame([&](cDraw* d) {
        d->setRenderTarget(mTarget->getTargetView(), nullptr, 0);
        const int32_t rect[4] = {1, 1, 5, 5};
        d->setViewport(rect);
        const nDraw::ShaderRecord* callerShader = d->mState.mpShaderRec;
        const uint32_t tagTop = d->mShaderTagTop;
        const uint32_t before = d->mTagNum;
        static constexpr float red[4] = {1, 0, 0, 1};
        d->clear(0x0F, red, 1.0f, 0);
        const int32_t pos[2] = {0, 0};
        d->copyTexture(rect, pos, dest, 0, 0);
        ASSERT_EQ(d->mTagNum, before + 2);
        EXPECT_EQ(d->mState.mpShaderRec, callerShader);
        EXPECT_EQ(d->mShaderTagTop, tagTop);
        EXPECT_EQ(d->mDrawFlags & 0x18u, 0u);

        const auto* clear = static_cast<const nDraw::ClearCommand*>(mRender->getCommand(d->mpTag[before].mOffset));
        ASSERT_NE(clear, nullptr);
        ASSERT_EQ(nDraw::getCommandKind(clear->mHeader), uint32_t(nDraw::COMMAND_CLEAR));
        const nDraw::DrawCommand* quad = clear->mpFallback;
        ASSERT_NE(quad, nullptr);
        EXPECT_EQ(quad->mArg[0], 4u);
        ASSERT_NE(quad->mpShader, nullptr);
        EXPECT_NE(quad->mpShader->mpShader, nullptr);
        EXPECT_EQ(quad->mpShader->mTechnique, 2u << 16 | 0xb55);
        ASSERT_NE(quad->mpTarget, nullptr);
        EXPECT_EQ(quad->mpTarget->mViewport[0], (sRender::Rect{1, 1, 5, 5}));

        const auto* copy = static_cast<const nDraw::CopyCommand*>(mRender->getCommand(d->mpTag[before + 1].mOffset));
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(nDraw::getCommandKind(copy->mHeader), uint32_t(nDraw::COMMAND_COPY));
        ASSERT_NE(copy->mpDraw, nullptr);
        EXPECT_EQ(copy->mpDraw->mArg[0], 4u);
        EXPECT_NE(copy->mpDraw->mpShader, nullptr);
    });
    expectNoGlError();
    dest->release();
}

TEST_F(sRenderPresentGlTest, ASceneCopyTakesThePrimaryScenesPictureScaledToItsTexture) {
    ASSERT_NO_FATAL_FAILURE(startPrimaryScene());
    nDraw::Texture* picture = mRender->mpPrimaryScene->mpPassResult[24];
    ASSERT_NE(picture, nullptr);
    // A texture of half the screen's side: the picture is drawn over the whole of it.
    auto* half = new nDraw::Texture();
    half->initTexture2D(W / 2, H / 2, 1, 1, 7, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr);
    const int owner = 0;
    ASSERT_TRUE(mRender->requestSceneCopy(half, &owner));
    framePrimaryPicture(picture);
    EXPECT_FALSE(mRender->isSceneCopyPending(&owner));
    // Each source texel covers a quarter of the picture, so a 2 x 2 block of the half texture.
    const std::vector<uint8_t> pixels = mDevice->readTexture(half->getDeviceTexture(), 0);
    ASSERT_EQ(pixels.size(), size_t(W / 2) * (H / 2) * 4);
    for (uint32_t y = 0; y < H / 2; ++y) {
        for (uint32_t x = 0; x < W / 2; ++x) {
            const uint8_t* want = kTexels + 4 * ((y * 2 / (H / 2)) * 2 + x * 2 / (W / 2));
            for (uint32_t c = 0; c < 4; ++c)
                ASSERT_EQ(pixels[(size_t(y) * (W / 2) + x) * 4 + c], want[c]) << "pixel " << x << "," << y;
        }
    }
    expectNoGlError();
    half->release();
}
