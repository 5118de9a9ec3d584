#include "engine/render/shader/nDrawInputLayout.h"
#include "engine/render/shader/nDrawState.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"
#include "tests/engine/render/ZrRecordingDeviceTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

class nDrawStateTest : public ZrRecordingDeviceTest {};

/// An element word: type, component count, first source, byte offset, per instance.
uint32_t stateTestElement(uint32_t type, uint32_t count, uint32_t first, uint32_t offset, bool instance = false) {
    return type << 6 | count << 11 | first << 18 | offset << 22 | (instance ? 1u << 31 : 0);
}

TEST_F(nDrawStateTest, AllZeroDescriptionsGiveTheDefaults) {
    const uint32_t zero[8] = {};
    const nDraw::SamplerDesc s = nDraw::SamplerState::expand(zero);
    EXPECT_EQ(s.mFilter, 0u);                                         // MIN_MAG_MIP_POINT
    EXPECT_EQ(s.mAddressU, 1u);                                       // WRAP
    EXPECT_EQ(s.mAddressW, 1u);
    EXPECT_EQ(s.mMaxAnisotropy, 0u);
    EXPECT_EQ(s.mComparisonFunc, 1u);                                 // NEVER
    const nDraw::BlendDesc b = nDraw::BlendState::expand(zero);
    EXPECT_EQ(b.mbAlphaToCoverage, 0u);
    for (uint32_t e : b.mbBlendEnable) EXPECT_EQ(e, 0u);
    EXPECT_EQ(b.mSrcBlend, 1u);                                       // ZERO
    EXPECT_EQ(b.mDestBlendAlpha, 1u);
    EXPECT_EQ(b.mBlendOp, 1u);                                        // ADD
    EXPECT_EQ(b.mWriteMask[7], 0u);
    const nDraw::DepthStencilDesc d = nDraw::DepthStencilState::expand(zero);
    EXPECT_EQ(d.mbDepthEnable | d.mbStencilEnable | d.mDepthWriteMask, 0u);
    for (const nDraw::StencilFaceDesc& f : {d.mFront, d.mBack}) {
        EXPECT_EQ(f.mFailOp, 1u);                                     // KEEP
        EXPECT_EQ(f.mDepthFailOp, 1u);
        EXPECT_EQ(f.mPassOp, 1u);
    }
    const nDraw::RasterizerDesc r = nDraw::RasterizerState::expand(zero);
    EXPECT_EQ(r.mFillMode, 2u);                                       // WIREFRAME
    EXPECT_EQ(r.mCullMode, 1u);                                       // NONE

    // Objects made through their type records start from the same zeros.
    nDraw::SamplerState sampler;
    nDraw::SamplerState samplerFromZeros(zero);
    EXPECT_NE(sampler.mpState, nullptr);
    EXPECT_EQ(sampler.mCRC, samplerFromZeros.mCRC);
    nDraw::RasterizerState raster;
    EXPECT_NE(raster.mpState[0], nullptr);
    EXPECT_NE(raster.mpState[1], nullptr);
}

