// The GUI drawer on a renderer draw context: each operation read back from the
// context's parameter slots, constant blocks, output-merger and rasterizer
// states, vertex stream, technique, scissor and pass, on a context with a
// parameter table of its own; stamps and textures on the recording device.

#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/render/cDraw.h"
#include "engine/render/resource/nDrawVertexBuffer.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/shader/nDrawTexture.h"
#include "tests/engine/render/ZrRenderTestFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kSlots = 2400;

/// The value every slot holds at the start and in the defaults: distinct per slot.
uintptr_t objectOf(uint32_t slot) { return 0x100000 + uintptr_t(slot) * 0x10; }
uintptr_t defaultOf(uint32_t slot) { return 0x900000 + uintptr_t(slot) * 0x10; }

/// A context with its own parameter table: slot i holds `objectOf(i)` under key i, the
/// defaults `defaultOf(i)` under key 0x1000 | i; a few slots declare their block sizes.
struct GuiContext {
    GuiContext() {
        mDefaults.resize(kSlots);
        mDesc.resize(kSlots);
        for (uint32_t i = 0; i < kSlots; ++i) mDefaults[i] = {defaultOf(i), 0x1000u | i};
        mDesc[nGUI::Draw::SLOT_COLOR].mSize = 4;
        mDesc[nGUI::Draw::SLOT_TEXTURE_BLOCK].mSize = 6;
        mDesc[nGUI::Draw::SLOT_WORLD_MATRIX].mSize = 16;
        mDesc[nGUI::Draw::SLOT_VIEW_MATRIX].mSize = 20; // declared larger than what is written
        mDraw.mParamNum = kSlots;
        mDraw.mParam.resize(kSlots);
        for (uint32_t i = 0; i < kSlots; ++i) mDraw.mParam[i] = {objectOf(i), i};
        mDraw.mpParamDefault = mDefaults.data();
        mDraw.mpParamDesc = mDesc.data();
        mDraw.mState.mViewport[0] = {100, 50, 740, 530};
        mTables.mTechnique = 2000;
        for (uint32_t i = 0; i < nGUI::Draw::BLEND_NUM; ++i) mTables.mBlend[i] = {1000 + i, uint8_t(i & 1)};
        for (uint32_t i = 0; i < nGUI::Draw::SAMPLER_NUM; ++i) mTables.mSampler[i] = 1100 + i;
        for (uint32_t d = 0; d < nGUI::Draw::DEPTH_NUM; ++d)
            for (uint32_t c = 0; c < nGUI::Draw::DEPTH_NUM; ++c) mTables.mDepthStencil[d][c] = 1200 + d * 10 + c;
        mGui = nGUI::Draw(&mDraw, &mTables);
    }
    std::vector<cDraw::Param> mDefaults;
    std::vector<sShader2::ParamDesc> mDesc;
    cDraw mDraw;
    nGUI::Draw::Tables mTables;
    nGUI::Draw mGui;
    cDraw::State& state() { return mDraw.mState; }
    const float* block(uint32_t slot) { return reinterpret_cast<const float*>(mDraw.mParam[slot].mValue); }
};

class nGUIDrawTest : public ::testing::Test {
protected:
    GuiContext mC;
};

// --- blend ----------------------------------------------------------------------------------

