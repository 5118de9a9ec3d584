// The subsurface-scattering material: its targets follow the size and step count of
// its constant buffer, its begin binds the diffuse targets and normalises the
// scattering weights, and its extra passes record the scattering branches and the
// blur chain.

#include "engine/core/ZrPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/device/nDrawCommand.h"
#include "engine/render/resource/nDrawMaterialSSS.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/nDrawTexture.h"
#include "tests/engine/render/ZrRecordingDeviceTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace material_sss_test {
namespace {

using nDraw::Material;
using nDraw::MaterialSSS;
using Param = Material::Parameter;

constexpr uint32_t SSS = MaterialSSS::ID_SSS_CBUFFER;

class MaterialSSSTest : public ZrRecordingDeviceTest {
protected:
    void SetUp() override {
        ZrRecordingDeviceTest::SetUp();
        mpRender = std::make_unique<sRender>();
        mpShaders = std::make_unique<sShader2>();
        mpShaders->setParamTables(4096);
        for (uint32_t i = 0; i < 4096; ++i) mpShaders->mParamDefault[i].mValue = 0x100000 + 16 * i;
        // No technique object behind the blur's technique: its quads select no shader.
        mpShaders->mParamDefault[0xA583BB55 & 0xFFF].mValue = 0;
        mpShaders->mParamDesc[SSS & 0xFFF] = {8, nullptr};
        // The scattering weights: six rows of four floats.
        mpShaders->mParamDesc[644] = {24, nullptr};
        mpShaders->mParamDefault[644].mValue = reinterpret_cast<uintptr_t>(mWeights);
        mDraw.begin(mTags, 256);
        mpMaterial = static_cast<MaterialSSS*>(MaterialSSS::DTI.newInstance());
    }
    void TearDown() override {
        if (mpMaterial) mpMaterial->release();
        mpShaders.reset();
        mpRender.reset();
        ZrRecordingDeviceTest::TearDown();
    }
    /// Gives the material its constant buffer with `size` in word 4 and `count` in word 3.
    void setSizeAndCount(float size, float count) {
        float data[8] = {};
        data[3] = count;
        data[4] = size;
        const Param entry{(SSS & 0xFFF) << 20 | Material::KIND_CBUFFER, 0, 0};
        mpMaterial->setParameters(&entry, 1, data, sizeof data, true);
    }
    void reset(uint16_t kind) {
        mDraw.resetState();
        mDraw.mState.mBranchKind = kind;
    }