TEST_F(nDrawStateTest, PackedFieldsGoThroughTheTables) {
    // Sampler: filter 7 (MIN_MAG_MIP_LINEAR), 17 (COMPARISON_ANISOTROPIC); U clamp, V mirror,
    // W border; anisotropy 16; comparison LESS_EQUAL (index 3).
    const uint32_t sampler[8] = {7 | 2u << 8 | 1u << 11 | 3u << 14 | 16u << 17 | 3u << 22, 0, 0, 0x7F7FFFFF, 0, 0,
                                 0, 0x3F800000};
    nDraw::SamplerDesc s = nDraw::SamplerState::expand(sampler);
    EXPECT_EQ(s.mFilter, 0x15u);
    EXPECT_EQ(s.mAddressU, 3u);
    EXPECT_EQ(s.mAddressV, 2u);
    EXPECT_EQ(s.mAddressW, 4u);
    EXPECT_EQ(s.mMaxAnisotropy, 16u);
    EXPECT_EQ(s.mComparisonFunc, 4u);
    EXPECT_EQ(s.mBorderColor[3], 1.0f);
    const uint32_t anisotropic[8] = {17};
    EXPECT_EQ(nDraw::SamplerState::expand(anisotropic).mFilter, 0xD5u);

    // Blend: target 0 and 3 blend SRC_ALPHA / INV_SRC_ALPHA (indices 4, 5), alpha
    // BLEND_FACTOR / INV_SRC1_ALPHA (indices 11, 16) with MAX (index 4); masks 15 and 3.
    const uint32_t blend[4] = {1u << 1 | 1u << 4 | 4u << 9 | 5u << 17 | 1u << 25, 11 | 16u << 8 | 4u << 16, 0x0F,
                               0x03000000};
    const nDraw::BlendDesc b = nDraw::BlendState::expand(blend);
    EXPECT_EQ(b.mbBlendEnable[0], 1u);
    EXPECT_EQ(b.mbBlendEnable[1], 0u);
    EXPECT_EQ(b.mbBlendEnable[3], 1u);
    EXPECT_EQ(b.mSrcBlend, 5u);
    EXPECT_EQ(b.mDestBlend, 6u);
    EXPECT_EQ(b.mBlendOp, 2u);
    EXPECT_EQ(b.mSrcBlendAlpha, 14u);
    EXPECT_EQ(b.mDestBlendAlpha, 19u);
    EXPECT_EQ(b.mBlendOpAlpha, 5u);
    EXPECT_EQ(b.mWriteMask[0], 15u);
    EXPECT_EQ(b.mWriteMask[7], 3u);
    nDraw::BlendState blendState(blend);
    EXPECT_EQ(blendState.mWriteMask[7], 3u);

    // Depth-stencil: LESS_EQUAL depth with writes, stencil masks 0xF0 / 0x0F, front
    // INCR_SAT pass and EQUAL test, back DECR fail.
    const uint32_t depth[2] = {1 | 1u << 1 | 3u << 2 | 1u << 6 | 0xF0u << 7 | 0x0Fu << 15, 3 | 2u << 4 | 7u << 8};
    const nDraw::DepthStencilDesc d = nDraw::DepthStencilState::expand(depth);
    EXPECT_EQ(d.mDepthWriteMask, 1u);
    EXPECT_EQ(d.mDepthFunc, 4u);
    EXPECT_EQ(d.mStencilReadMask, 0xF0u);
    EXPECT_EQ(d.mStencilWriteMask, 0x0Fu);
    EXPECT_EQ(d.mFront.mPassOp, 4u);
    EXPECT_EQ(d.mFront.mFunc, 3u);
    EXPECT_EQ(d.mBack.mFailOp, 8u);

    // Rasterizer cull indices 3 and 4 repeat front and back; bias words as they stand.
    const uint32_t raster[4] = {1 | 4u << 3 | 1u << 8, uint32_t(-5), 0, 0x40000000};
    const nDraw::RasterizerDesc r = nDraw::RasterizerState::expand(raster);
    EXPECT_EQ(r.mFillMode, 3u);
    EXPECT_EQ(r.mCullMode, 3u);
    EXPECT_EQ(r.mbScissorEnable, 1u);
    EXPECT_EQ(r.mDepthBias, -5);
    EXPECT_EQ(r.mSlopeScaledDepthBias, 2.0f);
}

