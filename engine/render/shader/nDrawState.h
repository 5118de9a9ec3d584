#pragma once
// The four state kinds as the executor binds them: each holds its device
// object(s) and a content key (`mCRC` of its description), so that two objects
// made from equal descriptions count as the same state. The rasterizer object
// holds two device states, variant 0 and variant 1, chosen per draw by bit 8
// of the output-merger record's stencil word; the blend object keeps the
// colour write mask of each render-target slot.
//
// This is the least form the command executor needs; the shader system's
// descriptions and their database layout complete it.

#include "engine/render/resource/nDrawResource.h"

namespace nDraw {

class BlendState : public Resource {
    ZR_DTI_DECLARE(BlendState)

    BlendState() = default;
    /// Creates the device state from `desc` (a refusal is checked and leaves it null).
    explicit BlendState(const ZrGpuBlendDesc& desc);
    ~BlendState() override;

    ZrGpuDevice* mpDevice = nullptr;
    ZrGpuBlendState* mpState = nullptr;
    uint8_t mWriteMask[8] = {};
    /// The first description word: bit 0 alpha to coverage (which the draw context hands
    /// on in its shader flags), bits 1-8 blending of targets 0 to 7.
    uint32_t mFlags = 0;
};

class DepthStencilState : public Resource {
    ZR_DTI_DECLARE(DepthStencilState)

    DepthStencilState() = default;
    explicit DepthStencilState(const ZrGpuDepthStencilDesc& desc);
    ~DepthStencilState() override;

    ZrGpuDevice* mpDevice = nullptr;
    ZrGpuDepthStencilState* mpState = nullptr;
};

class RasterizerState : public Resource {
    ZR_DTI_DECLARE(RasterizerState)

    RasterizerState() = default;
    /// Variant 0 from `desc`, variant 1 from `second`.
    RasterizerState(const ZrGpuRasterizerDesc& desc, const ZrGpuRasterizerDesc& second);
    ~RasterizerState() override;

    ZrGpuDevice* mpDevice = nullptr;
    ZrGpuRasterizerState* mpState[2] = {};
};

class SamplerState : public Resource {
    ZR_DTI_DECLARE(SamplerState)

    SamplerState() = default;
    explicit SamplerState(const ZrGpuSamplerDesc& desc);
    ~SamplerState() override;

    ZrGpuDevice* mpDevice = nullptr;
    ZrGpuSamplerState* mpState = nullptr;
};

} // namespace nDraw
