// Materials: the parameter table and its index, constant setters and getters,
// reference replacement under the frame stamp, cloning, and what `begin` and the
// normal binder write into a draw context.

#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/resource/nDrawMaterial.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/nDrawState.h"
#include "engine/render/shader/nDrawTexture.h"
#include "tests/engine/render/ZrRecordingDeviceTest.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace material_test {
namespace {

using nDraw::Material;
using Param = Material::Parameter;

constexpr uint32_t MAIN = Material::ID_MAIN_CBUFFER;
constexpr uint32_t COLOR = Material::ID_COLOR_CBUFFER;
constexpr uint32_t BASE_TEX = Material::ID_BASE_TEXTURE;

/// Constant key of `words` words (1-4) and `rows` rows at word `offset`.
constexpr uint32_t key(uint32_t offset, uint32_t words = 1, uint32_t rows = 1) {
    return offset << 12 | (words - 1) << 10 | (rows - 1) << 8;
}

/// Parameter entry of `kind` for `id`.
Param entry(uint32_t kind, uint32_t id, uintptr_t value, uint32_t dataKey = 0) {
    return Param{(id & 0xFFF) << 20 | kind, value, dataKey};
}

class MaterialTest : public ZrRecordingDeviceTest {
protected:
    void SetUp() override {
        ZrRecordingDeviceTest::SetUp();
        mpRender = std::make_unique<sRender>();
        mpShaders = std::make_unique<sShader2>();
        mpShaders->setParamTables(2048);
        // Both material buffers are 16 words.
        mpShaders->mParamDesc[MAIN & 0xFFF] = {16, nullptr};
        mpShaders->mParamDesc[COLOR & 0xFFF] = {16, nullptr};
        mDraw.begin(mTags, 64);
    }
    void TearDown() override {
        mpShaders.reset();
        mpRender.reset();
        ZrRecordingDeviceTest::TearDown();
    }

    /// A material with the colour buffer (base colour `alpha`) at data offset 0, the main
    /// buffer at 64 and a base-texture parameter holding `texture`.
    std::unique_ptr<Material, void (*)(Material*)> makeMaterial(float alpha, nDraw::Texture* texture = nullptr) {
        float data[32] = {};
        data[0] = data[1] = data[2] = 1.0f;
        data[3] = alpha;
        const Param entries[3] = {entry(1, COLOR, 0), entry(1, MAIN, 64),
                                  entry(3, BASE_TEX, reinterpret_cast<uintptr_t>(texture))};
        Material* m = new Material();
        m->setParameters(entries, 3, data, sizeof data, true);
        return {m, [](Material* p) { p->release(); }};
    }

