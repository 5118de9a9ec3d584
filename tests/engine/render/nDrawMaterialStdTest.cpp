// The material classes of the material file: their type records and techniques,
// and the standard material's deferred-lighting passes.

#include "engine/render/cDraw.h"
#include "engine/render/resource/nDrawMaterialStd.h"
#include "engine/render/scene/nDrawScene.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "tests/engine/render/ZrRecordingDeviceTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace material_std_test {
namespace {

using nDraw::Material;

class MaterialStdTest : public ZrRecordingDeviceTest {
protected:
    void SetUp() override {
        ZrRecordingDeviceTest::SetUp();
        mpRender = std::make_unique<sRender>();
        mpShaders = std::make_unique<sShader2>();
        mpShaders->setParamTables(4096);
        // Every object's default is a distinct word, so slots show which object they hold;
        // the layer buffer's is real data.
        for (uint32_t i = 0; i < 4096; ++i) mpShaders->mParamDefault[i].mValue = 0x100000 + 16 * i;
        mpShaders->mParamDesc[536] = {8, nullptr};
        mpShaders->mParamDefault[536].mValue = reinterpret_cast<uintptr_t>(mLayerDefault);
        mDraw.begin(mTags, 64);
        mSet.mFlags = nDraw::Scene::FLAG_DEFERRED;
    }
    void TearDown() override {
        mpShaders.reset();
        mpRender.reset();
        ZrRecordingDeviceTest::TearDown();
    }
    static uintptr_t object(uint32_t index) { return 0x100000 + 16 * index; }
    /// A draw context in the main branch (kind 1) on the deferred target set.
    void reset(uint16_t kind = 1) {
        mDraw.resetState();
        mDraw.mState.mBranchKind = kind;
        mDraw.mState.mpTargetSet = &mSet;
    }
    Material* make(const ZrDTI& dti) { return static_cast<Material*>(dti.newInstance()); }

    std::unique_ptr<sRender> mpRender;
    std::unique_ptr<sShader2> mpShaders;
    alignas(16) float mLayerDefault[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    nDraw::Scene mSet;
    cDraw mDraw;
    nDraw::Tag mTags[64];
};

TEST_F(MaterialStdTest, TypeRecordsCreateEachClassWithItsTechnique) {
    const struct {
        const ZrDTI* dti;
        uint32_t technique;
    } cases[] = {{&nDraw::MaterialConstant::DTI, 0x56870B6D}, {&nDraw::MaterialStd::DTI, 0x25FCFB68},
                 {&nDraw::MaterialStdDM::DTI, 0xE73FAB70},    {&nDraw::MaterialStdPN::DTI, 0x9F515B6E},
                 {&nDraw::MaterialStdEst::DTI, 0xC111EB6B},   {&Material::DTI, 0}};
    for (const auto& c : cases) {
        Material* m = make(*c.dti);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->getDTI(), c.dti);
        EXPECT_EQ(m->mTechnique, c.technique);
        Material* copy = m->clone();
        EXPECT_EQ(copy->getDTI(), c.dti);
        EXPECT_EQ(copy->mTechnique, c.technique);
        copy->release();
        m->release();
    }
}

TEST_F(MaterialStdTest, ShadowFeaturesAndTangentBufferAddExtraPasses) {
    Material* m = make(nDraw::MaterialStd::DTI);
    reset();
    EXPECT_EQ(m->begin(mDraw, 12), 2u);
    EXPECT_EQ(mDraw.getParam(1375)->mValue, object(1375));
    EXPECT_EQ(mDraw.getParam(1373)->mValue, object(1379)); // no light accumulation targets: count 0
    EXPECT_EQ(mDraw.mState.mDrawMode & 0x100, 0u);
    // Extra pass 0 draws into the G-buffer pass.
    EXPECT_TRUE(m->beginExtra(mDraw, 0));
    EXPECT_EQ(mDraw.mState.mPass & 0x1F, 4u);
    EXPECT_EQ(mDraw.mState.mTechniquePass, 1u);

    // With the tangent buffer: one more, drawn into pass 11.
    m->mOptions |= 1;
    mpRender->mTangentRendering = true;
    mSet.mFlags |= nDraw::Scene::FLAG_TANGENT_BUFFER;
    reset();
    EXPECT_EQ(m->begin(mDraw, 12), 3u);
    EXPECT_TRUE(m->beginExtra(mDraw, 1));
    EXPECT_EQ(mDraw.mState.mPass & 0x1F, 11u);
    EXPECT_EQ(mDraw.getParam(1506)->mValue, object(2210));
    m->endDraw(mDraw, 1);
    EXPECT_EQ(mDraw.getParam(1506)->mValue, object(1506));

    // Forced forward rendering, a set without deferred lighting, or slot 1371 holding another
    // function: the base answer alone.
    mpRender->mTangentRendering = false;
    mpRender->mDeferredLightingForcedForwardRendering = true;
    reset();
    EXPECT_EQ(m->begin(mDraw, 12), 1u);
    mpRender->mDeferredLightingForcedForwardRendering = false;
    reset();
    mDraw.setParam(1371, object(5), 0);
    EXPECT_EQ(m->begin(mDraw, 12), 1u);
    m->release();
}

TEST_F(MaterialStdTest, TheTransparentExtraPassMirrorsTheSortDepthIntoPassEight) {
    Material* m = make(nDraw::MaterialStd::DTI);
    mSet.mFlags |= nDraw::Scene::FLAG_TRANSPARENT_DEFERRED;
    mSet.mTransMode = 1;
    m->mDrawFlags |= 2u << 23; // transparency layer 2
    for (uint32_t depth : {0u, 0x1000u}) {
        reset();
        mDraw.mState.mPass = depth << 5;
        ASSERT_EQ(m->begin(mDraw, 17), 2u);
        EXPECT_EQ(mDraw.getParam(1375)->mValue, object(1377));
        const auto* layer = reinterpret_cast<const float*>(mDraw.getParam(536)->mValue);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer[0], 1.0f);
        EXPECT_EQ(layer[1], 1.0f);
        EXPECT_FLOAT_EQ(layer[2], -0.4f);
        EXPECT_EQ(layer[4], 9.0f); // the rest of the buffer as it was
        ASSERT_TRUE(m->beginExtra(mDraw, 0));
        EXPECT_EQ(mDraw.mState.mPass & 0x1F, 8u);
        EXPECT_EQ(mDraw.mState.mPass >> 5, 0x7FFF000u - depth);
        EXPECT_EQ(mDraw.mState.mTechniquePass, 2u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(mDraw.mState.mpDepthStencilState), object(436));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(mDraw.mState.mpBlendState), object(384));
    }
    m->release();
}

