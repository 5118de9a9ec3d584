#include "engine/render/shader/nDrawState.h"

#include "engine/render/sRender.h"

#include <cstring>
#include <initializer_list>

ZR_DTI_DEFINE(nDraw::BlendState, nDraw::Resource, 0)

ZR_DTI_DEFINE(nDraw::DepthStencilState, nDraw::Resource, 0)

ZR_DTI_DEFINE(nDraw::RasterizerState, nDraw::Resource, 0)

ZR_DTI_DEFINE(nDraw::SamplerState, nDraw::Resource, 0)

namespace nDraw {

namespace {

// The descriptions hold padding, so their keys are taken from their fields, word by word.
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

} // namespace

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