    std::unique_ptr<sRender> mpRender;
    std::unique_ptr<sShader2> mpShaders;
    cDraw mDraw;
    nDraw::Tag mTags[64];
};

TEST_F(MaterialTest, ANewMaterialHoldsTheDocumentedDefaults) {
    Material m;
    EXPECT_EQ(m.mTechnique, 0u);
    EXPECT_EQ(m.mDrawFlags, 0xB2002800u);
    EXPECT_EQ((m.mDrawFlags >> 26) & 0x1F, 12u);
    EXPECT_EQ(m.mCounts, 0x40000000u);
    EXPECT_EQ(m.mAnimationSpeed, 1.0f);
    EXPECT_EQ(m.mBlendId, 0x4D2C8180u);
    EXPECT_EQ(m.mUpload, 1);
    EXPECT_EQ(m.mBlendFactor[3], 1.0f);
    for (uint32_t s = 0; s < 4; ++s) EXPECT_EQ(m.getAnimationSlot(s).mClip, -1);
    // Without a colour buffer the base colour is white and the texture coordinates zero.
    EXPECT_EQ(m.getBaseColor()[0], 1.0f);
    EXPECT_EQ(m.getBaseColor()[3], 1.0f);
    float uv[2] = {5, 5};
    m.getUVScale(uv);
    EXPECT_EQ(uv[0], 0.0f);
    EXPECT_EQ(m.getConstant(key(0))[0], 0.0f);
    EXPECT_FALSE(m.hasAnimatedCBuffers());
}

TEST_F(MaterialTest, BaseColourAlphaBelowOneThousandthIsNotDrawn) {
    const struct {
        float alpha;
        uint32_t passes;
    } cases[] = {{0.0009f, 0}, {0.001f, 1}, {0.0f, 0}, {1.0f, 1}};
    for (const auto& c : cases) {
        auto m = makeMaterial(c.alpha);
        mDraw.resetState();
        EXPECT_EQ(m->begin(mDraw, 12), c.passes) << c.alpha;
    }
}

TEST_F(MaterialTest, PassTwentyFiveOrAboveUsesTheDefaultPass) {
    auto m = makeMaterial(1.0f);
    mDraw.resetState();
    mDraw.setPass(3, true);
    EXPECT_EQ(m->begin(mDraw, 25), 1u);
    EXPECT_EQ(mDraw.mState.mPass & 0x1F, 12u);
    EXPECT_EQ(mDraw.getPass(), 12u);
    mDraw.setPass(3, true);
    m->begin(mDraw, 31);
    EXPECT_EQ(mDraw.mState.mPass & 0x1F, 12u);
    m->begin(mDraw, 4);
    EXPECT_EQ(mDraw.mState.mPass & 0x1F, 4u);
    // Branch kinds with bit 0x4 or 0x100 draw into pass 6.
    mDraw.mState.mBranchKind = 0x104 | 1;
    m->begin(mDraw, 12);
    EXPECT_EQ(mDraw.mState.mPass & 0x1F, 6u);
}

TEST_F(MaterialTest, FindParameterFindsEveryEntryOfAKindByObjectIndex) {
    for (uint32_t n : {1u, 2u, 3u, 40u}) {
        std::vector<Param> entries;
        // Indices in descending order with other kinds mixed in, so the index must sort.
        for (uint32_t i = 0; i < n; ++i) {
            entries.push_back(entry(0, 0xABCDE000u | (500 - 7 * i), 0, i));
            entries.push_back(entry(5, 0xABCDE000u | (500 - 7 * i), 0));
        }
        Material m;
        m.setParameters(entries.data(), uint32_t(entries.size()), nullptr, 0, true);
        EXPECT_EQ(m.getIndexNum(0), n);
        EXPECT_EQ(m.getParameterNum(), 2 * n);
        for (uint32_t i = 0; i < n; ++i) {
            const Param* p = m.findParameter(0, 0x12345000u | (500 - 7 * i));
            ASSERT_NE(p, nullptr) << n << " " << i;
            EXPECT_EQ(p->mKey, i);
        }
        // Bits 12-31 of an entry's id but no matching bits 0-11: absent; so are other kinds.
        EXPECT_EQ(m.findParameter(0, 0xABCDE000u | 501), nullptr);
        EXPECT_EQ(m.findParameter(1, 0xABCDE000u | 500), nullptr);
        EXPECT_EQ(m.findParameter(4, 0xABCDE000u | 500), nullptr);
    }
}

TEST_F(MaterialTest, ConstantSettersWriteTheKeysWordsAndRows) {
    auto m = makeMaterial(1.0f);
    const float v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    m->setConstant(key(4, 4), v);
    m->setConstant(key(1, 1), v + 4);
    const float* main = reinterpret_cast<const float*>(m->getCBuffer(MAIN));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main[0], 0.0f);
    EXPECT_EQ(main[1], 5.0f);
    EXPECT_EQ(main[2], 0.0f);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(main[4 + i], v[i]);
    EXPECT_EQ(m->getConstant(key(4))[3], 4.0f);
    // Two rows of two words, four words apart.
    m->setConstantRows(MAIN, key(8, 2, 2), v);
    EXPECT_EQ(main[8], 1.0f);
    EXPECT_EQ(main[9], 2.0f);
    EXPECT_EQ(main[10], 0.0f);
    EXPECT_EQ(main[12], 5.0f);
    EXPECT_EQ(main[13], 6.0f);
    EXPECT_EQ(main[14], 0.0f);
    m->setConstantWord(MAIN, key(15), 0xDEADBEEF);
    EXPECT_EQ(m->getCBuffer(MAIN)[15], 0xDEADBEEFu);
    // A write past the buffer's 16 words, or into a buffer the material lacks, does nothing.
    m->setConstant(key(14, 4), v);
    EXPECT_EQ(main[14], 0.0f);
    EXPECT_EQ(m->getCBuffer(MAIN)[15], 0xDEADBEEFu);
    m->setConstantFloat(0x11111001, key(0), 9.0f);
    EXPECT_EQ(m->getConstant(key(14, 4))[0], 0.0f); // the shared zero vector