TEST_F(nGUIDrawTest, BlendStateComesFromTheTableByRenderModeAndSetsTheClipFields) {
    cDraw::State& s = mC.state();
    s.mShaderFlags = 0;
    s.mStencilRef = 0x2AB; // bits above 12 dropped by the changed mark

    // Mode 0: the context's object for the entry's handle; entry 3 has flag 1 (bit 20).
    mC.mGui.setBlendState(3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.mpBlendState), objectOf(1003));
    EXPECT_EQ(s.mBlendFactor, 0x00FFFFFFu);
    EXPECT_EQ(s.mShaderFlags, 1u | 4u << 3 | 1u << 19 | 1u << 20);
    EXPECT_EQ(s.mStencilRef, 0x12ABu);

    // Index 21 and above act as 0 (flag 0: bit 20 clear).
    mC.mGui.setBlendState(40);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.mpBlendState), objectOf(1000));
    EXPECT_EQ(s.mShaderFlags & (1u << 20), 0u);

    struct Row {
        uint32_t mMode;
        uint8_t mKind;
        uintptr_t mExpected;
    };
    const Row rows[] = {
        {1, 0, objectOf(732)},     // mode 1
        {2, 3, objectOf(733)},     // render kind 3
        {5, 6, objectOf(734)},     // render kind 6
        {1 | 0x10, 0, objectOf(1000)}, // bit 4 forces the table
    };
    for (const Row& r : rows) {
        mC.mGui.mRenderMode = r.mMode;
        mC.mGui.mRenderKind[r.mMode & 0xF] = r.mKind;
        s.mpBlendState = nullptr;
        s.mBlendFactor = 0;
        mC.mGui.setBlendState(0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s.mpBlendState), r.mExpected) << "mode " << r.mMode;
        EXPECT_EQ(s.mBlendFactor, 0x00FFFFFFu);
    }

    // Any other render kind leaves blend state and word alone, and marks nothing.
    mC.mGui.mRenderMode = 7;
    mC.mGui.mRenderKind[7] = 2;
    s.mpBlendState = nullptr;
    s.mBlendFactor = 0x1234;
    s.mStencilRef = 0x05;
    mC.mGui.setBlendState(0);
    EXPECT_EQ(s.mpBlendState, nullptr);
    EXPECT_EQ(s.mBlendFactor, 0x1234u);
    EXPECT_EQ(s.mStencilRef, 0x05u);
}

TEST_F(nGUIDrawTest, StencilModesOneAndFourWriteTheMaskUnlessTheTableIsAskedFor) {
    cDraw::State& s = mC.state();
    for (uint32_t stencil : {1u, 4u}) {
        mC.mGui.mState = stencil << nGUI::Draw::STATE_STENCIL_SHIFT;
        mC.mGui.mFlag = 0;
        s.mShaderFlags = 0;
        mC.mGui.setBlendState(2); // entry flag 0, yet bit 20 is set on this path
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s.mpBlendState), objectOf(396));
        EXPECT_EQ(s.mBlendFactor, 0u);
        EXPECT_EQ(s.mShaderFlags, 1u | 4u << 3 | 1u << 19 | 1u << 20);

        mC.mGui.mFlag = nGUI::Draw::FLAG_BLEND_IN_STENCIL;
        mC.mGui.setBlendState(2);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s.mpBlendState), objectOf(1002));
        EXPECT_EQ(s.mShaderFlags & (1u << 20), 0u);
    }
    // Stencil mode 2 uses the table.
    mC.mGui.mState = 2u << nGUI::Draw::STATE_STENCIL_SHIFT;
    mC.mGui.mFlag = 0;
    mC.mGui.setBlendState(5);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.mpBlendState), objectOf(1005));
}

TEST_F(nGUIDrawTest, ClipFieldsAreRewrittenOnlyWhenTheyDiffer) {
    cDraw::State& s = mC.state();
    // The fields already hold the table path's values with bit 0 clear: left as they are.
    s.mShaderFlags = 4u << 3 | 1u << 19 | 0x40000000u;
    mC.mGui.setBlendState(0);
    EXPECT_EQ(s.mShaderFlags, 4u << 3 | 1u << 19 | 0x40000000u);
    // A different reference: rewritten, bits outside the fields kept, bit 0 set.
    s.mShaderFlags = 4u << 3 | 9u << 11 | 0x40000000u;
    mC.mGui.setBlendState(0);
    EXPECT_EQ(s.mShaderFlags, 1u | 4u << 3 | 1u << 19 | 0x40000000u);
}

// --- constant blocks -------------------------------------------------------------------------

