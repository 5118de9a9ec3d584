#pragma once
// The vertex format of one stream, as far as the draw context reads it: the
// stride and whether the stream advances per instance. The shader system puts
// one into the default slot of every input-layout object; the expansion of
// the packed element words into device elements completes it.

#include "engine/render/resource/nDrawResource.h"

#include <cstdint>

namespace nDraw {

class InputLayout : public Resource {
    ZR_DTI_DECLARE(InputLayout)

    InputLayout() = default;
    InputLayout(uint32_t stride, bool perInstance) : mStride(stride), mPerInstance(perInstance ? 1 : 0) {}

    uint32_t mStride = 0;     ///< bytes of one vertex
    uint8_t mPerInstance = 0; ///< 1: the stream advances once per instance
};

} // namespace nDraw