    std::unique_ptr<sRender> mpRender;
    std::unique_ptr<sShader2> mpShaders;
    alignas(16) float mWeights[24] = {};
    cDraw mDraw;
    nDraw::Tag mTags[256];
    MaterialSSS* mpMaterial = nullptr;
};

TEST_F(MaterialSSSTest, ATypeRecordMakesTheMaterialWithoutTargetsAndWithItsProperties) {
    ASSERT_NE(mpMaterial, nullptr);
    EXPECT_EQ(mpMaterial->mTechnique, 0xA48A5B6Au);
    EXPECT_EQ(mpMaterial->mDrawFlags & (1u << 25), 0u);
    EXPECT_EQ(mpMaterial->mDrawFlags | (1u << 25), Material::DRAW_FLAGS_DEFAULT);
    EXPECT_EQ(mpMaterial->getTextureSize(), 0);
    EXPECT_EQ(mpMaterial->getExtraCount(), 0);
    EXPECT_EQ(mpMaterial->mpLightMaskTexture, nullptr);

    ZrPropertyList list;
    mpMaterial->createProperty(&list);
    const ZrProperty* diffuse = list.find("mpDiffuseTexture");
    ASSERT_NE(diffuse, nullptr);
    EXPECT_EQ(diffuse->mType, ZrProperty::TYPE_CLASSREF);
    EXPECT_TRUE(diffuse->isArray());
    EXPECT_EQ(diffuse->getCount(), MaterialSSS::DIFFUSE_NUM);
    EXPECT_NE(list.find("mpDistortionTexture"), nullptr);
    EXPECT_NE(list.find("mpLightMaskTexture"), nullptr);
    EXPECT_NE(list.find("BaseColor"), nullptr); // the base list comes first
}

TEST_F(MaterialSSSTest, TargetsFollowTheSizeAndCountOfTheConstantBuffer) {
    // No steps, no targets: the material is not drawn.
    mpMaterial->update(1.0f);
    reset(1);
    EXPECT_EQ(mpMaterial->begin(mDraw, 12), 0u);

    setSizeAndCount(256.0f, 2.0f);
    mpMaterial->update(1.0f);
    EXPECT_EQ(mpMaterial->getTextureSize(), 256);
    EXPECT_EQ(mpMaterial->getExtraCount(), 2);
    for (nDraw::Texture* t : {mpMaterial->mpLightMaskTexture, mpMaterial->mpDistortionTexture,
                              mpMaterial->getTempTexture(), mpMaterial->mpDiffuseTexture[0],
                              mpMaterial->mpDiffuseTexture[1]}) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getWidth(), 256u);
        EXPECT_EQ(t->getHeight(), 256u);
        EXPECT_NE(t->getTargetView(0), nullptr);
    }
    EXPECT_EQ(mpMaterial->mpDiffuseTexture[2], nullptr);
    EXPECT_EQ(mpMaterial->getTempTexture()->getFlags() & 0x408000, 0x408000u);

    // 256 -> 512 rebuilds every target at 512 x 512 on the next update.
    nDraw::Texture* before = mpMaterial->mpLightMaskTexture;
    setSizeAndCount(512.0f, 2.0f);
    EXPECT_EQ(mpMaterial->mpLightMaskTexture, before) << "only update rebuilds";
    mpMaterial->update(1.0f);
    for (nDraw::Texture* t : {mpMaterial->mpLightMaskTexture, mpMaterial->mpDistortionTexture,
                              mpMaterial->getTempTexture(), mpMaterial->mpDiffuseTexture[1]})
        EXPECT_EQ(t->getWidth(), 512u);

    // Counts above six are six; sizes that are no texture size make no targets.
    struct Case {
        float mSize, mCount;
        int32_t mWantSize, mWantCount;
    };
    const Case cases[] = {
        {64.0f, 9.0f, 64, 6}, {64.5f, 3.7f, 64, 3}, {NAN, 2.0f, 0, 2},      {-4.0f, 2.0f, 0, 2},
        {1e9f, 2.0f, 0, 2},   {16.0f, NAN, 16, 0},  {16.0f, -1.0f, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mSize) + " " + std::to_string(c.mCount));
        setSizeAndCount(c.mSize, c.mCount);
        mpMaterial->update(1.0f);
        EXPECT_EQ(mpMaterial->getTextureSize(), c.mWantSize);
        EXPECT_EQ(mpMaterial->getExtraCount(), c.mWantCount);
        EXPECT_EQ(mpMaterial->mpLightMaskTexture != nullptr, c.mWantSize > 0);
        for (int32_t i = 0; i < int32_t(MaterialSSS::DIFFUSE_NUM); ++i)
            EXPECT_EQ(mpMaterial->mpDiffuseTexture[i] != nullptr, c.mWantSize > 0 && i < c.mWantCount) << i;
    }
}