TEST_F(nGUIDrawTest, ColourAndMatricesGoIntoNewBlocksOfTheContextsCommandMemory) {
    cDraw::State& s = mC.state();
    s.mShaderFlags = 0;
    const uint8_t color[4] = {255, 0, 51, 128};
    mC.mGui.setColor(color);
    const float* c = mC.block(nGUI::Draw::SLOT_COLOR);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) & 15, 0u);
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(c[1], 0.0f);
    EXPECT_FLOAT_EQ(c[2], 51 * 0.003921569f);
    EXPECT_FLOAT_EQ(c[3], 128 * 0.003921569f);
    // The handle stays, parameters are marked changed, handles are not.
    EXPECT_EQ(mC.mDraw.mParam[nGUI::Draw::SLOT_COLOR].mKey, nGUI::Draw::SLOT_COLOR);
    EXPECT_EQ(s.mShaderFlags, 1u);

    // Each call takes a new block.
    mC.mGui.setColor(color);
    EXPECT_NE(mC.block(nGUI::Draw::SLOT_COLOR), c);

    ZrMatrix44 m;
    for (int i = 0; i < 16; ++i) (&m.m[0][0])[i] = float(i + 1);
    mC.mGui.setWorldMatrix(m);
    const float* w = mC.block(nGUI::Draw::SLOT_WORLD_MATRIX);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::memcmp(w, &m.m[0][0], 64), 0);

    mC.mGui.mZOffset = 0.5f;
    mC.mGui.setWorldMatrixZOffset(m);
    const float* z = mC.block(nGUI::Draw::SLOT_WORLD_MATRIX);
    EXPECT_NE(z, w);
    EXPECT_FLOAT_EQ(z[14], 15.5f);
    EXPECT_FLOAT_EQ(z[13], 14.0f);
    EXPECT_FLOAT_EQ(z[15], 16.0f);
}

TEST_F(nGUIDrawTest, ViewMatrixIsSkippedOnlyWhileBothModesAreZero) {
    ZrMatrix44 m;
    m.m[3][0] = 7.0f;
    mC.mGui.setViewMatrix(m, 0);
    EXPECT_EQ(mC.mDraw.mParam[nGUI::Draw::SLOT_VIEW_MATRIX].mValue, objectOf(nGUI::Draw::SLOT_VIEW_MATRIX));

    mC.mGui.setViewMatrix(m, 2);
    EXPECT_EQ(mC.mGui.getViewMode(), 2u);
    const float* a = mC.block(nGUI::Draw::SLOT_VIEW_MATRIX);
    EXPECT_FLOAT_EQ(a[12], 7.0f);
    // The same mode again still writes a new block; back to 0 writes once more.
    mC.mGui.setViewMatrix(m, 2);
    const float* b = mC.block(nGUI::Draw::SLOT_VIEW_MATRIX);
    EXPECT_NE(a, b);
    mC.mGui.setViewMatrix(m, 0);
    EXPECT_NE(mC.block(nGUI::Draw::SLOT_VIEW_MATRIX), b);
    EXPECT_EQ(mC.mGui.getViewMode(), 0u);
    const float* c = mC.block(nGUI::Draw::SLOT_VIEW_MATRIX);
    mC.mGui.setViewMatrix(m, 0);
    EXPECT_EQ(mC.block(nGUI::Draw::SLOT_VIEW_MATRIX), c);
}

TEST_F(nGUIDrawTest, BlocksAreLoggedWhileTheContextKeepsItsStateLog) {
    mC.mDraw.mDrawFlags = 0x80;
    mC.mDraw.mUndoNum = 0;
    const uint8_t color[4] = {1, 2, 3, 4};
    mC.mGui.setColor(color);
    ASSERT_EQ(mC.mDraw.mUndoNum, 1u);
    EXPECT_EQ(mC.mDraw.mUndo[0].mSlot, nGUI::Draw::SLOT_COLOR);
    EXPECT_EQ(mC.mDraw.mUndo[0].mOld.mValue, objectOf(nGUI::Draw::SLOT_COLOR));
    EXPECT_EQ(mC.mDraw.mUndo[0].mOld.mKey, nGUI::Draw::SLOT_COLOR);
}

