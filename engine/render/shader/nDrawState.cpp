#include "engine/render/shader/nDrawState.h"

#include "engine/render/sRender.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

ZR_DTI_DEFINE(nDraw::BlendState, nDraw::Resource, 0)

ZR_DTI_DEFINE(nDraw::DepthStencilState, nDraw::Resource, 0)

ZR_DTI_DEFINE(nDraw::RasterizerState, nDraw::Resource, 0)

ZR_DTI_DEFINE(nDraw::SamplerState, nDraw::Resource, 0)

namespace nDraw {

namespace {

// Translation tables from the packed descriptions' indices to the device's numbers.
// An index past a table is the describer's fault; it takes the table's first entry
// rather than reading past it.
constexpr uint32_t STATE_FILTERS[] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15, 0x55,
                                      0x80, 0x81, 0x84, 0x85, 0x90, 0x91, 0x94, 0x95, 0xD5, 0x80000000u};
constexpr uint32_t STATE_BLEND_FACTORS[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18, 19};
constexpr uint32_t STATE_CULL_MODES[] = {1, 2, 3, 2, 3}; // none, front, back, front, back

template <size_t N> uint32_t stateLookup(const uint32_t (&table)[N], uint32_t index) {
    return index < N ? table[index] : table[0];
}
/// Comparison functions and stencil operations: index i is i + 1 for 0-7.
uint32_t stateFunc(uint32_t index) { return index < 8 ? index + 1 : 1; }
/// Blend operations and address modes: index i is i + 1 for 0-4.
uint32_t stateOp5(uint32_t index) { return index < 5 ? index + 1 : 1; }

float stateFloatOf(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The descriptions given as platform records hold padding, so their keys are taken
// from their fields, word by word.
void stateKeyOf(Resource& self, std::initializer_list<uint32_t> words) {
    uint32_t buffer[40] = {};
    uint32_t n = 0;
    for (uint32_t w : words) {
        if (n < 40) buffer[n++] = w;
    }
    self.updateCRC(buffer, n * 4);
}

uint32_t stateFloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

void stateRasterKey(Resource& self, const ZrGpuRasterizerDesc& a, const ZrGpuRasterizerDesc& b) {
    auto words = [](const ZrGpuRasterizerDesc& d, uint32_t* out) {
        out[0] = d.mFillMode;
        out[1] = d.mCullMode;
        out[2] = d.mbFrontCounterClockwise | d.mbScissorEnable << 1 | d.mbMultisampleEnable << 2;
        out[3] = static_cast<uint32_t>(d.mDepthBias);
        out[4] = stateFloatBits(d.mSlopeScaledDepthBias);
    };
    uint32_t w[10];
    words(a, w);
    words(b, w + 5);
    self.updateCRC(w, sizeof(w));
}

ZrGpuRasterizerDesc stateRasterToGpu(const RasterizerDesc& d) {
    ZrGpuRasterizerDesc g;
    g.mFillMode = d.mFillMode;
    g.mCullMode = d.mCullMode;
    g.mbFrontCounterClockwise = d.mbFrontCounterClockwise != 0;
    g.mDepthBias = d.mDepthBias;
    g.mSlopeScaledDepthBias = d.mSlopeScaledDepthBias;
    g.mbScissorEnable = d.mbScissorEnable != 0;
    g.mbMultisampleEnable = d.mbMultisampleEnable != 0;
    return g;
}

constexpr uint32_t STATE_ZERO_WORDS[8] = {};

// Field checks of the packed descriptions. Each records the first field out of range.
struct StateCheck {
    const char* mpField = nullptr;
    uint32_t mValue = 0;
    /// `v` must not exceed `max`.
    void upTo(const char* field, uint32_t v, uint32_t max) {
        if (!mpField && v > max) {
            mpField = field;
            mValue = v;
        }
    }
    /// The float in `bits` must be a number (NaN is refused; infinities are left to the range
    /// checks of the callers).
    void number(const char* field, uint32_t bits) {
        const float f = stateFloatOf(bits);
        if (!mpField && !(f == f)) {
            mpField = field;
            mValue = bits;
        }
    }
    const char* result(uint32_t* value) const {
        if (value) *value = mValue;
        return mpField;
    }
};

/// Blend factor indices of colour factors (SRC_COLOR, INV_SRC_COLOR, DEST_COLOR,
/// INV_DEST_COLOR, SRC1_COLOR, INV_SRC1_COLOR): the device refuses them for alpha.
bool stateIsColourFactor(uint32_t index) {
    return index == 2 || index == 3 || index == 8 || index == 9 || index == 13 || index == 14;
}

} // namespace

// --- Blend ------------------------------------------------------------------

BlendDesc BlendState::expand(const uint32_t* p) {
    BlendDesc d{};
    d.mbAlphaToCoverage = p[0] & 1;
    for (uint32_t i = 0; i < 8; ++i) {
        d.mbBlendEnable[i] = (p[0] >> (1 + i)) & 1;
        d.mWriteMask[i] = uint8_t(p[2 + i / 4] >> (i % 4 * 8));
    }
    d.mSrcBlend = stateLookup(STATE_BLEND_FACTORS, (p[0] >> 9) & 0xFF);
    d.mDestBlend = stateLookup(STATE_BLEND_FACTORS, (p[0] >> 17) & 0xFF);
    d.mBlendOp = stateOp5((p[0] >> 25) & 0x7F);
    d.mSrcBlendAlpha = stateLookup(STATE_BLEND_FACTORS, p[1] & 0xFF);
    d.mDestBlendAlpha = stateLookup(STATE_BLEND_FACTORS, (p[1] >> 8) & 0xFF);
    d.mBlendOpAlpha = stateOp5((p[1] >> 16) & 0x7F);
    return d;
}

const char* BlendState::check(const uint32_t* p, uint32_t* value) {
    constexpr uint32_t last = std::size(STATE_BLEND_FACTORS) - 1;
    StateCheck c;
    c.upTo("source blend factor", (p[0] >> 9) & 0xFF, last);
    c.upTo("destination blend factor", (p[0] >> 17) & 0xFF, last);
    c.upTo("blend operation", (p[0] >> 25) & 0x7F, 4);
    const uint32_t srcAlpha = p[1] & 0xFF, destAlpha = (p[1] >> 8) & 0xFF;
    c.upTo("source alpha blend factor", srcAlpha, last);
    c.upTo("destination alpha blend factor", destAlpha, last);
    // Alpha takes no colour factor.
    if (stateIsColourFactor(srcAlpha)) c.upTo("source alpha blend factor (a colour factor)", srcAlpha, 0);
    if (stateIsColourFactor(destAlpha)) c.upTo("destination alpha blend factor (a colour factor)", destAlpha, 0);
    c.upTo("alpha blend operation", (p[1] >> 16) & 0x7F, 4);
    for (uint32_t i = 0; i < 8; ++i) c.upTo("render-target write mask", (p[2 + i / 4] >> (i % 4 * 8)) & 0xFF, 15);
    return c.result(value);
}

BlendState::BlendState() : BlendState(STATE_ZERO_WORDS) {}

BlendState::BlendState(const uint32_t* packed) : mpDevice(sRender::getDevice()) {
    std::memcpy(mPacked, packed, sizeof(mPacked));
    const BlendDesc d = expand(mPacked);
    ZrGpuBlendDesc g;
    g.mbAlphaToCoverage = d.mbAlphaToCoverage != 0;
    for (uint32_t i = 0; i < 8; ++i) {
        g.mbBlendEnable[i] = d.mbBlendEnable[i] != 0;
        g.mWriteMask[i] = mWriteMask[i] = d.mWriteMask[i];
    }
    g.mSrcBlend = d.mSrcBlend;
    g.mDestBlend = d.mDestBlend;
    g.mBlendOp = d.mBlendOp;
    g.mSrcBlendAlpha = d.mSrcBlendAlpha;
    g.mDestBlendAlpha = d.mDestBlendAlpha;
    g.mBlendOpAlpha = d.mBlendOpAlpha;
    sRender::checkResult(mpDevice->createBlendState(g, &mpState),
                         "IRender->getDevice()->CreateBlendState(&desc,&mpBlendState)");
    updateCRC(&d, sizeof(d));
}

BlendState::BlendState(const ZrGpuBlendDesc& desc) : mpDevice(sRender::getDevice()) {
    uint32_t enables = desc.mbAlphaToCoverage ? 0x100 : 0;
    mFlags = desc.mbAlphaToCoverage ? 1 : 0;
    uint32_t masks[2] = {};
    for (uint32_t i = 0; i < 8; ++i) {
        mWriteMask[i] = desc.mWriteMask[i];
        enables |= uint32_t(desc.mbBlendEnable[i]) << i;
        mFlags |= uint32_t(desc.mbBlendEnable[i]) << (i + 1);
        masks[i / 4] |= uint32_t(desc.mWriteMask[i]) << (i % 4 * 8);
    }
    stateKeyOf(*this, {enables, masks[0], masks[1], desc.mSrcBlend, desc.mDestBlend, desc.mBlendOp,
                       desc.mSrcBlendAlpha, desc.mDestBlendAlpha, desc.mBlendOpAlpha});
    sRender::checkResult(mpDevice->createBlendState(desc, &mpState),
                         "IRender->getDevice()->CreateBlendState(&desc,&mpBlendState)");
}

BlendState::~BlendState() {
    if (mpDevice) mpDevice->release(mpState);
}

// --- Depth-stencil ----------------------------------------------------------

DepthStencilDesc DepthStencilState::expand(const uint32_t* p) {
    DepthStencilDesc d{};
    d.mbDepthEnable = p[0] & 1;
    d.mDepthWriteMask = (p[0] >> 1) & 1; // all bits or none
    d.mDepthFunc = stateFunc((p[0] >> 2) & 0xF);
    d.mbStencilEnable = (p[0] >> 6) & 1;
    d.mStencilReadMask = uint8_t(p[0] >> 7);
    d.mStencilWriteMask = uint8_t(p[0] >> 15);
    d.mFront.mFailOp = stateFunc((p[0] >> 23) & 0xF);
    d.mFront.mDepthFailOp = stateFunc((p[0] >> 27) & 0xF);
    d.mFront.mPassOp = stateFunc(p[1] & 0xF);
    d.mFront.mFunc = stateFunc((p[1] >> 4) & 0xF);
    d.mBack.mFailOp = stateFunc((p[1] >> 8) & 0xF);
    d.mBack.mDepthFailOp = stateFunc((p[1] >> 12) & 0xF);
    d.mBack.mPassOp = stateFunc((p[1] >> 16) & 0xF);
    d.mBack.mFunc = stateFunc((p[1] >> 20) & 0xF);
    return d;
}

const char* DepthStencilState::check(const uint32_t* p, uint32_t* value) {
    StateCheck c;
    c.upTo("depth function", (p[0] >> 2) & 0xF, 7);
    c.upTo("front stencil fail operation", (p[0] >> 23) & 0xF, 7);
    c.upTo("front depth-fail operation", (p[0] >> 27) & 0xF, 7);
    c.upTo("front pass operation", p[1] & 0xF, 7);
    c.upTo("front stencil function", (p[1] >> 4) & 0xF, 7);
    c.upTo("back stencil fail operation", (p[1] >> 8) & 0xF, 7);
    c.upTo("back depth-fail operation", (p[1] >> 12) & 0xF, 7);
    c.upTo("back pass operation", (p[1] >> 16) & 0xF, 7);
    c.upTo("back stencil function", (p[1] >> 20) & 0xF, 7);
    return c.result(value);
}

DepthStencilState::DepthStencilState() : DepthStencilState(STATE_ZERO_WORDS) {}

DepthStencilState::DepthStencilState(const uint32_t* packed) : mpDevice(sRender::getDevice()) {
    std::memcpy(mPacked, packed, sizeof(mPacked));
    const DepthStencilDesc d = expand(mPacked);
    // The device takes one stencil face: the front one.
    ZrGpuDepthStencilDesc g;
    g.mbDepthEnable = d.mbDepthEnable != 0;
    g.mbDepthWrite = d.mDepthWriteMask != 0;
    g.mDepthFunc = d.mDepthFunc;
    g.mbStencilEnable = d.mbStencilEnable != 0;
    g.mStencilReadMask = d.mStencilReadMask;
    g.mStencilWriteMask = d.mStencilWriteMask;
    g.mStencilFunc = d.mFront.mFunc;
    g.mStencilPass = d.mFront.mPassOp;
    g.mStencilFail = d.mFront.mFailOp;
    g.mStencilDepthFail = d.mFront.mDepthFailOp;
    sRender::checkResult(mpDevice->createDepthStencilState(g, &mpState),
                         "IRender->getDevice()->CreateDepthStencilState(&desc,&mpDepthStencilState)");
    updateCRC(&d, sizeof(d));
}

DepthStencilState::DepthStencilState(const ZrGpuDepthStencilDesc& desc) : mpDevice(sRender::getDevice()) {
    stateKeyOf(*this, {uint32_t(desc.mbDepthEnable | desc.mbDepthWrite << 1 | desc.mbStencilEnable << 2),
                       desc.mDepthFunc, uint32_t(desc.mStencilReadMask | desc.mStencilWriteMask << 8),
                       desc.mStencilFunc, desc.mStencilPass, desc.mStencilFail, desc.mStencilDepthFail});
    sRender::checkResult(mpDevice->createDepthStencilState(desc, &mpState),
                         "IRender->getDevice()->CreateDepthStencilState(&desc,&mpDepthStencilState)");
}

DepthStencilState::~DepthStencilState() {
    if (mpDevice) mpDevice->release(mpState);
}

// --- Rasterizer -------------------------------------------------------------

RasterizerDesc RasterizerState::expand(const uint32_t* p) {
    RasterizerDesc d{};
    d.mFillMode = (p[0] & 7) == 0 ? 2u : 3u; // wireframe, solid
    d.mCullMode = stateLookup(STATE_CULL_MODES, (p[0] >> 3) & 7);
    d.mbFrontCounterClockwise = (p[0] >> 6) & 1;
    d.mbDepthClipEnable = (p[0] >> 7) & 1;
    d.mbScissorEnable = (p[0] >> 8) & 1;
    d.mbMultisampleEnable = (p[0] >> 9) & 1;
    d.mbAntialiasedLineEnable = (p[0] >> 10) & 1;
    d.mDepthBias = static_cast<int32_t>(p[1]);
    d.mDepthBiasClamp = stateFloatOf(p[2]);
    d.mSlopeScaledDepthBias = stateFloatOf(p[3]);
    return d;
}

const char* RasterizerState::check(const uint32_t* p, uint32_t* value) {
    StateCheck c;
    c.upTo("fill mode", p[0] & 7, 1);
    c.upTo("cull mode", (p[0] >> 3) & 7, std::size(STATE_CULL_MODES) - 1);
    c.number("depth bias clamp", p[2]);
    c.number("slope-scaled depth bias", p[3]);
    return c.result(value);
}

RasterizerState::RasterizerState() : RasterizerState(STATE_ZERO_WORDS) {}

RasterizerState::RasterizerState(const uint32_t* packed) : mpDevice(sRender::getDevice()) {
    std::memcpy(mPacked, packed, sizeof(mPacked));
    RasterizerDesc d = expand(mPacked);
    sRender::checkResult(mpDevice->createRasterizerState(stateRasterToGpu(d), &mpState[0]),
                         "IRender->getDevice()->CreateRasterizerState(&desc,&mpRasterizerState[0])");
    // Variant 1 draws mirrored geometry: the same with the winding inverted.
    d.mbFrontCounterClockwise ^= 1;
    sRender::checkResult(mpDevice->createRasterizerState(stateRasterToGpu(d), &mpState[1]),
                         "IRender->getDevice()->CreateRasterizerState(&desc,&mpRasterizerState[1])");
    updateCRC(&d, sizeof(d));
}

RasterizerState::RasterizerState(const ZrGpuRasterizerDesc& desc, const ZrGpuRasterizerDesc& second)
    : mpDevice(sRender::getDevice()) {
    stateRasterKey(*this, desc, second);
    sRender::checkResult(mpDevice->createRasterizerState(desc, &mpState[0]),
                         "IRender->getDevice()->CreateRasterizerState(&desc,&mpRasterizerState[0])");
    sRender::checkResult(mpDevice->createRasterizerState(second, &mpState[1]),
                         "IRender->getDevice()->CreateRasterizerState(&desc,&mpRasterizerState[1])");
}

RasterizerState::~RasterizerState() {
    if (mpDevice) {
        mpDevice->release(mpState[0]);
        mpDevice->release(mpState[1]);
    }
}

// --- Sampler ----------------------------------------------------------------

SamplerDesc SamplerState::expand(const uint32_t* p) {
    SamplerDesc d{};
    d.mFilter = stateLookup(STATE_FILTERS, p[0] & 0xFF);
    d.mAddressU = stateOp5((p[0] >> 8) & 7);
    d.mAddressV = stateOp5((p[0] >> 11) & 7);
    d.mAddressW = stateOp5((p[0] >> 14) & 7);
    d.mMaxAnisotropy = (p[0] >> 17) & 0x1F;
    d.mComparisonFunc = stateFunc((p[0] >> 22) & 0xF);
    d.mMipLODBias = stateFloatOf(p[1]);
    d.mMinLOD = stateFloatOf(p[2]);
    d.mMaxLOD = stateFloatOf(p[3]);
    for (uint32_t i = 0; i < 4; ++i) d.mBorderColor[i] = stateFloatOf(p[4 + i]);
    return d;
}

const char* SamplerState::check(const uint32_t* p, uint32_t* value) {
    StateCheck c;
    c.upTo("filter", p[0] & 0xFF, std::size(STATE_FILTERS) - 1);
    c.upTo("address mode U", (p[0] >> 8) & 7, 4);
    c.upTo("address mode V", (p[0] >> 11) & 7, 4);
    c.upTo("address mode W", (p[0] >> 14) & 7, 4);
    c.upTo("maximum anisotropy", (p[0] >> 17) & 0x1F, 16);
    c.upTo("comparison function", (p[0] >> 22) & 0xF, 7);
    // The device takes a mip bias of -16 to 15.99 (written so that NaN is refused too).
    const float bias = stateFloatOf(p[1]);
    if (!(bias >= -16.0f && bias <= 15.99f)) c.upTo("mip LOD bias", p[1], 0);
    c.number("minimum LOD", p[2]);
    c.number("maximum LOD", p[3]);
    return c.result(value);
}

SamplerState::SamplerState() : SamplerState(STATE_ZERO_WORDS) {}

SamplerState::SamplerState(const uint32_t* packed) : mpDevice(sRender::getDevice()) {
    std::memcpy(mPacked, packed, sizeof(mPacked));
    const SamplerDesc d = expand(mPacked);
    ZrGpuSamplerDesc g;
    g.mFilter = d.mFilter;
    g.mAddress[0] = d.mAddressU;
    g.mAddress[1] = d.mAddressV;
    g.mAddress[2] = d.mAddressW;
    g.mMipLODBias = d.mMipLODBias;
    g.mMaxAnisotropy = d.mMaxAnisotropy;
    sRender::checkResult(mpDevice->createSamplerState(g, &mpState),
                         "IRender->getDevice()->CreateSamplerState(&desc,&mpSamplerState)");
    updateCRC(&d, sizeof(d));
}

SamplerState::SamplerState(const ZrGpuSamplerDesc& desc) : mpDevice(sRender::getDevice()) {
    stateKeyOf(*this, {desc.mFilter, desc.mAddress[0], desc.mAddress[1], desc.mAddress[2],
                       stateFloatBits(desc.mMipLODBias), desc.mMaxAnisotropy});
    sRender::checkResult(mpDevice->createSamplerState(desc, &mpState),
                         "IRender->getDevice()->CreateSamplerState(&desc,&mpSamplerState)");
}

SamplerState::~SamplerState() {
    if (mpDevice) mpDevice->release(mpState);
}

} // namespace nDraw