TEST_F(MaterialSSSTest, BeginBindsTheDiffuseTargetsAndNormalisesTheWeightsInTheMainBranch) {
    setSizeAndCount(128.0f, 2.0f);
    mpMaterial->update(1.0f);
    // w0 = w1 = (1, 1, 1), w2 = (2, 2, 2), w3 = w4 = w5 = 0.
    for (uint32_t ch = 0; ch < 3; ++ch) {
        mWeights[ch] = mWeights[4 + ch] = 1.0f;
        mWeights[8 + ch] = 2.0f;
    }
    mWeights[3] = 42.0f; // the fourth float of a row is kept

    reset(1);
    EXPECT_EQ(mpMaterial->begin(mDraw, 12), 3u) << "the base answer plus 2";
    const auto* block = reinterpret_cast<const float*>(mDraw.getParam(644)->mValue);
    ASSERT_NE(block, nullptr);
    EXPECT_NE(static_cast<const void*>(block), static_cast<const void*>(mWeights)) << "a new block is bound";
    const float rows[6] = {0.25f, 0.75f, 0, 0, 0, 0};
    for (uint32_t r = 0; r < 6; ++r)
        for (uint32_t ch = 0; ch < 3; ++ch) EXPECT_FLOAT_EQ(block[4 * r + ch], rows[r]) << r << " " << ch;
    EXPECT_EQ(block[3], 42.0f);
    EXPECT_EQ(mDraw.mDrawFlags & 2, 0u);
    EXPECT_EQ(mWeights[0], 1.0f) << "the default block is not written";

    // The diffuse targets in the six texture slots; absent entries bind null.
    EXPECT_EQ(mDraw.getParam(0x397)->mValue, reinterpret_cast<uintptr_t>(mpMaterial->mpDiffuseTexture[0]));
    EXPECT_EQ(mDraw.getParam(0x397)->mKey, mpMaterial->mpDiffuseTexture[0]->mCRC | 0x47A64000u);
    EXPECT_EQ(mDraw.getParam(0x398)->mValue, reinterpret_cast<uintptr_t>(mpMaterial->mpDiffuseTexture[1]));
    EXPECT_EQ(mDraw.getParam(0x39C)->mValue, 0u);

    // Another branch of the normal binder (kind 0x2): the weights stay, no scattering passes.
    reset(0x2);
    mDraw.setParam(644, reinterpret_cast<uintptr_t>(mWeights), 0);
    EXPECT_EQ(mpMaterial->begin(mDraw, 12), 1u);
    EXPECT_EQ(mDraw.getParam(644)->mValue, reinterpret_cast<uintptr_t>(mWeights));

    // Weights of no weight at all give zeros, not a division by zero.
    std::memset(mWeights, 0, sizeof mWeights);
    reset(1);
    mpMaterial->begin(mDraw, 12);
    block = reinterpret_cast<const float*>(mDraw.getParam(644)->mValue);
    for (uint32_t i = 0; i < 24; ++i) EXPECT_EQ(block[i], 0.0f) << i;
}