TEST_F(nDrawStateTest, PackedWordsAreCheckedFieldByFieldBeforeTheDevice) {
    enum Kind { SAMPLER, BLEND, DEPTH, RASTER };
    struct Case {
        Kind mKind;
        uint32_t mWord[8];
        const char* mField; ///< null: every field is good
        uint32_t mValue;
    };
    const uint32_t nan = 0x7FC00000u, big = 0x41800000u /* 16.0 */, low = 0xC1800000u /* -16.0 */;
    const Case cases[] = {
        // Every table's last entry is good, one past it is not.
        {SAMPLER, {18 | 4u << 8 | 4u << 11 | 4u << 14 | 16u << 17 | 7u << 22, low, 0xFF7FFFFF, 0x7F7FFFFF}, nullptr, 0},
        {SAMPLER, {19}, "filter", 19},
        {SAMPLER, {0xFF}, "filter", 255},
        {SAMPLER, {5u << 8}, "address mode U", 5},
        {SAMPLER, {7u << 11}, "address mode V", 7},
        {SAMPLER, {5u << 14}, "address mode W", 5},
        {SAMPLER, {17u << 17}, "maximum anisotropy", 17},
        {SAMPLER, {8u << 22}, "comparison function", 8},
        {SAMPLER, {0, big}, "mip LOD bias", big},
        {SAMPLER, {0, nan}, "mip LOD bias", nan},
        {SAMPLER, {0, 0, nan}, "minimum LOD", nan},
        {SAMPLER, {0, 0, 0, nan}, "maximum LOD", nan},
        {BLEND, {1 | 0xFFu << 1 | 16u << 9 | 16u << 17 | 4u << 25, 16 | 15u << 8 | 4u << 16, 0x0F0F0F0F, 0x0F0F0F0F},
         nullptr, 0},
        {BLEND, {17u << 9}, "source blend factor", 17},
        {BLEND, {0xFFu << 17}, "destination blend factor", 255},
        {BLEND, {5u << 25}, "blend operation", 5},
        {BLEND, {0, 2}, "source alpha blend factor (a colour factor)", 2},          // SRC_COLOR
        {BLEND, {0, 14u << 8}, "destination alpha blend factor (a colour factor)", 14}, // INV_SRC1_COLOR
        {BLEND, {0, 17}, "source alpha blend factor", 17},
        {BLEND, {0, 5u << 16}, "alpha blend operation", 5},
        {BLEND, {0, 0, 0, 0x10000000}, "render-target write mask", 16},
        {DEPTH, {1 | 1u << 1 | 7u << 2 | 1u << 6 | 0xFFFFu << 7 | 7u << 23 | 7u << 27, 0x777777}, nullptr, 0},
        {DEPTH, {8u << 2}, "depth function", 8},
        {DEPTH, {8u << 23}, "front stencil fail operation", 8},
        {DEPTH, {15u << 27}, "front depth-fail operation", 15},
        {DEPTH, {0, 8}, "front pass operation", 8},
        {DEPTH, {0, 8u << 4}, "front stencil function", 8},
        {DEPTH, {0, 9u << 8}, "back stencil fail operation", 9},
        {DEPTH, {0, 8u << 12}, "back depth-fail operation", 8},
        {DEPTH, {0, 8u << 16}, "back pass operation", 8},
        {DEPTH, {0, 15u << 20}, "back stencil function", 15},
        {RASTER, {1 | 4u << 3 | 0x7C0, uint32_t(-100), 0x7F800000, 0xFF800000}, nullptr, 0},
        {RASTER, {2}, "fill mode", 2},
        {RASTER, {5u << 3}, "cull mode", 5},
        {RASTER, {0, 0, nan}, "depth bias clamp", nan},
        {RASTER, {0, 0, 0, nan}, "slope-scaled depth bias", nan},
    };
    for (const Case& c : cases) {
        uint32_t value = 0xDEAD;
        const char* field = c.mKind == SAMPLER ? nDraw::SamplerState::check(c.mWord, &value)
                            : c.mKind == BLEND ? nDraw::BlendState::check(c.mWord, &value)
                            : c.mKind == DEPTH ? nDraw::DepthStencilState::check(c.mWord, &value)
                                               : nDraw::RasterizerState::check(c.mWord, &value);
        const std::string expected = c.mField ? c.mField : "(good)";
        SCOPED_TRACE(expected + " of kind " + std::to_string(c.mKind));
        EXPECT_EQ(std::string(field ? field : "(good)"), expected);
        if (!c.mField) continue;
        EXPECT_EQ(value, c.mValue);
    }

    // A description that passes makes device states the device takes (the fixture checks
    // that nothing was refused), however far its fields go.
    const auto& good = cases[0];
    nDraw::SamplerState sampler(good.mWord);
    nDraw::BlendState blend(cases[12].mWord);
    nDraw::DepthStencilState depth(cases[21].mWord);
    nDraw::RasterizerState raster(cases[32].mWord);
    EXPECT_NE(sampler.mpState, nullptr);
    EXPECT_NE(blend.mpState, nullptr);
    EXPECT_NE(depth.mpState, nullptr);
    EXPECT_NE(raster.mpState[1], nullptr);
}