    // Colour buffer words: base colour 0-3, UV scale 8 and 13, UV offset 11 and 15.
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    m->setBaseColor(color);
    m->setUVScale(2, 3);
    m->setUVOffset(4, 5);
    const float* c = reinterpret_cast<const float*>(m->getCBuffer(COLOR));
    EXPECT_EQ(c[2], 0.75f);
    EXPECT_EQ(c[8], 2.0f);
    EXPECT_EQ(c[13], 3.0f);
    EXPECT_EQ(c[11], 4.0f);
    EXPECT_EQ(c[15], 5.0f);
    float uv[2];
    m->getUVOffset(uv);
    EXPECT_EQ(uv[1], 5.0f);
}

TEST_F(MaterialTest, BlendFactorPacksToBytes) {
    Material m;
    const struct {
        float f[4];
        uint32_t packed;
    } cases[] = {{{2, 0.5f, 0, 1}, 0xFF007FFFu}, {{0, 0, 0, 1}, 0xFF000000u}, {{-1, 1, 0.999f, 0}, 0x00FEFF00u}};
    for (const auto& c : cases) {
        m.setBlendState(Material::ID_DEFAULT_BLEND, c.f);
        EXPECT_EQ(m.packBlendFactor(), c.packed);
    }
}

TEST_F(MaterialTest, AReplacedTextureIsStampedOnlyWhenTheMaterialWasDrawnThisFrame) {
    auto* first = new nDraw::Texture();
    auto* second = new nDraw::Texture();
    auto m = makeMaterial(1.0f, first);
    EXPECT_EQ(first->getRefCount(), 2);
    EXPECT_EQ(m->getBaseTexture(), first);

    // Not drawn this frame: the old texture is released unstamped.
    mpRender->mFrameStamp = 5;
    EXPECT_TRUE(m->setBaseTexture(second));
    EXPECT_EQ(first->getRefCount(), 1);
    EXPECT_EQ(first->mRefFrame.load(), -1);
    EXPECT_EQ(second->getRefCount(), 2);

    // Drawn this frame: stamped for the frames still to be rendered, then released.
    mDraw.resetState();
    ASSERT_EQ(m->begin(mDraw, 12), 1u);
    EXPECT_TRUE(m->setBaseTexture(first));
    EXPECT_EQ(second->mRefFrame.load(), 5 + mpRender->getFrameLatency());
    EXPECT_EQ(second->getRefCount(), 1);
    EXPECT_EQ(first->getRefCount(), 2);
    // The same texture again changes nothing; a missing parameter reports false.
    EXPECT_TRUE(m->setBaseTexture(first));
    EXPECT_EQ(first->getRefCount(), 2);
    EXPECT_FALSE(m->setTexture(0x11111222, first));
    nDraw::Texture* out[4] = {};
    EXPECT_EQ(m->getTextures(out, 4), 1u);
    EXPECT_EQ(out[0], first);

    mpRender->mFrameStamp = 100; // past every stamp: the material goes at once
    m.reset();
    EXPECT_EQ(first->getRefCount(), 1);
    first->release();
    second->release();
}

TEST_F(MaterialTest, ConstantDataOutsideTheBlockIsRefused) {
    float data[8] = {};
    // The colour buffer's 16 words do not fit 32 bytes; the main one has no data at all.
    const Param entries[2] = {entry(1, COLOR, 0), entry(1, MAIN, Material::NO_DATA)};
    Material m;
    ZrLogCapture log;
    m.setParameters(entries, 2, data, sizeof data, true);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 1u);
    EXPECT_EQ(m.getRefusedNum(), 1u);
    EXPECT_EQ(m.getCBuffer(COLOR), nullptr);
    EXPECT_EQ(m.getCBuffer(MAIN), nullptr);
    EXPECT_EQ(m.getBaseColor()[3], 1.0f);
    const float v[4] = {1, 2, 3, 4};
    m.setBaseColor(v); // nothing to write into
    EXPECT_EQ(m.getBaseColor()[0], 1.0f);

    // More than 511 entries: the rest refused and counted.
    std::vector<Param> many(600, entry(0, 0x1000, 0));
    m.setParameters(many.data(), 600, nullptr, 0, false);
    EXPECT_EQ(m.getParameterNum(), 511u);
    EXPECT_EQ(m.getRefusedNum(), 1u + 89u);
}

