// The scene target set: which targets a description makes, which of them are
// shared between scenes, and the pass table the draw context binds from.

#include "ZrRenderTestFrame.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/render/scene/nDrawScene.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "engine/render/shader/nDrawTexture.h"

namespace {

using nDraw::Scene;
using nDraw::Texture;

class nDrawSceneTest : public ZrRenderFrameTest {
protected:
    /// A renderer whose device offers 4 samples (mode 2) for the 8-bit colour format only.
    void startWithMultisample() {
        mDevice.setQualityLevels(ZrGpuFormat::R8G8B8A8_UNORM, 4, 1);
        start(false);
    }

    static Scene* make(uint32_t w, uint32_t h, uint32_t flags, uint32_t msaa = 0, uint32_t accumNum = 1,
                       uint32_t colorMode = 0, uint32_t transMode = 0) {
        return new Scene(w, h, colorMode, msaa, flags, 0.0f, 0xFF404040, accumNum, 3, transMode);
    }

    static uint32_t samplesOf(const Texture* t) {
        return t && (t->getKind() == Texture::KIND_2D_MS) ? (t->getFlags() >> 8) & 0xF : 0;
    }
};

TEST_F(nDrawSceneTest, TwoDeferredScenesOfOneSizeShareTheirNamedTargets) {
    start(false);
    const uint32_t pooled = mRender->getSharedTextureNum();
    const uint32_t live = mDevice.getLiveObjectNum();
    Scene* a = make(64, 32, Scene::FLAG_DEFERRED | Scene::FLAG_LIGHT_MASK);
    Scene* b = make(64, 32, Scene::FLAG_DEFERRED | Scene::FLAG_LIGHT_MASK);
    Scene* other = make(32, 32, Scene::FLAG_DEFERRED | Scene::FLAG_LIGHT_MASK);
    ASSERT_NE(a->mpGBuffer, nullptr);
    ASSERT_NE(b->mpGBuffer, nullptr);
    // The second scene's named targets use the first one's device textures.
    for (auto member : {&Scene::mpGBuffer, &Scene::mpLightMask, &Scene::mpLightAccumulation0, &Scene::mpZPrepass}) {
        ASSERT_NE(a->*member, nullptr);
        ASSERT_NE(b->*member, nullptr);
        EXPECT_EQ((b->*member)->getShared(), a->*member);
        EXPECT_EQ((b->*member)->getDeviceTexture(), (a->*member)->getDeviceTexture());
    }
    // Targets of their own, and shared ones of another size, stay apart.
    EXPECT_NE(a->mpRTMainTarget->getDeviceTexture(), b->mpRTMainTarget->getDeviceTexture());
    EXPECT_EQ(other->mpGBuffer->getShared(), nullptr);
    EXPECT_NE(a->mpGBuffer->getDeviceTexture(), other->mpGBuffer->getDeviceTexture());
    // The scene's reference, the pool's and the sharing texture's.
    EXPECT_EQ(a->mpGBuffer->getRefCount(), 3);

    // A shared target lives as long as a scene refers to it.
    Texture* gbuffer = a->mpGBuffer;
    a->release();
    EXPECT_EQ(gbuffer->getRefCount(), 2);
    EXPECT_EQ(b->mpGBuffer->getDeviceTexture(), gbuffer->getDeviceTexture());
    EXPECT_EQ(b->mpGBuffer->getWidth(), 64u);
    b->release();
    other->release();
    EXPECT_EQ(mRender->getSharedTextureNum(), pooled);
    EXPECT_EQ(mDevice.getLiveObjectNum(), live);
}

TEST_F(nDrawSceneTest, DeferredLightingTurnsMultisamplingOff) {
    startWithMultisample();
    Scene* plain = make(64, 32, 0, 2);
    EXPECT_EQ(plain->mMSAAMode, 2u);
    EXPECT_EQ(samplesOf(plain->mpRTMainTarget), 2u);
    EXPECT_EQ(samplesOf(plain->mpRTDepthStencil), 2u);
    EXPECT_NE(plain->mpRTDepthStencil, plain->mpDepthStencil);
    EXPECT_EQ(samplesOf(plain->mpMainTarget), 0u); // the resolved copy
    EXPECT_EQ(plain->mpPassTarget[17][0], plain->mpRTMainTarget);

    Scene* deferred = make(64, 32, Scene::FLAG_DEFERRED, 2);
    EXPECT_EQ(deferred->mMSAAMode, 0u);
    EXPECT_EQ(samplesOf(deferred->mpRTMainTarget), 0u);
    EXPECT_EQ(deferred->mpRTDepthStencil, deferred->mpDepthStencil);
    EXPECT_EQ(deferred->mpDepthStencil->getRefCount(), 2);

    // A mode the device does not offer for the main format is dropped too (float main
    // target of colour mode 2).
    Scene* unsupported = make(64, 32, 0, 2, 1, 2);
    EXPECT_EQ(unsupported->mMSAAMode, 0u);
    EXPECT_EQ(unsupported->mpRTMainTarget->getFormat(), 38u);
    EXPECT_EQ(unsupported->mpPostTarget->getFormat(), 6u);
    for (Scene* s : {plain, deferred, unsupported}) mResources.push_back(s);
}

TEST_F(nDrawSceneTest, ThePassTableFollowsTheFeatureBits) {
    struct Case {
        const char* mName;
        uint32_t mFlags;
        uint32_t mAccumNum;
        uint32_t mTransMode;
    };
    const Case cases[] = {
        {"plain", 0, 1, 0},
        {"readable depth", Scene::FLAG_READABLE_DEPTH, 1, 0},
        {"deferred, two accumulations", Scene::FLAG_DEFERRED, 2, 0},
        {"transparent, half size", Scene::FLAG_DEFERRED | Scene::FLAG_TRANSPARENT_DEFERRED, 1, 0},
        {"transparent, full size", Scene::FLAG_DEFERRED | Scene::FLAG_TRANSPARENT_DEFERRED, 2, 2},
        {"reduction", Scene::FLAG_REDUCTION, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Scene* s = make(64, 32, c.mFlags, 0, c.mAccumNum, 0, c.mTransMode);
        // Passes 3 and 18: depth only with readable depth, else the Z pre-pass target.
        for (uint32_t p : {3u, 18u}) {
            if (c.mFlags & Scene::FLAG_READABLE_DEPTH) {
                EXPECT_EQ(s->mpPassTarget[p][0], nullptr);
                EXPECT_EQ(s->mpPassDepth[p], s->mpDepthStencil);
                EXPECT_NE(s->mpStencil, nullptr);
                EXPECT_EQ(s->mpSharedDepthStencilRO, s->mpDepthStencilRO);
            } else {
                EXPECT_EQ(s->mpPassTarget[p][0], s->mpZPrepass);
                EXPECT_EQ(s->mpPassDepth[p], s->mpRTDepthStencil);
            }
        }
        // Pass 7: one colour target per light accumulation target.
        if (c.mFlags & Scene::FLAG_DEFERRED) {
            EXPECT_EQ(s->mpPassTarget[7][0], s->mpLightAccumulation0);
            EXPECT_EQ(s->mpPassTarget[7][1], c.mAccumNum == 2 ? s->mpLightAccumulation1 : nullptr);
            EXPECT_EQ(s->mpPassResult[7], s->mpLightAccumulation0);
        } else {
            EXPECT_EQ(s->mpPassTarget[7][0], nullptr);
            EXPECT_EQ(s->mpGBuffer, nullptr);
        }
        // Passes 8 and 9: the transparent targets, half size with the shared reduction depth
        // unless the transparent mode is 2.
        if (c.mFlags & Scene::FLAG_TRANSPARENT_DEFERRED) {
            ASSERT_NE(s->mpGBufferTrans, nullptr);
            const uint32_t want = c.mTransMode == 2 ? 64 : 32;
            EXPECT_EQ(s->mpGBufferTrans->getWidth(), want);
            EXPECT_EQ(s->mpPassDepth[8], c.mTransMode == 2 ? s->mpDepthStencilTrans : s->mpReductionDepth);
            EXPECT_EQ(s->mpPassTarget[9][0], s->mpLightAccumulationTrans0);
            EXPECT_EQ(s->mpPassTarget[9][1], c.mAccumNum == 2 ? s->mpLightAccumulationTrans1 : nullptr);
        } else {
            EXPECT_EQ(s->mpPassTarget[8][0], nullptr);
        }
        // Pass 19: the half-size reduction targets with the reduction bit.
        if (c.mFlags & Scene::FLAG_REDUCTION) {
            ASSERT_NE(s->mpMainTargetReduction, nullptr);
            EXPECT_EQ(s->mpMainTargetReduction->getWidth(), 32u);
            EXPECT_EQ(s->mpPassTarget[19][0], s->mpMainTargetReduction);
            EXPECT_EQ(s->mpPassDepth[19], s->mpReductionDepth);
            EXPECT_EQ(s->mpReductionDepth->getWidth(), 32u);
            EXPECT_EQ(s->mbReduction, 1);
        } else {
            EXPECT_EQ(s->mpPassTarget[19][0], s->mpRTMainTarget);
        }
        // Every set: 12-17 and 20 the main target, 21-24 the post target, colour 2 and 3 empty.
        for (uint32_t p = 12; p <= 17; ++p) EXPECT_EQ(s->mpPassTarget[p][0], s->mpRTMainTarget);
        EXPECT_EQ(s->mpPassDepth[20], nullptr);
        for (uint32_t p = 21; p <= 24; ++p) EXPECT_EQ(s->mpPassResult[p], s->mpPostTarget);
        for (uint32_t p = 0; p < Scene::PASS_NUM; ++p) EXPECT_EQ(s->mpPassTarget[p][2], nullptr);
        uint32_t size[2];
        s->getSize(size);
        EXPECT_EQ(size[0], 64u);
        EXPECT_EQ(size[1], 32u);
        s->release();
    }
    EXPECT_EQ(mDevice.getLiveObjectNum(), 0u);
}

TEST_F(nDrawSceneTest, TheLightAccumulationFormatFollowsPrecisionAndFeatures) {
    struct Case {
        uint32_t mPrecision, mNum, mColorMode, mFeatures, mFormat, mPrecisionAfter;
    };
    const Case cases[] = {
        {0, 1, 0, 0xE, 7, 0},  {3, 2, 2, 0x4, 6, 3},  {3, 2, 0, 0x4, 7, 3},  {1, 1, 0, 0x2, 2, 1},
        {1, 1, 0, 0x0, 7, 3},  {1, 2, 0, 0xA, 38, 1}, {2, 2, 0, 0xA, 2, 2},  {2, 2, 0, 0x8, 38, 2},
        {1, 2, 2, 0x4, 6, 1},  {2, 2, 0, 0x0, 7, 3},  {4, 1, 0, 0xE, 7, 4},  {1, 3, 0, 0xE, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "precision " << c.mPrecision << " count " << c.mNum);
        Scene s;
        s.mLightAccumulationPrecision = c.mPrecision;
        s.mLightAccumulationNum = c.mNum;
        s.mColorMode = c.mColorMode;
        EXPECT_EQ(s.chooseLightAccumulationFormat(c.mFeatures), c.mFormat);
        EXPECT_EQ(s.mLightAccumulationPrecision, c.mPrecisionAfter);
    }
}

TEST_F(nDrawSceneTest, ThePropertyListNamesTheSharedTargets) {
    Scene* s = make(16, 16, Scene::FLAG_DEFERRED);
    ZrPropertyList list;
    s->createProperty(&list);
    const ZrProperty* gbuffer = list.find("mpGBuffer");
    ASSERT_NE(gbuffer, nullptr);
    EXPECT_EQ(gbuffer->mType, ZrProperty::TYPE_CLASSREF);
    ASSERT_NE(list.find("Scene Textures"), nullptr);
    EXPECT_EQ(list.find("mpZPrepass"), nullptr) << "not listed";
    const ZrProperty* color = list.find("mClearColor");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->mType, ZrProperty::TYPE_COLOR);
    EXPECT_EQ(s->mClearColor, ZrColor(0x40, 0x40, 0x40, 0xFF));
    s->release();
}

} // namespace

