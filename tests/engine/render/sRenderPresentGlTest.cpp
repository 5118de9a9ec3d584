// The renderer's textured quad (`sRender::drawTexture`) presented through the
// OpenGL backend (headless, through EGL) with the shader data the shader tool
// builds from the repository's GLSL programs: the quad's shader preparation
// finds the copy pass in the root package, and the pixels it leaves are the
// source texture's inside the present rectangle and black around it. Skipped
// where no OpenGL 4.5 context can be made.

#include "ZrRenderTestFrame.h"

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
        ASSERT_TRUE(presentGlLoad(mPackage, mBuilder.getPackageBytes()));
        expectNoGlError(); // every program's GLSL built

        // The root package as the draw sees it, each variant given its quad's vertex format
        // where the package brings none: the copy quad (x, y, u, v) is one element of four
        // floats; the target quad (x, y, z and a colour) POSITION of four floats and NORMAL
        // of three, as the engine's vertex format merges a run of seven floats.
        const ZrGpuInputElement copy{"POSITION", 0, ZrGpuFormat::R32G32B32A32_FLOAT, 0, 0};
        const ZrGpuInputElement fill[2] = {{"POSITION", 0, ZrGpuFormat::R32G32B32A32_FLOAT, 0, 0},
                                           {"NORMAL", 0, ZrGpuFormat::R32G32B32_FLOAT, 0, 16}};
        ASSERT_EQ(mDevice->createInputLayout(&copy, 1, &mCopyLayout), ZrGpuDevice::OK);
        ASSERT_EQ(mDevice->createInputLayout(fill, 2, &mFillLayout), ZrGpuDevice::OK);
        for (const cShaderBuilder::Built& b : mBuilder.getBuilt()) {
            const ShaderEntry* e = mPackage.findShader64(b.mKeyLow, b.mKeyHigh);
            ASSERT_NE(e, nullptr);
            ShaderEntry entry = *e;
            if (!entry.mpInputLayout)
                entry.mpInputLayout = b.mVariant.mPass == cShaderBuilder::PASS_COPY_TEXTURE ? mCopyLayout : mFillLayout;
            ASSERT_TRUE(mRoot.addShader(b.mKeyLow, b.mKeyHigh, entry));
        }
        mShaders->setPackage(sShader2::PACKAGE_ROOT, &mRoot);

        mTarget = new nDraw::Texture();
        mTarget->initTexture2D(W, H, 1, 1, 7, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr);
        ASSERT_NE(mTarget->getTargetView(), nullptr);
    }

    void TearDown() override {
        if (!mDevice) return;
        mShaders->setPackage(sShader2::PACKAGE_ROOT, nullptr);
        mRender->purge();
        mTarget->release();
        mRender->purge();
        mRoot.clear();
        mPackage.clear();
        mDevice->release(mCopyLayout);
        mDevice->release(mFillLayout);
        mShaders.reset();
        mRender.reset();
        ZrGpuDevice::setCurrent(nullptr);
    }

    void expectNoGlError() {
        EXPECT_EQ(mDevice->getGlErrorNum(), 0u) << (mDevice->getGlErrors().empty() ? "" : mDevice->getGlErrors()[0]);
    }

    /// Records `scene` into one frame and executes it.
    void frame(const std::function<void(cDraw*)>& scene) {
        mRender->mScene = [&] { scene(mRender->getDraw()); };
        mRender->kickFrame();
        mRender->move();
        mRender->waitFrame();
        mRender->mScene = nullptr;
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

    cShaderBuilder mBuilder;
    std::unique_ptr<ZrGpuGlDevice> mDevice;
    std::unique_ptr<ZrTestRender> mRender;
    rShader2 mDb;
    std::unique_ptr<sShader2> mShaders;
    rShaderPackage mPackage;
    rShaderPackage mRoot;
    ZrGpuInputLayout* mCopyLayout = nullptr;
    ZrGpuInputLayout* mFillLayout = nullptr;
    nDraw::Texture* mTarget = nullptr;
};

TEST_F(sRenderPresentGlTest, TheCopyQuadPresentsTheTextureInsideThePresentRectangle) {
    // A 2 x 2 source (red, green / blue, white), read through the copy's point sampler.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    auto* source = new nDraw::Texture();
    source->initTexture2D(2, 2, 1, 1, 7, nDraw::Buffer::USAGE_DEFAULT, 0, texels);

    mRender->mBackBufferSize = {int32_t(W), int32_t(H)};
    mRender->mPresentRect = {2, 2, 6, 6};
    frame([&](cDraw* d) {
        d->setRenderTarget(mTarget->getTargetView(), nullptr, 0);
        // What the caller of drawTexture binds: the source and the copy's function.
        mRender->selectPlainCopy(d);
        mRender->bindCopySource(d, source);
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
            return texels + 4 * ((y - 2) / 2 * 2 + (x - 2) / 2);
        },
        black);
    expectNoGlError();
    mRender->purge();
    source->release();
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
    mRender->mbPrimaryScene = true;
    mRender->setScreenMode(false, {int32_t(W), int32_t(H)}, true);
    mRender->applyDisplayChanges();
    ASSERT_NE(mRender->mpPrimaryScene, nullptr);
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

} // namespace