TEST_F(MaterialTest, CloneCopiesTheTableWithItsOwnDataAndReferences) {
    auto* tex = new nDraw::Texture();
    auto m = makeMaterial(0.5f, tex);
    m->mDrawFlags = 0x12345678;
    m->mOptions = 3;
    m->mCounts |= 0x55u << 22;
    const float factor[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    m->setBlendState(0x11111222, factor);
    Material* copy = m->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDTI(), &Material::DTI);
    EXPECT_EQ(copy->mDrawFlags, 0x12345678u);
    EXPECT_EQ(copy->mOptions, 3u);
    EXPECT_EQ((copy->mCounts >> 22) & 0xFF, 0x55u);
    EXPECT_EQ(copy->mBlendId, 0x11111222u);
    EXPECT_EQ(copy->packBlendFactor(), m->packBlendFactor());
    EXPECT_EQ(copy->getParameterNum(), 3u);
    EXPECT_EQ(copy->getBaseTexture(), tex);
    EXPECT_EQ(tex->getRefCount(), 3);
    EXPECT_EQ(copy->getBaseColor()[3], 0.5f);
    EXPECT_NE(copy->getCBuffer(COLOR), m->getCBuffer(COLOR));
    const float red[4] = {1, 0, 0, 1};
    copy->setBaseColor(red);
    EXPECT_EQ(m->getBaseColor()[3], 0.5f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy->getCBuffer(MAIN)) & 15, 0u);
    copy->release();
    m.reset();
    EXPECT_EQ(tex->getRefCount(), 1);
    tex->release();
}

TEST_F(MaterialTest, TheNormalBinderWritesTechniqueStatesFlagsAndParameters) {
    auto* tex = new nDraw::Texture();
    tex->mCRC = 0x2A;
    auto m = makeMaterial(1.0f, tex);
    m->mTechnique = 0x25FCFB68;
    m->mDrawFlags = (m->mDrawFlags & ~0xFFu) | 0x80;
    const float factor[4] = {2, 0.5f, 0, 1};
    m->setBlendState(Material::ID_DEFAULT_BLEND, factor);
    // The blend state comes from the context's slot of the blend id.
    nDraw::BlendState* blend = reinterpret_cast<nDraw::BlendState*>(uintptr_t(0x1230));
    mDraw.resetState();
    mDraw.setParam(Material::ID_DEFAULT_BLEND & 0xFFF, reinterpret_cast<uintptr_t>(blend), 0);
    mDraw.mState.mStencilRef = 0;
    mDraw.mState.mShaderFlags = 0;
    ASSERT_EQ(m->begin(mDraw, 12), 1u);
    const cDraw::State& s = mDraw.mState;
    EXPECT_EQ(s.mTechnique, 0x25FCFB68u);
    EXPECT_EQ(s.mTechniquePass, 0u);
    EXPECT_EQ(s.mTechniqueWord, 0x10FDCB5Cu);
    EXPECT_EQ(s.mStencilRef & 0xFF, 0x80u);
    EXPECT_NE(s.mStencilRef & 0x1000, 0u);
    EXPECT_EQ(s.mpBlendState, blend);
    EXPECT_EQ(s.mBlendFactor, 0xFF007FFFu);
    // Clip mode 4 into bits 3-6, bit 13 into bit 19; rebuild and select-again bits set.
    EXPECT_EQ(s.mShaderFlags & 0x1FFFF8, 0x80020u);
    EXPECT_EQ(s.mShaderFlags & 3, 3u);
    // Parameters: the texture slot holds the texture with the id's high bits and its CRC.
    const cDraw::Param* p = mDraw.getParam(BASE_TEX & 0xFFF);
    EXPECT_EQ(p->mValue, reinterpret_cast<uintptr_t>(tex));
    EXPECT_EQ(mDraw.getParam(COLOR & 0xFFF)->mValue, reinterpret_cast<uintptr_t>(m->getCBuffer(COLOR)));
    EXPECT_EQ(m->mRefFrame.load(), mpRender->getFrameStamp() + mpRender->getFrameLatency());
    // A branch kind outside the normal binder's bits and the dedicated ones: not drawn.
    mDraw.mState.mBranchKind = 0x40;
    EXPECT_EQ(m->begin(mDraw, 12), 0u);
    m.reset();
    tex->release();
}

TEST_F(MaterialTest, SetTextureCombinesTheIdWithTheTexturesCrcWord) {
    auto* tex = new nDraw::Texture();
    tex->mCRC = 0x2A;
    auto m = makeMaterial(1.0f);
    EXPECT_TRUE(m->setTexture(0xABCDE000u | (BASE_TEX & 0xFFF), tex));
    EXPECT_EQ(m->findParameter(3, BASE_TEX)->mKey, 0xABCDE02Au);
    EXPECT_TRUE(m->setTexture(BASE_TEX, nullptr));
    EXPECT_EQ(tex->getRefCount(), 1);
    EXPECT_EQ(m->getBaseTexture(), nullptr);
    tex->release();
}

