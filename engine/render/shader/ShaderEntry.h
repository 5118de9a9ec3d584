#pragma once
// A compiled shader pass as the command executor binds it: per stage (vertex,
// pixel, geometry) a count word and the device shader, one binding-word array
// for all stages in stage order, the input layout, and the ids of the constant
// buffers whose data the draw uploads.
//
// Count word of a stage: bits 0-7 its binding words, 8-15 samplers, 16-23
// textures, 24-31 constant buffers; within a stage the words go samplers, then
// textures, then constant buffers. Binding word: bits 0-9 the index into the
// shader record's parameter values, bits 10-25 the global constant-buffer id
// (constant buffers only), bits 26-31 the stage's slot.
//
// The object list names, in order, the shader objects whose current values a
// draw copies into its shader record (`cDraw::prepareShader`); its first
// entries are the constant buffers, in the order of `mpConstantBufferIds`, so
// that value i of the record is constant buffer i's data. Without an object
// list the constant-buffer ids serve as one.
//
// The shader system fills these from its packages.

#include "platform/gpu/ZrGpuDevice.h"

#include <cstdint>

struct ShaderEntry {
    static constexpr uint32_t STAGE_NUM = 3;

    uint32_t mFlags = 0;                       ///< bits 0-7 targets written, 8 depth written, 9 discard
    const uint32_t* mpBindings = nullptr;      ///< the vertex stage's words, then the pixel's, then the geometry's
    uint32_t mStageCount[STAGE_NUM] = {};
    ZrGpuShader* mpShader[STAGE_NUM] = {};     ///< vertex, pixel, geometry (null: none)
    ZrGpuInputLayout* mpInputLayout = nullptr;
    const uint32_t* mpConstantBufferIds = nullptr; ///< low 12 bits: the id; i-th takes parameter value i
    uint32_t mConstantBufferNum = 0;
    const uint32_t* mpObjectList = nullptr;    ///< object indices (low 12 bits) of the record's values
    uint32_t mObjectNum = 0;

    [[nodiscard]] static uint32_t bindingNum(uint32_t count) { return count & 0xFF; }
    [[nodiscard]] static uint32_t samplerNum(uint32_t count) { return (count >> 8) & 0xFF; }
    [[nodiscard]] static uint32_t textureNum(uint32_t count) { return (count >> 16) & 0xFF; }
    [[nodiscard]] static uint32_t constantBufferNum(uint32_t count) { return count >> 24; }
    [[nodiscard]] static uint32_t valueIndex(uint32_t word) { return word & 0x3FF; }
    [[nodiscard]] static uint32_t bufferId(uint32_t word) { return (word >> 10) & 0xFFFF; }
    [[nodiscard]] static uint32_t slot(uint32_t word) { return word >> 26; }
};