TEST_F(nGUIDrawTest, ABlockThatDoesNotFitTakesANewCommandPageAndExhaustionChangesNothing) {
    // Fill the current page to its last 16 bytes: the 64-byte matrix goes on a new page.
    ASSERT_NE(mC.mDraw.reserveCommand(cDraw::COMMAND_PAGE_SIZE - 16), nullptr);
    uint8_t* end = mC.mDraw.mpCmdEnd;
    ZrMatrix44 m;
    mC.mGui.setWorldMatrix(m);
    const auto* w = reinterpret_cast<const uint8_t*>(mC.block(nGUI::Draw::SLOT_WORLD_MATRIX));
    EXPECT_NE(mC.mDraw.mpCmdEnd, end);
    EXPECT_TRUE(w + 64 <= mC.mDraw.mpCmdEnd && w >= mC.mDraw.mpCmdEnd - cDraw::COMMAND_PAGE_SIZE);

    // No command memory left: the slot keeps its block.
    mC.mDraw.mCommandMemoryLeft = 0;
    mC.mDraw.mpCmd = mC.mDraw.mpCmdEnd;
    mC.mGui.setWorldMatrix(m);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(mC.block(nGUI::Draw::SLOT_WORLD_MATRIX)), w);
}

// --- depth, draw type, sampler, scissor, shader pass ------------------------------------------

TEST_F(nGUIDrawTest, DepthStateTakesTheTableEntryAndTheStencilReference) {
    cDraw::State& s = mC.state();
    mC.mGui.mStencilRef = 250;
    mC.mGui.mStencilRefOffset = 10;
    mC.mGui.mState = 3u << nGUI::Draw::STATE_STENCIL_SHIFT;
    s.mStencilRef = 0x7100;
    mC.mGui.setDepthState(2);
    EXPECT_EQ(mC.mGui.getDepthMode(), 2u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.mpDepthStencilState), objectOf(1223));
    EXPECT_EQ(s.mStencilRef, 0x1104u); // 250 + 10 in 8 bits; bit 8 kept, bits above 12 dropped

    // Fixed column: column 1, no offset.
    mC.mGui.mFlag = nGUI::Draw::FLAG_FIXED_STENCIL;
    mC.mGui.setDepthState(4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.mpDepthStencilState), objectOf(1241));
    EXPECT_EQ(s.mStencilRef & 0xFF, 250u);

    // Unchanged state and reference: no mark.
    s.mStencilRef = 250;
    mC.mGui.setDepthState(4);
    EXPECT_EQ(s.mStencilRef, 250u);

    // 0 and 5 or more are ignored.
    for (uint32_t mode : {0u, 5u, 99u}) {
        mC.mGui.setDepthState(mode);
        EXPECT_EQ(mC.mGui.getDepthMode(), 4u);
    }
    // A stencil mode beyond the table's columns reads column 0.
    mC.mGui.mFlag = 0;
    mC.mGui.mState = 9u << nGUI::Draw::STATE_STENCIL_SHIFT;
    mC.mGui.setDepthState(1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.mpDepthStencilState), objectOf(1210));
}

TEST_F(nGUIDrawTest, DrawTypesSelectTheirPasses) {
    struct Row {
        uint32_t mType;
        bool mResult;
        uint32_t mPass;
    };
    const Row rows[] = {{1, true, 12}, {2, true, 23}, {3, true, 17}, {4, true, 22}, {7, false, 22}, {0, false, 22}};
    for (const Row& r : rows) {
        EXPECT_EQ(mC.mGui.setDrawType(r.mType), r.mResult) << r.mType;
        EXPECT_EQ(mC.mGui.getDrawType(), r.mType);
        EXPECT_EQ(mC.mDraw.getPass(), r.mPass) << r.mType;
    }
    // The stored type again: false, no call recorded.
    ASSERT_TRUE(mC.mGui.setDrawType(2));
    const size_t calls = mC.mDraw.mCalls.size();
    EXPECT_FALSE(mC.mGui.setDrawType(2));
    EXPECT_EQ(mC.mDraw.mCalls.size(), calls);
    EXPECT_EQ(mC.mGui.mDrawPass, 23u);
}