namespace {

class nDrawScenePoolTest : public ZrRenderFrameTest {};

/// A target pooled under the scene's "GBuffer" names.
Texture* scenePoolGBuffer(uint32_t w, uint32_t h) {
    return (new Texture())->initShared({"nDraw::Scene", "GBuffer", w, h, 1, 1, 7, 2, 0});
}

TEST_F(nDrawScenePoolTest, AReleasedSharedTargetIsNotHandedOutAgain) {
    start(false);
    Texture* first = scenePoolGBuffer(16, 16);
    ZrGpuTexture* const firstDevice = first->getDeviceTexture();
    ASSERT_NE(firstDevice, nullptr);
    Texture* again = scenePoolGBuffer(16, 16);
    EXPECT_EQ(again->getShared(), first);
    EXPECT_EQ(again->getDeviceTexture(), firstDevice);
    again->release();
    // Bound in a frame, then let go: it leaves the pool and waits in the deferred list.
    frame([&] { mRender->getDraw()->setRenderTarget(first->getTargetView(), nullptr, 0); });
    first->release();
    ASSERT_EQ(mRender->getDeferredReleaseNum(), 1u);
    EXPECT_EQ(mRender->getSharedTextureNum(), 0u);
    Texture* second = scenePoolGBuffer(16, 16);
    EXPECT_EQ(second->getShared(), nullptr);
    EXPECT_NE(second->getDeviceTexture(), firstDevice);
    EXPECT_EQ(second->getRefCount(), 2); // its holder's and the pool's
    // Another description under the same names is another texture.
    Texture* other = scenePoolGBuffer(16, 8);
    EXPECT_EQ(other->getShared(), nullptr);
    mRender->purge();
    EXPECT_EQ(mRender->getSharedTextureNum(), 2u);
    second->release();
    other->release();
    EXPECT_EQ(mRender->getSharedTextureNum(), 0u);
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << ::testing::PrintToString(mDevice.getErrors());
}

TEST_F(nDrawScenePoolTest, ATargetLetGoWhileItsSharerIsCollectedWaitsForItsOwnFrame) {
    start(false);
    const uint32_t live = mDevice.getLiveObjectNum();
    Texture* shared = scenePoolGBuffer(16, 16);
    Texture* sharer = scenePoolGBuffer(16, 16);
    ASSERT_EQ(sharer->getShared(), shared);
    cDraw* d = mRender->getDraw();
    frame([&] { d->setRenderTarget(sharer->getTargetView(), nullptr, 0); });
    sharer->release();
    ASSERT_EQ(mRender->getDeferredReleaseNum(), 1u);
    shared->release(); // the pool and the sharer hold it
    // Bound in every frame until the collection of the sharer lets go of it, in a frame
    // that still uses it: it must wait in the deferred list, not be lost from it.
    for (uint32_t i = 0; i < 8 && mRender->getSharedTextureNum() != 0; ++i)
        frame([&] { d->setRenderTarget(shared->getTargetView(), nullptr, 0); });
    ASSERT_EQ(mRender->getSharedTextureNum(), 0u);
    EXPECT_EQ(mRender->getDeferredReleaseNum(), 1u);
    mRender->purge();
    EXPECT_EQ(mRender->getDeferredReleaseNum(), 0u);
    EXPECT_EQ(mDevice.getLiveObjectNum(), live);
}

} // namespace