TEST_F(MaterialTest, TheStencilMaskBinderBuildsItsChannelMaskFromTheStencilReference) {
    mpShaders->mParamDesc[593] = {48, nullptr};
    mpShaders->mParamDesc[594] = {8, nullptr};
    alignas(16) float a[48] = {};
    alignas(16) float b[8] = {};
    // Channel 0 covers (0, 0.5), channel 1 (0.5, 1); channels 2 and 3 empty ranges.
    a[0] = 0.0f, a[1] = 0.5f, a[4] = 0.5f, a[5] = 1.0f;
    auto m = makeMaterial(1.0f);
    m->mDrawFlags = (m->mDrawFlags & ~0xFFu) | 128;
    for (float bValue : {1.0f, 0.0f}) {
        for (uint32_t i = 4; i < 8; ++i) b[i] = bValue;
        mDraw.resetState();
        mDraw.mState.mBranchKind = 0x1000;
        mDraw.setParam(593, reinterpret_cast<uintptr_t>(a), 0);
        mDraw.setParam(594, reinterpret_cast<uintptr_t>(b), 0x594);
        const uint32_t passes = m->begin(mDraw, 12);
        if (bValue == 0.0f) {
            EXPECT_EQ(passes, 0u);
            continue;
        }
        ASSERT_EQ(passes, 1u);
        EXPECT_EQ(mDraw.mState.mTechnique, 0x90AF1B63u);
        EXPECT_EQ(mDraw.mState.mTechniquePass, 0u);
        const auto* block = reinterpret_cast<const float*>(mDraw.getParam(594)->mValue);
        ASSERT_NE(block, b);
        const float want[8] = {0, 1, 0, 0, 1, 1, 1, 1};
        for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(block[i], want[i]) << i;
        EXPECT_EQ(mDraw.getParam(594)->mKey, 0x594u);
        EXPECT_EQ(mDraw.mDrawFlags & 2, 0u);
        EXPECT_EQ(mDraw.mState.mStencilRef & 0xFF, 128u);
    }
    // Without the data of slot 593 nothing is drawn.
    mDraw.resetState();
    mDraw.mState.mBranchKind = 0x1000;
    mDraw.setParam(593, 0, 0);
    EXPECT_EQ(m->begin(mDraw, 12), 0u);
}

TEST_F(MaterialTest, TheVelocityBinderPicksTechniquePassAndBlendRow) {
    const uintptr_t blendOf618 = 0x6180;
    alignas(16) uint32_t w599[4] = {1, 0, 0, 0};
    auto m = makeMaterial(1.0f);
    const struct {
        uint16_t kind;
        uint32_t pass, w, techniquePass, blendSlot;
    } cases[] = {{0x104, 13, 1, 2, 618}, {0x100, 13, 1, 3, 619}, {0x104, 12, 0, 0, 614}, {0x100, 12, 0, 1, 615}};
    for (const auto& c : cases) {
        mDraw.resetState();
        w599[0] = c.w;
        mDraw.mState.mBranchKind = c.kind;
        mDraw.setParam(599, reinterpret_cast<uintptr_t>(w599), 0);
        mDraw.setParam(c.blendSlot, blendOf618 + c.blendSlot, 0);
        ASSERT_EQ(m->begin(mDraw, c.pass), 1u) << c.blendSlot;
        EXPECT_EQ(mDraw.mState.mTechnique, 0x66F2AB64u);
        EXPECT_EQ(mDraw.mState.mTechniquePass, c.techniquePass) << c.blendSlot;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(mDraw.mState.mpBlendState), blendOf618 + c.blendSlot);
        EXPECT_EQ(mDraw.mState.mBlendFactor, cDraw::WHITE);
        EXPECT_EQ(mDraw.mState.mTechniqueWord, 0x53E9BB5Du);
        EXPECT_EQ(mDraw.mState.mPass & 0x1F, 6u); // branch kinds 0x4 and 0x100 draw into pass 6
    }
    // Pass 17 only while slot 1906 holds its own function; other passes never.
    mDraw.resetState();
    mDraw.mState.mBranchKind = 0x104;
    mDraw.setParam(1906, 0x5555, 0);
    EXPECT_EQ(m->begin(mDraw, 17), 0u);
    EXPECT_EQ(m->begin(mDraw, 4), 0u);
    // Passes 12 and 13 under draw-flags bit 25 while slot 600's first word is not 0.
    alignas(16) uint32_t w600[4] = {1, 0, 0, 0};
    mDraw.setParam(600, reinterpret_cast<uintptr_t>(w600), 0);
    EXPECT_EQ(m->begin(mDraw, 12), 0u);
    w600[0] = 0;
    EXPECT_EQ(m->begin(mDraw, 12), 1u);
}