TEST_F(nGUIDrawTest, SamplerStateTakesTheShaderSystemsObjects) {
    cDraw::State& s = mC.state();
    struct Row {
        uint32_t mIndex, mFlag, mSampler, mFilter;
    };
    const Row rows[] = {{0, 1, 1100, 2368}, {1, 1, 1101, 2369}, {2, 1, 1102, 2368}, {3, 1, 1103, 2369},
                        {2, 0, 1102, 2367}, {7, 1, 1100, 2367}, {1, 2, 1101, 2367}};
    for (const Row& r : rows) {
        mC.mGui.setSamplerState(r.mIndex, r.mFlag);
        EXPECT_EQ(mC.mDraw.mParam[727].mValue, defaultOf(r.mSampler)) << r.mIndex << "," << r.mFlag;
        EXPECT_EQ(mC.mDraw.mParam[2367].mValue, defaultOf(r.mFilter)) << r.mIndex << "," << r.mFlag;
    }
    // Unchanged values: no marks.
    s.mShaderFlags = 0;
    mC.mGui.setSamplerState(1, 2);
    EXPECT_EQ(s.mShaderFlags, 0u);
    mC.mGui.setSamplerState(0, 0);
    EXPECT_EQ(s.mShaderFlags, 3u);
}

TEST_F(nGUIDrawTest, ScissorEnableSwitchesTheRasterizerStateOnlyForExactlyOne) {
    cDraw::State& s = mC.state();
    s.mStencilRef = 0x2005;
    mC.mGui.setScissorEnable(1);
    EXPECT_EQ(mC.mGui.mFlag & nGUI::Draw::FLAG_SCISSOR, nGUI::Draw::FLAG_SCISSOR);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.mpRasterizerState), objectOf(728));
    EXPECT_EQ(s.mStencilRef, 0x1005u);
    s.mStencilRef = 5;
    mC.mGui.setScissorEnable(1);
    EXPECT_EQ(s.mStencilRef, 5u);
    mC.mGui.setScissorEnable(2);
    EXPECT_EQ(mC.mGui.mFlag & nGUI::Draw::FLAG_SCISSOR, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.mpRasterizerState), objectOf(444));
    EXPECT_EQ(s.mStencilRef, 0x1005u);
}

TEST_F(nGUIDrawTest, ScissorRectIsMappedMovedAndClippedToTheViewport) {
    cDraw::State& s = mC.state(); // viewport (100, 50)-(740, 530)
    mC.mGui.mScissorScaleX = 0.5f;
    mC.mGui.mScissorScaleY = 0.5f;
    mC.mGui.mScissorOffsetX = 10.0f;
    mC.mGui.mScissorOffsetY = 3.0f;
    struct Row {
        int32_t mIn[4];
        sRender::Rect mOut;
    };
    const Row rows[] = {
        {{0, 0, 101, 101}, {110, 53, 160, 103}},        // 50.5 + 10 -> 60; trunc
        {{-400, -400, 2000, 2000}, {100, 50, 740, 530}}, // clipped to the viewport
        {{300, 100, 200, 400}, {0, 103, 0, 253}},       // inverted x: both 0
        {{0, 300, 100, 200}, {110, 0, 160, 0}},         // inverted y: both 0
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {100, 50, 740, 530}},
    };
    for (const Row& r : rows) {
        s.mTargetFlags = 0;
        mC.mGui.setScissorRect(r.mIn);
        EXPECT_EQ(s.mScissor, r.mOut) << r.mIn[0] << "," << r.mIn[1] << "," << r.mIn[2] << "," << r.mIn[3];
        EXPECT_EQ(s.mHalfScissor, (sRender::Rect{r.mOut.mLeft / 2, r.mOut.mTop / 2, r.mOut.mRight / 2,
                                                 r.mOut.mBottom / 2}));
        EXPECT_EQ(s.mTargetFlags & 0x8, 0x8u);
        EXPECT_EQ(std::memcmp(mC.mGui.mScissorRect, r.mIn, 16), 0);
    }
    // The same result again: no change mark, but the given rectangle is kept.
    s.mTargetFlags = 0;
    const int32_t other[4] = {-500, -500, 3000, 3000};
    mC.mGui.setScissorRect(other);
    EXPECT_EQ(s.mTargetFlags, 0u);
    EXPECT_EQ(mC.mGui.mScissorRect[0], -500);
}