TEST_F(nDrawStateTest, TheDeviceRefusesDescriptionsOutsideItsEnumerations) {
    // The recording device refuses what a real device refuses; the renderer's result check
    // would end the program on such a refusal, hence the checks of the packed words. (A
    // device of its own: the fixture's must refuse nothing.)
    ZrGpuRecordingDevice device;
    ZrGpuSamplerDesc sampler;
    sampler.mMaxAnisotropy = 17;
    ZrGpuBlendDesc blend;
    blend.mSrcBlendAlpha = 3; // SRC_COLOR for alpha
    ZrGpuDepthStencilDesc depth;
    depth.mStencilPass = 9;
    ZrGpuRasterizerDesc raster;
    raster.mCullMode = 4;
    ZrGpuSamplerState* s = nullptr;
    ZrGpuBlendState* b = nullptr;
    ZrGpuDepthStencilState* d = nullptr;
    ZrGpuRasterizerState* r = nullptr;
    EXPECT_EQ(device.createSamplerState(sampler, &s), ZrGpuDevice::E_INVALIDARG);
    EXPECT_EQ(device.createBlendState(blend, &b), ZrGpuDevice::E_INVALIDARG);
    EXPECT_EQ(device.createDepthStencilState(depth, &d), ZrGpuDevice::E_INVALIDARG);
    EXPECT_EQ(device.createRasterizerState(raster, &r), ZrGpuDevice::E_INVALIDARG);
    EXPECT_TRUE(s == nullptr && b == nullptr && d == nullptr && r == nullptr);
    EXPECT_EQ(device.getErrors(),
              (std::vector<std::string>{"createSamplerState: anisotropy above 16",
                                        "createBlendState: invalid alpha blend factor",
                                        "createDepthStencilState: invalid stencil operation",
                                        "createRasterizerState: invalid cull mode"}));
    EXPECT_EQ(device.getLiveObjectNum(), 0u);
}

TEST_F(nDrawStateTest, EqualDescriptionsShareAKeyAndRasterVariantsDifferInWindingOnly) {
    const uint32_t a[4] = {1 | 2u << 3};
    const uint32_t b[4] = {1 | 1u << 3};
    nDraw::RasterizerState first(a), again(a), other(b);
    EXPECT_EQ(first.mCRC, again.mCRC);
    EXPECT_NE(first.mCRC, other.mCRC);
    // The two device states: the log shows one description twice, the winding aside.
    const std::vector<std::string> log = mDevice.getLog("createRasterizerState");
    ASSERT_GE(log.size(), 2u);
    std::string first0 = log[0].substr(0, log[0].find(" ->")), first1 = log[1].substr(0, log[1].find(" ->"));
    ASSERT_NE(first0.find("ccw 0"), std::string::npos) << first0;
    ASSERT_NE(first1.find("ccw 1"), std::string::npos) << first1;
    first1.replace(first1.find("ccw 1"), 5, "ccw 0");
    EXPECT_EQ(first0, first1);
    // Variant 1 is variant 0 with the front face inverted; the key is taken over it.
    nDraw::RasterizerDesc mirrored = nDraw::RasterizerState::expand(a);
    mirrored.mbFrontCounterClockwise ^= 1;
    nDraw::Resource key;
    key.updateCRC(&mirrored, sizeof(mirrored));
    EXPECT_EQ(first.mCRC, key.mCRC);
}

TEST_F(nDrawStateTest, HalfFloats) {
    struct Case {
        float mValue;
        uint16_t mHalf;
    };
    const Case cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {65520.0f, 0x7BFF},                    // 65504, the low bits dropped
        {65536.0f, 0x7C00},                    // infinity
        {-1e9f, 0xFC00},
        {std::ldexp(1.0f, -24), 0x0001},       // the smallest denormal
        {std::ldexp(1.0f, -14), 0x0400},       // the smallest normal
        {std::ldexp(1.0f, -25), 0x0000},       // below it
        {-std::ldexp(1.0f, -30), 0x0000},      // the sign is dropped too
        {INFINITY, 0x7C00},
    };
    for (const Case& c : cases) EXPECT_EQ(nDraw::InputLayout::floatToHalf(c.mValue), c.mHalf) << c.mValue;
    const uint16_t nan = nDraw::InputLayout::floatToHalf(NAN);
    EXPECT_EQ(nan & 0x7C00, 0x7C00);
    EXPECT_NE(nan & 0x3FF, 0);
}

