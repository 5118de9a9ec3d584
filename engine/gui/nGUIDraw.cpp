#include "engine/gui/nGUIDraw.h"

#include "engine/render/cDraw.h"
#include "engine/render/resource/nDrawVertexBuffer.h"
#include "engine/render/sRender.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/shader/nDrawTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

ZR_DTI_DEFINE(nGUI::Draw, ZrObject, 0)

namespace {

/// Stamps `r` as read by the frame being recorded (nothing without a renderer).
void guiStamp(nDraw::Resource* r) {
    const sRender* render = sRender::getInstance();
    if (r && render) r->mRefFrame.store(render->getFrameStamp() + render->getFrameLatency(), std::memory_order_release);
}

/// trunc(v * scale + offset), held inside the s32 range (a huge layout value clips to the
/// viewport instead of overflowing the conversion).
int32_t guiMapEdge(int32_t v, float scale, float offset) {
    const double d = std::trunc(double(v) * double(scale) + double(offset));
    if (!(d >= double(std::numeric_limits<int32_t>::min()))) return std::numeric_limits<int32_t>::min();
    if (d > double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(d);
}

/// a + b without overflow of the s32 range.
int32_t guiAddClamped(int32_t a, int32_t b) {
    const int64_t s = int64_t(a) + int64_t(b);
    return static_cast<int32_t>(std::clamp<int64_t>(s, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

constexpr uint32_t kSlotMask = 0xFFF;
/// The technique pass of each shader pass index.
constexpr uint8_t kTechniquePass[6] = {0, 1, 2, 3, 3, 0};
/// The draw pass of each draw type 1-4.
constexpr uint32_t kDrawTypePass[4] = {12, 23, 17, 22};
/// The clip fields of the context's shader-flag word the blend state sets: bit 0, bits 3-10
/// (mode 4), bits 11-18 (reference 0), bit 19 and bit 20 (the entry's flag).
constexpr uint32_t kClipMask = 0x1FFFF8;
constexpr uint32_t kClipBase = 4u << 3 | 1u << 19;
constexpr uint32_t kClipEnable = 1u << 20;

} // namespace

namespace nGUI {

uintptr_t Draw::slotValue(uint32_t slot) const {
    return mpContext && slot < mpContext->mParamNum ? mpContext->mParam[slot].mValue : 0;
}

void Draw::markOutputChanged() {
    uint32_t& word = mpContext->mState.mStencilRef;
    word = (word & 0xFFF) | 0x1000;
}

bool Draw::bindSlot(uint32_t slot, uintptr_t value, uint32_t handle) {
    if (!mpContext || slot >= mpContext->mParamNum) return false;
    cDraw::State& s = mpContext->mState;
    const bool handleChanged = mpContext->mParam[slot].mKey != handle;
    // `setParam` logs the old value for a multi-pass recording and marks both parameters
    // and handles changed; the handles mark stays as it was unless the handle changed.
    const uint32_t before = s.mShaderFlags;
    mpContext->setParam(slot, value, handle);
    s.mShaderFlags = (s.mShaderFlags & ~2u) | (before & 2u) | (handleChanged ? 2u : 0u);
    return true;
}

float* Draw::newBlock(uint32_t slot, uint32_t words) {
    if (!mpContext || slot >= mpContext->mParamNum) return nullptr;
    const uint32_t declared = mpContext->mpParamDesc ? mpContext->mpParamDesc[slot].mSize : 0;
    const uint32_t bytes = (std::max(declared, words) * 4 + 15) & ~15u;
    // `reserveCommand` takes a new command page (`cDraw::allocCommandPage`) when the
    // current one is too small.
    auto* block = static_cast<float*>(mpContext->reserveCommand(bytes));
    if (!block) return nullptr;
    std::memset(block, 0, bytes);
    bindSlot(slot, reinterpret_cast<uintptr_t>(block), mpContext->mParam[slot].mKey);
    return block;
}

void Draw::bindTexture(nDraw::Texture* texture) {
    if (!mpContext || SLOT_TEXTURE >= mpContext->mParamNum) return;
    // The parameter's own handle (its default's key) tags the texture.
    const uint32_t handle = mpContext->mpParamDefault ? mpContext->mpParamDefault[SLOT_TEXTURE].mKey : 0;
    bindSlot(SLOT_TEXTURE, reinterpret_cast<uintptr_t>(texture), handle);
    guiStamp(texture);
}

void Draw::setBlendState(uint32_t index) {
    if (!mpContext) return;
    cDraw::State& s = mpContext->mState;
    const BlendEntry entry = mpTables ? mpTables->mBlend[index < BLEND_NUM ? index : 0] : BlendEntry();
    const uint32_t stencil = getStencilMode();

    nDraw::BlendState* blend = s.mpBlendState;
    uint32_t factor = s.mBlendFactor;
    uint32_t clip = kClipBase;
    if ((stencil == 1 || stencil == 4) && !(mFlag & FLAG_BLEND_IN_STENCIL)) {
        // Writing a stencil mask: the stencil-write blend, colour writes off.
        clip |= kClipEnable;
        blend = reinterpret_cast<nDraw::BlendState*>(slotValue(SLOT_BLEND_STENCIL_WRITE));
        factor = 0;
    } else {
        if (entry.mFlag) clip |= kClipEnable;
        const uint32_t mode = mRenderMode & 0xF;
        uint32_t slot = UINT32_MAX;
        if (mode == 0 || (mRenderMode & RENDER_FORCE_TABLE)) slot = entry.mHandle & kSlotMask;
        else if (mode == 1) slot = SLOT_BLEND_MODE1;
        else if (mRenderKind[mode] == 3) slot = SLOT_BLEND_KIND3;
        else if (mRenderKind[mode] == 6) slot = SLOT_BLEND_KIND6;
        // Any other render kind keeps the blend state and word as they are.
        if (slot != UINT32_MAX) {
            blend = reinterpret_cast<nDraw::BlendState*>(slotValue(slot));
            factor = 0x00FFFFFF;
        }
    }
    if ((s.mShaderFlags & kClipMask) != clip) s.mShaderFlags = (s.mShaderFlags & ~kClipMask) | clip | 1;
    if (blend != s.mpBlendState || factor != s.mBlendFactor) {
        s.mpBlendState = blend;
        s.mBlendFactor = factor;
        markOutputChanged();
    }
}

void Draw::setColor(const uint8_t color[4]) {
    if (!color) return;
    float* b = newBlock(SLOT_COLOR, 4);
    if (!b) return;
    for (int i = 0; i < 4; ++i) b[i] = float(color[i]) * 0.003921569f;
}

void Draw::setDepthState(uint32_t mode) {
    if (mode == 0 || mode >= DEPTH_NUM) return;
    mState = (mState & ~(0xFu << STATE_DEPTH_SHIFT)) | mode << STATE_DEPTH_SHIFT;
    if (!mpContext) return;
    const bool fixed = (mFlag & FLAG_FIXED_STENCIL) != 0;
    // Stencil modes above the table's columns have no state: column 0.
    uint32_t column = fixed ? 1 : getStencilMode();
    if (column >= DEPTH_NUM) column = 0;
    const uint32_t handle = mpTables ? mpTables->mDepthStencil[mode][column] : 0;
    const uint32_t ref = fixed ? mStencilRef : uint8_t(mStencilRef + mStencilRefOffset);
    auto* state = reinterpret_cast<nDraw::DepthStencilState*>(slotValue(handle & kSlotMask));
    cDraw::State& s = mpContext->mState;
    if (s.mpDepthStencilState != state || (s.mStencilRef & 0xFF) != ref) {
        s.mpDepthStencilState = state;
        s.mStencilRef = (s.mStencilRef & ~0xFFu) | ref;
        markOutputChanged();
    }
}

bool Draw::setDrawType(uint32_t type) {
    if (type == getDrawType()) return false;
    mState = (mState & ~(0xFu << STATE_DRAW_TYPE_SHIFT)) | (type & 0xF) << STATE_DRAW_TYPE_SHIFT;
    if (type < 1 || type > 4) return false;
    mDrawPass = kDrawTypePass[type - 1];
    if (mpContext) mpContext->setPass(mDrawPass, false);
    return true;
}

void Draw::setSamplerState(uint32_t index, uint32_t flag) {
    if (!mpContext || !mpContext->mpParamDefault) return;
    const cDraw::Param* defaults = mpContext->mpParamDefault;
    const uint32_t num = mpContext->mParamNum;
    auto bindObject = [&](uint32_t slot, uint32_t object) {
        if (slot >= num || object >= num) return;
        if (mpContext->mParam[slot].mValue == defaults[object].mValue) return;
        mpContext->setParam(slot, defaults[object].mValue, defaults[object].mKey);
    };
    const uint32_t sampler = mpTables ? mpTables->mSampler[index < SAMPLER_NUM ? index : 0] : 0;
    bindObject(SLOT_SAMPLER, sampler & kSlotMask);
    uint32_t filter = SLOT_FILTER;
    if (flag == 1 && (index == 0 || index == 2)) filter = SLOT_FILTER_EVEN;
    else if (flag == 1 && (index == 1 || index == 3)) filter = SLOT_FILTER_ODD;
    bindObject(SLOT_FILTER, filter);
}

void Draw::setScissorEnable(uint32_t on) {
    if (on == 1) mFlag |= FLAG_SCISSOR;
    else mFlag &= ~uint32_t(FLAG_SCISSOR);
    if (!mpContext) return;
    auto* raster = reinterpret_cast<nDraw::RasterizerState*>(slotValue(on == 1 ? SLOT_RASTER_SCISSOR : SLOT_RASTER_DEFAULT));
    cDraw::State& s = mpContext->mState;
    if (s.mpRasterizerState != raster) {
        s.mpRasterizerState = raster;
        markOutputChanged();
    }
}

void Draw::setScissorRect(const int32_t rect[4]) {
    if (!rect) return;
    std::memcpy(mScissorRect, rect, sizeof(mScissorRect));
    if (!mpContext) return;
    cDraw::State& s = mpContext->mState;
    const sRender::Rect& vp = s.mViewport[0];
    sRender::Rect r;
    r.mLeft = std::max(guiAddClamped(guiMapEdge(rect[0], mScissorScaleX, mScissorOffsetX), vp.mLeft), vp.mLeft);
    r.mTop = std::max(guiAddClamped(guiMapEdge(rect[1], mScissorScaleY, mScissorOffsetY), vp.mTop), vp.mTop);
    r.mRight = std::min(guiAddClamped(guiMapEdge(rect[2], mScissorScaleX, mScissorOffsetX), vp.mLeft), vp.mRight);
    r.mBottom = std::min(guiAddClamped(guiMapEdge(rect[3], mScissorScaleY, mScissorOffsetY), vp.mTop), vp.mBottom);
    // An inverted rectangle is empty.
    if (r.mLeft > r.mRight) r.mLeft = r.mRight = 0;
    if (r.mTop > r.mBottom) r.mTop = r.mBottom = 0;
    if (r == s.mScissor) return;
    s.mScissor = r;
    s.mHalfScissor = {r.mLeft / 2, r.mTop / 2, r.mRight / 2, r.mBottom / 2};
    s.mTargetFlags |= 0x8;
}

void Draw::setShaderPass(uint32_t index) {
    if (index == getShaderPass() || index > 5) return;
    if (mpContext) {
        cDraw::State& s = mpContext->mState;
        const uint32_t technique = mpTables ? mpTables->mTechnique & kSlotMask : 0;
        const uint32_t pass = kTechniquePass[index];
        // The technique's key: its default's key, or its index where it has none.
        uint32_t key = technique;
        if (mpContext->mpParamDefault && technique < mpContext->mParamNum && mpContext->mpParamDefault[technique].mKey)
            key = mpContext->mpParamDefault[technique].mKey;
        if (s.mTechnique != key || s.mTechniquePass != pass) {
            s.mTechnique = key;
            s.mTechniquePass = static_cast<uint8_t>(pass);
            s.mTechniqueWord = technique | pass << 16;
            s.mShaderFlags |= 3;
        }
    }
    mState = (mState & ~(0xFu << STATE_SHADER_PASS_SHIFT)) | index << STATE_SHADER_PASS_SHIFT;
}

void Draw::setTexture(const rGUI::Texture* entry) {
    if (!entry || entry == mpTexture) return;
    bindTexture(entry->mpTexture ? entry->mpTexture->getTexture() : nullptr);
    bindSlot(SLOT_TEXTURE_BLOCK, reinterpret_cast<uintptr_t>(entry->mConstant), 0);
    mpTexture = entry;
    mpTextureView = nullptr;
}

void Draw::setTextureView(nDraw::Texture* view) {
    if (!view || view == mpTextureView) return;
    if (float* b = newBlock(SLOT_TEXTURE_BLOCK, 8)) {
        // Texture coordinates of a view are in texels; an empty size gives 0, not infinity.
        const uint32_t w = view->getWidth();
        const uint32_t h = view->getHeight();
        b[4] = w ? 1.0f / float(w) : 0.0f;
        b[5] = h ? 1.0f / float(h) : 0.0f;
    }
    bindTexture(view);
    mpTextureView = view;
    mpTexture = nullptr;
}

void Draw::setVertexBuffer(nDraw::VertexBuffer* buffer, uint32_t offset) {
    if (!mpContext) return;
    nDraw::StreamRecord& in = mpContext->mState.mInput;
    if (in.mpVertex[0] == buffer && in.mOffset[0] == offset && in.mStride[0] == VERTEX_STRIDE) return;
    in.mpVertex[0] = buffer;
    in.mStride[0] = VERTEX_STRIDE;
    in.mOffset[0] = offset;
    if (buffer) guiStamp(buffer);
    in.mChanged = 1;
}

void Draw::setViewMatrix(const ZrMatrix44& matrix, uint32_t mode) {
    mode &= 0xF;
    if (mode == 0 && getViewMode() == 0) return;
    mState = (mState & ~(0xFu << STATE_VIEW_SHIFT)) | mode << STATE_VIEW_SHIFT;
    if (float* b = newBlock(SLOT_VIEW_MATRIX, 16)) std::memcpy(b, &matrix.m[0][0], 64);
}

void Draw::setWorldMatrix(const ZrMatrix44& matrix) {
    if (float* b = newBlock(SLOT_WORLD_MATRIX, 16)) std::memcpy(b, &matrix.m[0][0], 64);
}

void Draw::setWorldMatrixZOffset(const ZrMatrix44& matrix) {
    if (float* b = newBlock(SLOT_WORLD_MATRIX, 16)) {
        std::memcpy(b, &matrix.m[0][0], 64);
        b[14] += mZOffset;
    }
}

} // namespace nGUI
