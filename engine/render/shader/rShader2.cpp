#include "engine/render/shader/rShader2.h"

#include "engine/core/ZrLog.h"
#include "engine/render/resource/nDrawResource.h"
#include "engine/render/shader/nDrawState.h"

ZR_DTI_DEFINE(rShader2, cResource, 0)

rShader2::rShader2() {
    // A binary file: found below the native folder.
    mAttr = ATTR_NATIVE;
    // Index 0 names no object.
    mObject.emplace_back();
}

rShader2::~rShader2() {
    for (Object& o : mObject) {
        if (o.mpState) o.mpState->release();
    }
}

uint32_t rShader2::addObject(const char* name, uint32_t kind) {
    if (mObject.size() >= OBJECT_NUM) {
        if (mRefusedNum++ == 0)
            ZrLog::print("rShader2 : more than %u shader objects; the rest are left out.\n", OBJECT_NUM - 1);
        return 0;
    }
    Object& o = mObject.emplace_back();
    o.mName = name ? name : "";
    o.mKind = kind;
    return static_cast<uint32_t>(mObject.size() - 1);
}

void rShader2::setState(uint32_t index, nDraw::Resource* state) {
    Object* o = getObject(index);
    if (!o) return;
    if (state && !state->tryAddRef()) state = nullptr;
    if (o->mpState) o->mpState->release();
    o->mpState = state;
}

rShader2::Object* rShader2::getObject(uint32_t index) {
    return index != 0 && index < mObject.size() ? &mObject[index] : nullptr;
}

const rShader2::Object* rShader2::getObject(uint32_t index) const {
    return index != 0 && index < mObject.size() ? &mObject[index] : nullptr;
}

uint32_t rShader2::getDescriptionNum(uint32_t kind) {
    switch (kind) {
    case KIND_SAMPLER:
    case KIND_SAMPLER2: return nDraw::SamplerState::PACKED_NUM;
    case KIND_BLEND: return nDraw::BlendState::PACKED_NUM;
    case KIND_DEPTH_STENCIL: return nDraw::DepthStencilState::PACKED_NUM;
    case KIND_RASTERIZER: return nDraw::RasterizerState::PACKED_NUM;
    default: return 0;
    }
}

const char* rShader2::checkDescription(uint32_t kind, const uint32_t* words, uint32_t* value) {
    switch (kind) {
    case KIND_SAMPLER:
    case KIND_SAMPLER2: return nDraw::SamplerState::check(words, value);
    case KIND_BLEND: return nDraw::BlendState::check(words, value);
    case KIND_DEPTH_STENCIL: return nDraw::DepthStencilState::check(words, value);
    case KIND_RASTERIZER: return nDraw::RasterizerState::check(words, value);
    default: return nullptr;
    }
}

nDraw::Resource* rShader2::createState(uint32_t kind, const uint32_t* words) {
    switch (kind) {
    case KIND_SAMPLER:
    case KIND_SAMPLER2: return new nDraw::SamplerState(words);
    case KIND_BLEND: return new nDraw::BlendState(words);
    case KIND_DEPTH_STENCIL: return new nDraw::DepthStencilState(words);
    case KIND_RASTERIZER: return new nDraw::RasterizerState(words);
    default: return nullptr;
    }
}