TEST_F(nDrawStateTest, PackElementConversions) {
    uint8_t vertex[32];
    const float src[] = {-1.0f, 0.0f, 1.0f, 0.5f, 2.0f, -3.0f, 1e6f, NAN};

    // Type 11 (-1, 0, 1) -> 0 / 511 / 1022 with 3 in the top bits; 3 floats consumed.
    std::memset(vertex, 0, sizeof(vertex));
    const uint32_t p11[2] = {0, stateTestElement(11, 1, 0, 4)};
    EXPECT_EQ(nDraw::InputLayout::packElement(vertex, p11, src), 3u);
    uint32_t word;
    std::memcpy(&word, vertex + 4, 4);
    EXPECT_EQ(word & 0x3FF, 0u);
    EXPECT_EQ((word >> 10) & 0x3FF, 511u);
    EXPECT_EQ((word >> 20) & 0x3FF, 1022u);
    EXPECT_EQ(word >> 30, 3u);

    struct Case {
        uint32_t mType, mFirst;
        std::vector<uint8_t> mBytes;
    };
    const Case cases[] = {
        {2, 2, {0x00, 0x3C, 0x00, 0x38}},                 // halves of 1 and 0.5
        {3, 5, {}},                                       // -3, then 1e6 clamped to 32767 (read below)
        {6, 2, {0xFF, 0xFF, 0xFF, 0x7F}},                 // 1 -> 65535, 0.5 -> 32767 (truncated)
        {9, 0, {0x81, 0x00}},                             // -127, 0
        {10, 6, {0xFF, 0x00}},                            // clamped to 1; NaN takes the low bound
        {13, 2, {0x7F, 0x55}},                            // 1/2 -> 127, 0.5/1.5 -> 85
    };
    for (const Case& c : cases) {
        std::memset(vertex, 0xEE, sizeof(vertex));
        const uint32_t count = 2;
        const uint32_t pair[2] = {0, stateTestElement(c.mType, count, c.mFirst, 0)};
        EXPECT_EQ(nDraw::InputLayout::packElement(vertex, pair, src), count) << "type " << c.mType;
        if (c.mType == 3) {
            int16_t v[2];
            std::memcpy(v, vertex, 4);
            EXPECT_EQ(v[0], -3);
            EXPECT_EQ(v[1], 32767);
            continue;
        }
        for (size_t i = 0; i < c.mBytes.size(); ++i) EXPECT_EQ(vertex[i], c.mBytes[i]) << "type " << c.mType << " byte " << i;
        EXPECT_EQ(vertex[c.mBytes.size()], 0xEE) << "type " << c.mType << " wrote past its element";
    }

    // Type 14: one colour of four clamped bytes, 4 floats consumed; unknown types write nothing.
    const float colour[] = {0.0f, 1.0f, 0.5f, 2.0f};
    const uint32_t p14[2] = {0, stateTestElement(14, 1, 0, 0)};
    EXPECT_EQ(nDraw::InputLayout::packElement(vertex, p14, colour), 4u);
    EXPECT_EQ(vertex[0], 0);
    EXPECT_EQ(vertex[1], 255);
    EXPECT_EQ(vertex[2], 127);
    EXPECT_EQ(vertex[3], 255);
    const uint32_t p0[2] = {0, stateTestElement(20, 1, 0, 0)};
    EXPECT_EQ(nDraw::InputLayout::packElement(vertex, p0, colour), 0u);
}

