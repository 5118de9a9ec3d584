#pragma once
// The four state kinds. (The vertex input layout of a stream is nDrawInputLayout.h.)
//
// The shader database describes states as packed words; each state class
// copies its packed description, expands it into the device-shaped description
// below (field by field through the translation tables in nDrawState.cpp),
// creates the device state, and keys itself (`mCRC`) by the expanded
// description, so that equal states compare equal by key. Draw code may also
// make a state straight from a platform description (the executor tests do).
//
// The rasterizer object holds two device states, variant 0 as described and
// variant 1 with the front-face winding inverted (mirrored drawing), chosen per
// draw by bit 8 of the output-merger record's stencil word; the blend object
// keeps the colour write mask of each render-target slot.
//
// Packed words from outside (the database file) are checked first: `check`
// names the first field whose index lies outside its table (or whose value the
// device refuses), so that such a word never reaches the device, whose refusal
// would end the program (sRender::checkResult). The constructors themselves
// take any words (an index past a table takes the table's first entry).
//
// Creation through a type record builds the object from an all-zero packed
// description. States are immutable after construction and shared by
// reference count; they are made on the game thread.

#include "engine/render/resource/nDrawResource.h"

#include <cstdint>

namespace nDraw {

/// The expanded descriptions, laid out word for word as the keys are taken over
/// them (sampler 52 bytes, blend 68, depth-stencil 52, rasterizer 40). Values are
/// the device's numbers (the platform layer uses the same).
struct SamplerDesc {
    uint32_t mFilter, mAddressU, mAddressV, mAddressW;
    float mMipLODBias;
    uint32_t mMaxAnisotropy, mComparisonFunc;
    float mBorderColor[4];
    float mMinLOD, mMaxLOD;
};
struct BlendDesc {
    uint32_t mbAlphaToCoverage;
    uint32_t mbBlendEnable[8];
    uint32_t mSrcBlend, mDestBlend, mBlendOp, mSrcBlendAlpha, mDestBlendAlpha, mBlendOpAlpha;
    uint8_t mWriteMask[8];
};
struct StencilFaceDesc {
    uint32_t mFailOp, mDepthFailOp, mPassOp, mFunc;
};
struct DepthStencilDesc {
    uint32_t mbDepthEnable, mDepthWriteMask, mDepthFunc, mbStencilEnable;
    uint8_t mStencilReadMask, mStencilWriteMask, mPad[2];
    StencilFaceDesc mFront, mBack;
};
struct RasterizerDesc {
    uint32_t mFillMode, mCullMode, mbFrontCounterClockwise;
    int32_t mDepthBias;
    float mDepthBiasClamp, mSlopeScaledDepthBias;
    uint32_t mbDepthClipEnable, mbScissorEnable, mbMultisampleEnable, mbAntialiasedLineEnable;
};
static_assert(sizeof(SamplerDesc) == 52 && sizeof(BlendDesc) == 68 && sizeof(DepthStencilDesc) == 52 &&
              sizeof(RasterizerDesc) == 40);

class BlendState : public Resource {
    ZR_DTI_DECLARE(BlendState)

    /// From the all-zero packed description.
    BlendState();
    /// From the packed description (four words).
    explicit BlendState(const uint32_t* packed);
    /// Creates the device state from `desc` (a refusal is checked and leaves it null).
    explicit BlendState(const ZrGpuBlendDesc& desc);
    ~BlendState() override;

    /// Expands four packed words.
    static BlendDesc expand(const uint32_t* packed);
    /// Words of the packed description.
    static constexpr uint32_t PACKED_NUM = 4;
    /// Null when every field of the packed description is one the device takes; otherwise
    /// the field's name, with its value in `*value`.
    [[nodiscard]] static const char* check(const uint32_t* packed, uint32_t* value);

    uint32_t mPacked[4] = {};
    ZrGpuDevice* mpDevice = nullptr;
    ZrGpuBlendState* mpState = nullptr;
    uint8_t mWriteMask[8] = {};
    /// The first description word: bit 0 alpha to coverage (which the draw context hands
    /// on in its shader flags), bits 1-8 blending of targets 0 to 7.
    uint32_t mFlags = 0;
};

class DepthStencilState : public Resource {
    ZR_DTI_DECLARE(DepthStencilState)

    DepthStencilState();
    /// From the packed description (two words).
    explicit DepthStencilState(const uint32_t* packed);
    explicit DepthStencilState(const ZrGpuDepthStencilDesc& desc);
    ~DepthStencilState() override;

    static DepthStencilDesc expand(const uint32_t* packed);
    /// Words of the packed description.
    static constexpr uint32_t PACKED_NUM = 2;
    /// Null when every field of the packed description is one the device takes; otherwise
    /// the field's name, with its value in `*value`.
    [[nodiscard]] static const char* check(const uint32_t* packed, uint32_t* value);

    uint32_t mPacked[2] = {};
    ZrGpuDevice* mpDevice = nullptr;
    ZrGpuDepthStencilState* mpState = nullptr;
};

class RasterizerState : public Resource {
    ZR_DTI_DECLARE(RasterizerState)

    RasterizerState();
    /// From the packed description (four words); variant 1 inverts the front face.
    explicit RasterizerState(const uint32_t* packed);
    /// Variant 0 from `desc`, variant 1 from `second`.
    RasterizerState(const ZrGpuRasterizerDesc& desc, const ZrGpuRasterizerDesc& second);
    ~RasterizerState() override;

    static RasterizerDesc expand(const uint32_t* packed);
    /// Words of the packed description.
    static constexpr uint32_t PACKED_NUM = 4;
    /// Null when every field of the packed description is one the device takes; otherwise
    /// the field's name, with its value in `*value`.
    [[nodiscard]] static const char* check(const uint32_t* packed, uint32_t* value);

    uint32_t mPacked[4] = {};
    ZrGpuDevice* mpDevice = nullptr;
    ZrGpuRasterizerState* mpState[2] = {};
};

class SamplerState : public Resource {
    ZR_DTI_DECLARE(SamplerState)

    SamplerState();
    /// From the packed description (eight words).
    explicit SamplerState(const uint32_t* packed);
    explicit SamplerState(const ZrGpuSamplerDesc& desc);
    ~SamplerState() override;

    static SamplerDesc expand(const uint32_t* packed);
    /// Words of the packed description.
    static constexpr uint32_t PACKED_NUM = 8;
    /// Null when every field of the packed description is one the device takes; otherwise
    /// the field's name, with its value in `*value`.
    [[nodiscard]] static const char* check(const uint32_t* packed, uint32_t* value);

    uint32_t mPacked[8] = {};
    ZrGpuDevice* mpDevice = nullptr;
    ZrGpuSamplerState* mpState = nullptr;
};

} // namespace nDraw