TEST_F(MaterialStdTest, TheDMVariantDrawsLikeTheStandardMaterialButForItsTechnique) {
    struct Drawn {
        uint32_t passes, extraPass, technique;
        std::vector<cDraw::Param> slots;
    };
    auto drawWith = [&](const ZrDTI& dti) {
        Material* m = make(dti);
        m->mOptions |= 1;
        Drawn d;
        reset();
        d.passes = m->begin(mDraw, 12);
        d.technique = mDraw.mState.mTechnique;
        m->beginExtra(mDraw, 0);
        d.extraPass = mDraw.mState.mPass & 0x1F;
        for (uint32_t i = 0; i < 2048; ++i) d.slots.push_back(*mDraw.getParam(i));
        m->release();
        return d;
    };
    mpRender->mTangentRendering = true;
    mSet.mFlags |= nDraw::Scene::FLAG_TANGENT_BUFFER;
    const Drawn std = drawWith(nDraw::MaterialStd::DTI);
    const Drawn dm = drawWith(nDraw::MaterialStdDM::DTI);
    EXPECT_EQ(std.passes, 3u);
    EXPECT_EQ(dm.passes, std.passes);
    EXPECT_EQ(dm.extraPass, std.extraPass);
    EXPECT_TRUE(dm.slots == std.slots);
    EXPECT_EQ(std.technique, 0x25FCFB68u);
    EXPECT_EQ(dm.technique, 0xE73FAB70u);
}

TEST_F(MaterialStdTest, AnUndrawnStandardMaterialStillDrawsInTheNoShadowBranch) {
    Material* m = make(nDraw::MaterialStd::DTI);
    reset(0x4000);
    // The base binder refuses branch kind 0x4000; the standard material draws with pass 3.
    EXPECT_EQ(m->begin(mDraw, 12), 1u);
    EXPECT_EQ(mDraw.mState.mTechniquePass, 3u);
    reset(0x4000);
    EXPECT_EQ(m->begin(mDraw, 4), 0u);
    m->release();
}

} // namespace
} // namespace material_std_test