TEST_F(nDrawStateTest, LayoutRunsFormatsAndStride) {
    using G = ZrGpuFormat;
    struct Case {
        const char* mName;
        std::vector<uint32_t> mWords;
        std::vector<G> mFormats;
        std::vector<uint32_t> mOffsets;
        uint32_t mStride;
    };
    const Case cases[] = {
        {"two float pairs make one run", {stateTestElement(1, 2, 0, 0), stateTestElement(1, 2, 2, 8)},
         {G::R32G32B32A32_FLOAT}, {0}, 16},
        {"a gap of 4 bytes splits", {stateTestElement(1, 2, 0, 0), stateTestElement(1, 2, 2, 12)},
         {G::R32G32_FLOAT, G::R32G32_FLOAT}, {0, 12}, 20},
        {"seven floats", {stateTestElement(1, 7, 0, 0)}, {G::R32G32B32A32_FLOAT, G::R32G32B32_FLOAT}, {0, 16}, 28},
        {"three halves take four", {stateTestElement(2, 3, 0, 0)}, {G::R16G16B16A16_FLOAT}, {0}, 8},
        {"float, colour, two normals", {stateTestElement(1, 3, 0, 0), stateTestElement(14, 1, 0, 12),
                                        stateTestElement(11, 2, 1, 16)},
         {G::R32G32B32_FLOAT, G::R8G8B8A8_UNORM, G::R10G10B10A2_UNORM, G::R10G10B10A2_UNORM}, {0, 12, 16, 20}, 24},
        {"six bytes take two groups", {stateTestElement(10, 6, 0, 0)}, {G::R8G8B8A8_UNORM, G::R8G8B8A8_UNORM}, {0, 4}, 8},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pairs;
        for (uint32_t w : c.mWords) {
            pairs.push_back(0);
            pairs.push_back(w);
        }
        auto* layout = new nDraw::InputLayout(pairs.data(), uint32_t(c.mWords.size()));
        ASSERT_EQ(layout->getElementNum(), c.mFormats.size()) << c.mName;
        for (uint32_t i = 0; i < layout->getElementNum(); ++i) {
            EXPECT_EQ(layout->getElements()[i].mFormat, c.mFormats[i]) << c.mName << " element " << i;
            EXPECT_EQ(layout->getElements()[i].mOffset, c.mOffsets[i]) << c.mName << " element " << i;
        }
        EXPECT_EQ(layout->getStride(), c.mStride) << c.mName;
        EXPECT_EQ(layout->getPairNum(), c.mWords.size());
        EXPECT_EQ(std::memcmp(layout->getPairs(), pairs.data(), pairs.size() * 4), 0);
        layout->release();
    }

    // Semantics by running number; per-instance data steps once per instance.
    const uint32_t inst[2] = {0, stateTestElement(1, 24, 0, 0, true)};
    auto* big = new nDraw::InputLayout(inst, 1);
    ASSERT_EQ(big->getElementNum(), 6u);
    EXPECT_STREQ(big->getElements()[0].mpSemantic, "POSITION");
    EXPECT_STREQ(big->getElements()[3].mpSemantic, "BINORMAL");
    EXPECT_STREQ(big->getElements()[5].mpSemantic, "TEXCOORD");
    EXPECT_EQ(big->getElements()[5].mSemanticIndex, 1u);
    EXPECT_EQ(big->getElements()[5].mStepRate, 1u);
    EXPECT_TRUE(big->isPerInstance());
    big->release();

    // The empty layout of the type record has no elements and no stride.
    nDraw::InputLayout empty;
    EXPECT_EQ(empty.getElementNum(), 0u);
    EXPECT_EQ(empty.getStride(), 0u);
}

TEST_F(nDrawStateTest, LayoutRefusesElementsPastSixteenAndCounts) {
    // Seventeen byte groups of alternating types cannot merge: 17 runs, the last refused.
    std::vector<uint32_t> pairs;
    for (uint32_t i = 0; i < 17; ++i) {
        pairs.push_back(0);
        pairs.push_back(stateTestElement(i % 2 ? 10 : 8, 4, 0, i * 4));
    }
    const uint32_t before = nDraw::InputLayout::getRefusedElementNum();
    auto* layout = new nDraw::InputLayout(pairs.data(), 17);
    EXPECT_EQ(layout->getElementNum(), nDraw::InputLayout::MAX_ELEMENT);
    EXPECT_EQ(nDraw::InputLayout::getRefusedElementNum(), before + 1);
    EXPECT_EQ(layout->getStride(), 64u);
    layout->release();
}

} // namespace
