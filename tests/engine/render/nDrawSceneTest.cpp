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
    const uint32_t pooled = Texture::getSharedNum();
    Scene* a = make(64, 32, Scene::FLAG_DEFERRED | Scene::FLAG_LIGHT_MASK);
    Scene* b = make(64, 32, Scene::FLAG_DEFERRED | Scene::FLAG_LIGHT_MASK);
    Scene* other = make(32, 32, Scene::FLAG_DEFERRED | Scene::FLAG_LIGHT_MASK);
    ASSERT_NE(a->mpGBuffer, nullptr);
    EXPECT_EQ(a->mpGBuffer, b->mpGBuffer);
    EXPECT_EQ(a->mpLightMask, b->mpLightMask);
    EXPECT_EQ(a->mpLightAccumulation0, b->mpLightAccumulation0);
    EXPECT_EQ(a->mpZPrepass, b->mpZPrepass);
    // Targets of their own, and shared ones of another size, stay apart.
    EXPECT_NE(a->mpRTMainTarget, b->mpRTMainTarget);
    EXPECT_NE(a->mpGBuffer, other->mpGBuffer);
    EXPECT_EQ(a->mpGBuffer->getRefCount(), 2);

    // A shared target lives as long as a scene refers to it.
    Texture* gbuffer = a->mpGBuffer;
    a->release();
    EXPECT_EQ(gbuffer->getRefCount(), 1);
    EXPECT_EQ(b->mpGBuffer->getWidth(), 64u);
    b->release();
    other->release();
    EXPECT_EQ(Texture::getSharedNum(), pooled);
    EXPECT_EQ(mDevice.getLiveObjectNum(), 0u);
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

TEST_F(nDrawScenePoolTest, AReleasedSharedTargetIsNotHandedOutAgain) {
    start(false);
    Texture* first = Texture::createShared("nDraw::Scene", "GBuffer", 16, 16, 7, 2, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Texture::createShared("nDraw::Scene", "GBuffer", 16, 16, 7, 2, 0), first);
    first->release();
    // Bound in a frame, then let go: it waits in the deferred list with no holder.
    frame([&] { mRender->getDraw()->setRenderTarget(first->getTargetView(), nullptr, 0); });
    first->release();
    ASSERT_EQ(mRender->getDeferredReleaseNum(), 1u);
    Texture* second = Texture::createShared("nDraw::Scene", "GBuffer", 16, 16, 7, 2, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getRefCount(), 1);
    // Another description under the same names is another texture.
    Texture* other = Texture::createShared("nDraw::Scene", "GBuffer", 16, 8, 7, 2, 0);
    EXPECT_NE(other, second);
    mRender->purge();
    EXPECT_EQ(Texture::getSharedNum(), 2u);
    second->release();
    other->release();
    EXPECT_EQ(Texture::getSharedNum(), 0u);
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << ::testing::PrintToString(mDevice.getErrors());
}

} // namespace