TEST_F(MaterialTest, TheMaskBinderForcesClipModeSevenAndKeepsTheMaterialsClipReference) {
    auto m = makeMaterial(1.0f);
    m->mDrawFlags = (m->mDrawFlags & ~(0xFFu << 14)) | 0x5Au << 14 | 1u << 8;
    mDraw.resetState();
    mDraw.mState.mBranchKind = 0x20;
    mDraw.mState.mShaderFlags = 0x100000;
    ASSERT_EQ(m->begin(mDraw, 13), 1u);
    EXPECT_EQ(mDraw.mState.mTechnique, 0x76B01B61u);
    EXPECT_EQ(mDraw.mState.mTechniquePass, 1u);
    EXPECT_EQ(mDraw.mState.mShaderFlags & 0x1FFFF8, 0x38u | 0x5Au << 11 | 1u << 19);
    EXPECT_EQ(mDraw.mState.mStencilRef & 0xFF, 0u);
    EXPECT_EQ(m->begin(mDraw, 17), 0u);
}

TEST_F(MaterialTest, PropertiesReachTheColourStencilReferenceAndId) {
    auto m = makeMaterial(1.0f);
    ZrPropertyList list;
    m->createProperty(&list);
    ASSERT_NE(list.find("BaseColor"), nullptr);
    list.find("BaseColor")->setVector4(ZrVector4(0.5f, 0.25f, 0.125f, 0.75f));
    EXPECT_EQ(m->getBaseColor()[3], 0.75f);
    EXPECT_EQ(list.find("BaseColor")->getVector4().x, 0.5f);
    list.find("StencilRef")->setU8(0x44);
    EXPECT_EQ(m->mDrawFlags, 0xB2002844u);
    list.find("ID")->setU32(0x1AB); // 8 bits kept
    EXPECT_EQ((m->mCounts >> 22) & 0xFF, 0xABu);
    EXPECT_EQ(list.find("ID")->getU32(), 0xABu);
    EXPECT_EQ(m->mCounts & 0x1FF, 3u);
    list.find("mAnimationSpeed")->setF32(2.0f);
    EXPECT_EQ(m->mAnimationSpeed, 2.0f);
    EXPECT_NE(list.find("UVOffset"), nullptr);
    EXPECT_NE(list.find("UVScale"), nullptr);
}

TEST_F(MaterialTest, FunctionsAndSamplersBindTheShaderSystemsObjects) {
    auto* samplerA = new nDraw::SamplerState();
    auto* samplerB = new nDraw::SamplerState();
    mpShaders->mParamDefault[0x101].mValue = reinterpret_cast<uintptr_t>(samplerA);
    mpShaders->mParamDefault[0x102].mValue = reinterpret_cast<uintptr_t>(samplerB);
    mpShaders->mParamDefault[0x201].mValue = 0x2010;
    const Param entries[2] = {entry(0, 0xAAAAA300, 0, 0xAAAAA300 | 0x300),
                              entry(2, 0xBBBBB400, reinterpret_cast<uintptr_t>(samplerA), 0)};
    Material* m = new Material();
    m->setParameters(entries, 2, nullptr, 0, true);
    EXPECT_EQ(samplerA->getRefCount(), 2);
    EXPECT_TRUE(m->setFunction(0xAAAAA300, 0x77777201));
    EXPECT_EQ(m->findParameter(0, 0x300)->mValue, 0x2010u);
    EXPECT_EQ(m->findParameter(0, 0x300)->mKey, 0xAAAAA201u);
    EXPECT_FALSE(m->setFunction(0xAAAAA301, 0x201));
    EXPECT_TRUE(m->setSampler(0xBBBBB400, 0x102));
    EXPECT_EQ(samplerA->getRefCount(), 1);
    EXPECT_EQ(samplerB->getRefCount(), 2);
    EXPECT_EQ(m->findParameter(2, 0x400)->mKey, 0xBBBBB102u);
    EXPECT_FALSE(m->setSampler(0xBBBBB401, 0x101));
    m->release();
    EXPECT_EQ(samplerB->getRefCount(), 1);
    samplerA->release();
    samplerB->release();
}

} // namespace
} // namespace material_test