TEST_F(MaterialSSSTest, ExtraPassesRecordTheScatteringBranchesAndTheBlurChain) {
    setSizeAndCount(64.0f, 3.0f);
    mpMaterial->update(1.0f);
    reset(1);
    ASSERT_EQ(mpMaterial->begin(mDraw, 12), 3u);
    const uint32_t branches = mDraw.mBranchNum;

    // Extra pass 0: the light-mask clear (closed at once), then the distortion branch.
    EXPECT_TRUE(mpMaterial->beginExtra(mDraw, 0));
    EXPECT_EQ(mDraw.mBranchNum, branches + 1) << "SSSLightMaskClear is closed";
    EXPECT_EQ(mDraw.mState.mpTarget[0], mpMaterial->mpDistortionTexture->getTargetView(0));
    EXPECT_EQ(mDraw.mState.mPass & 0x1F, 1u);
    EXPECT_EQ(mDraw.mState.mPass >> 5, 30u);
    EXPECT_EQ(mDraw.mState.mTechniquePass, 2u);
    mpMaterial->endDraw(mDraw, 0);
    EXPECT_EQ(mDraw.mBranchNum, branches + 2);
    EXPECT_STREQ(mDraw.mpBranch[branches]->mpName, "SSSLightMaskClear");
    EXPECT_STREQ(mDraw.mpBranch[branches + 1]->mpName, "SSSDist");

    // Extra pass 1: irradiance into diffuse 0, then the blur chain: 2 quads for the first
    // step and 2 for each further one.
    EXPECT_TRUE(mpMaterial->beginExtra(mDraw, 1));
    EXPECT_EQ(mDraw.mState.mpTarget[0], mpMaterial->mpDiffuseTexture[0]->getTargetView(0));
    EXPECT_EQ(mDraw.getParam(879)->mValue, reinterpret_cast<uintptr_t>(mpMaterial->mpLightMaskTexture));
    mpMaterial->endDraw(mDraw, 1);
    EXPECT_EQ(mDraw.mBranchNum, branches + 3);
    EXPECT_STREQ(mDraw.mpBranch[branches + 2]->mpName, "SSSIrradiance");
    // The branch gave the context back as it was; a blur step on its own shows what the
    // chain sets: the last quad writes its texture from the temporary target through
    // object 1863, with the distortion bound, on the blur's technique, layout and camera.
    mpMaterial->blurStep(mDraw, mpMaterial->mpDiffuseTexture[2], mpMaterial->mpDiffuseTexture[1]);
    EXPECT_EQ(mDraw.mState.mpTarget[0], mpMaterial->mpDiffuseTexture[2]->getTargetView(0));
    EXPECT_EQ(mDraw.getParam(1041)->mValue, mpShaders->mParamDefault[1863].mValue);
    EXPECT_EQ(mDraw.getParam(1041)->mKey, 0x0450B747u);
    EXPECT_EQ(mDraw.getParam(816)->mValue, reinterpret_cast<uintptr_t>(mpMaterial->getTempTexture()));
    EXPECT_EQ(mDraw.getParam(837)->mValue, reinterpret_cast<uintptr_t>(mpMaterial->mpDistortionTexture));
    EXPECT_EQ(mDraw.mState.mTechnique, 0xA583BB55u);
    EXPECT_EQ(mDraw.mState.mInputKey[0], 0xABEE5001u);
    EXPECT_EQ(mDraw.mState.mViewport[0].mRight, 64);
    EXPECT_EQ(mDraw.mState.mpBlendState, reinterpret_cast<nDraw::BlendState*>(mpShaders->mParamDefault[384].mValue));
    // blurFirst reads the texture itself through object 1860 into the temporary target first.
    reset(1);
    mpMaterial->blurFirst(mDraw, mpMaterial->mpDiffuseTexture[0]);
    EXPECT_EQ(mDraw.mState.mpTarget[0], mpMaterial->mpDiffuseTexture[0]->getTargetView(0));
    EXPECT_EQ(mDraw.getParam(1041)->mKey, 0x0F250745u);
    EXPECT_EQ(mDraw.getParam(816)->mValue, reinterpret_cast<uintptr_t>(mpMaterial->getTempTexture()));
    EXPECT_NE(mDraw.getParam(837)->mValue, reinterpret_cast<uintptr_t>(mpMaterial->mpDistortionTexture));

    // Higher extra passes record nothing.
    EXPECT_TRUE(mpMaterial->beginExtra(mDraw, 2));
    mpMaterial->endDraw(mDraw, 2);
    EXPECT_EQ(mDraw.mBranchNum, branches + 3);

    // Outside the main branch: the light mask at sort depth 20, closed in pass 24.
    reset(0x10);
    EXPECT_TRUE(mpMaterial->beginExtra(mDraw, 0));
    EXPECT_EQ(mDraw.mState.mPass & 0x1F, 12u);
    EXPECT_EQ(mDraw.mState.mpTarget[0], mpMaterial->mpLightMaskTexture->getTargetView(0));
    EXPECT_EQ(mDraw.mState.mViewport[0].mRight, 64);
    mpMaterial->endDraw(mDraw, 0);
    EXPECT_EQ(mDraw.mBranchNum, branches + 4);
    EXPECT_STREQ(mDraw.mpBranch[branches + 3]->mpName, "SSSLightMask");
}

} // namespace
} // namespace material_sss_test