TEST_F(nGUIDrawTest, ShaderPassSelectsTheGuiTechniquePass) {
    cDraw::State& s = mC.state();
    const uint8_t pass[6] = {0, 1, 2, 3, 3, 0};
    for (uint32_t i : {1u, 2u, 3u, 4u, 5u, 0u}) {
        mC.mGui.setShaderPass(i);
        EXPECT_EQ(mC.mGui.getShaderPass(), i);
        EXPECT_EQ(s.mTechnique, 0x1000u | 2000u) << i;
        EXPECT_EQ(s.mTechniquePass, pass[i]) << i;
        EXPECT_EQ(s.mTechniqueWord, 2000u | uint32_t(pass[i]) << 16) << i;
    }
    // Index 0 after 5: the same technique pass, so the context is left alone.
    s.mShaderFlags = 0;
    mC.mGui.setShaderPass(5);
    EXPECT_EQ(s.mShaderFlags, 0u);
    EXPECT_EQ(mC.mGui.getShaderPass(), 5u);
    mC.mGui.setShaderPass(3);
    EXPECT_EQ(s.mShaderFlags, 3u);
    // The current index changes nothing; indexes above 5 neither.
    s.mTechniquePass = 99;
    mC.mGui.setShaderPass(3);
    mC.mGui.setShaderPass(6);
    EXPECT_EQ(s.mTechniquePass, 99);
    EXPECT_EQ(mC.mGui.getShaderPass(), 3u);
}

TEST_F(nGUIDrawTest, VertexBufferBecomesStreamZeroWithTheGuiStride) {
    cDraw::State& s = mC.state();
    s.mInput.mChanged = 0;
    mC.mGui.setVertexBuffer(nullptr, 0);
    EXPECT_EQ(s.mInput.mStride[0], 24);
    EXPECT_EQ(s.mInput.mChanged, 1u);
    s.mInput.mChanged = 0;
    mC.mGui.setVertexBuffer(nullptr, 0);
    EXPECT_EQ(s.mInput.mChanged, 0u);
    mC.mGui.setVertexBuffer(nullptr, 96);
    EXPECT_EQ(s.mInput.mOffset[0], 96u);
    EXPECT_EQ(s.mInput.mChanged, 1u);
}

TEST_F(nGUIDrawTest, ADrawerWithoutContextOrTablesChangesNothingAndDoesNotCrash) {
    nGUI::Draw none;
    const uint8_t color[4] = {};
    const int32_t rect[4] = {0, 0, 10, 10};
    ZrMatrix44 m;
    none.setBlendState(3);
    none.setColor(color);
    none.setDepthState(2);
    EXPECT_TRUE(none.setDrawType(1));
    none.setSamplerState(1, 1);
    none.setScissorEnable(1);
    none.setScissorRect(rect);
    none.setShaderPass(2);
    none.setTexture(nullptr);
    none.setTextureView(nullptr);
    none.setVertexBuffer(nullptr, 0);
    none.setViewMatrix(m, 1);
    none.setWorldMatrix(m);
    EXPECT_EQ(none.getShaderPass(), 2u);

    // A context whose table lacks the GUI's slots keeps what it has.
    cDraw small;
    small.mParamNum = 16;
    small.mParam.assign(16, cDraw::Param{7, 7});
    nGUI::Draw g(&small);
    g.setColor(color);
    g.setWorldMatrix(m);
    g.setBlendState(0);
    for (const cDraw::Param& p : small.mParam) EXPECT_EQ(p.mValue, 7u);
}

// --- textures and stamps, on the recording device ----------------------------------------------

class nGUIDrawTextureTest : public ZrRenderFrameTest {
protected:
    void SetUp() override {
        ZrRenderFrameTest::SetUp();
        start(false);
        mTexture = new nDraw::Texture();
        mTexture->initTexture2D(64, 32, 1, 1, nDraw::Texture::FORMAT_RGBA8, 0, 0, nullptr);
        mTexture2 = new nDraw::Texture();
        mTexture2->initTexture2D(128, 8, 1, 1, nDraw::Texture::FORMAT_RGBA8, 0, 0, nullptr);
    }
    void TearDown() override {
        mResource.setTexture(nullptr);
        mTexture->release();
        mTexture2->release();
        mRender->purge();
        ZrRenderFrameTest::TearDown();
    }
    int32_t stamp() const { return mRender->getFrameStamp() + mRender->getFrameLatency(); }

    GuiContext mC;
    nDraw::Texture* mTexture = nullptr;
    nDraw::Texture* mTexture2 = nullptr;
    rTexture mResource;
};

TEST_F(nGUIDrawTextureTest, TextureEntryBindsItsTextureAndItsOwnBlock) {
    cDraw::State& s = mC.state();
    ASSERT_TRUE(mTexture->tryAddRef()); // the resource's reference
    mResource.setTexture(mTexture);
    rGUI::Texture entry;
    entry.mpTexture = &mResource;
    entry.mConstant[2] = 0.5f;
    s.mShaderFlags = 0;
    mC.mGui.setTexture(&entry);
    EXPECT_EQ(mC.mDraw.mParam[958].mValue, reinterpret_cast<uintptr_t>(mTexture));
    EXPECT_EQ(mC.mDraw.mParam[958].mKey, 0x1000u | 958u); // the parameter's own handle
    EXPECT_EQ(mC.mDraw.mParam[724].mValue, reinterpret_cast<uintptr_t>(entry.mConstant));
    EXPECT_EQ(mC.mDraw.mParam[724].mKey, 0u);
    EXPECT_EQ(s.mShaderFlags & 3u, 3u);
    EXPECT_EQ(mTexture->mRefFrame.load(), stamp());
    EXPECT_EQ(mC.mGui.mpTexture, &entry);

    // The current entry again: nothing.
    s.mShaderFlags = 0;
    mC.mGui.setTexture(&entry);
    EXPECT_EQ(s.mShaderFlags, 0u);

    // A texture view: 1 / width, 1 / height in floats 4 and 5 of a new block; the entry is
    // forgotten, so binding it again works.
    mC.mGui.setTextureView(mTexture2);
    const float* b = mC.block(724);
    ASSERT_NE(b, static_cast<const float*>(entry.mConstant));
    EXPECT_FLOAT_EQ(b[4], 1.0f / 128.0f);
    EXPECT_FLOAT_EQ(b[5], 1.0f / 8.0f);
    EXPECT_EQ(mC.mDraw.mParam[958].mValue, reinterpret_cast<uintptr_t>(mTexture2));
    EXPECT_EQ(mTexture2->mRefFrame.load(), stamp());
    EXPECT_EQ(mC.mGui.mpTexture, nullptr);
    const float* again = b;
    mC.mGui.setTextureView(mTexture2);
    EXPECT_EQ(mC.block(724), again);
    mC.mGui.setTexture(&entry);
    EXPECT_EQ(mC.mDraw.mParam[958].mValue, reinterpret_cast<uintptr_t>(mTexture));
    EXPECT_EQ(mC.mGui.mpTextureView, nullptr);
}

TEST_F(nGUIDrawTextureTest, VertexBufferIsStampedWhenBound) {
    mC.mGui.setVertexBuffer(mVertices, 48);
    EXPECT_EQ(mC.state().mInput.mpVertex[0], mVertices);
    EXPECT_EQ(mVertices->mRefFrame.load(), stamp());
}

} // namespace
