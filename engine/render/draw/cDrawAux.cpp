// Auxiliary passes and multi-pass replay: the draw context records a run of
// geometry once and writes the further copies the deferred pipeline needs
// itself.
//
// Auxiliary passes. Draws into the main passes that test and write depth are
// drawn a second time into the kept depth targets: passes 12 and 13 into pass
// 3, pass 16 into pass 16 (with pass 18's targets), passes 17 and 21 into pass
// 18; with pass flag 0x40 also into pass 2 (`flushAuxPass`). A copy is the
// draw command with three records of its own (targets, output merger, shader);
// the records are made once and shared until the group they copy changes
// (`mState.mpAuxRec` and `mpFlushAuxRec` are dropped by the record writers).
//
// Multi-pass replay. Between `beginMultiPass` and `endMultiPass` the context
// keeps an undo log of every parameter change. `endMultiPass` walks the run
// backwards for each further pass, rewinding the parameter table to what each
// draw saw, prepares the shader again where it changed and writes a copy of
// the draw with the pass's records; the copies' tags keep the run's order.
//
//   const uint32_t n = draw->beginMultiPass(&object);  // 0: the draws are refused
//   draw->applyShader(); draw->allocVertex(...); draw->commitState();
//   draw->endMultiPass();                               // n - 1 more recordings

#include "engine/render/cDraw.h"

#include "engine/core/ZrLog.h"
#include "engine/render/device/nDrawCommand.h"
#include "engine/render/sShader2.h"
#include "engine/render/scene/nDrawScene.h"
#include "engine/render/shader/nDrawState.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "engine/render/shader/nDrawTexture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

using namespace nDraw;

namespace {

/// Slots the auxiliary shader selection binds to defaults: each with the slot whose
/// default it takes. They switch off what the depth-only copies do not draw.
constexpr uint32_t kAuxDefaultSlot[16][2] = {
    {1411, 1411}, {1421, 1421}, {1826, 1826}, {1403, 1403}, {1480, 1480}, {1434, 1434},
    {1474, 1474}, {1484, 1484}, {1268, 1268}, {1248, 1248}, {1275, 1275}, {1494, 1494},
    {1429, 1429}, {1467, 1467}, {1463, 1463}, {1373, 1411},
};
/// Blend states of the auxiliary output merger (by the depth-stencil state's stencil pass
/// operation) and the depth-stencil state of the pass-21 copies.
constexpr uint32_t kAuxBlendNone = 398;
constexpr uint32_t kAuxDepthStencil21 = 506;
/// Float 2 of the draw-state block of the copies into pass 3.
constexpr float kAuxDepthBias = 0.00790625f;
/// The command kind of a placeholder: skipped by the executor.
constexpr uint32_t kAuxPlaceholderKind = 10;

constexpr uint32_t auxBytes(size_t bytes) { return uint32_t((bytes + 15) & ~size_t(15)); }

void auxStamp(Resource* r) {
    const sRender* render = sRender::getInstance();
    if (r && render) r->mRefFrame.store(render->getFrameStamp() + render->getFrameLatency(), std::memory_order_release);
}

/// Colour format class of a view (bits 20-23 of its flags), 13 without one.
uint32_t auxFormatClass(const RenderTargetView* v) { return v ? (v->mFlags >> 20) & 0xF : 13; }

/// The command of the current frame a tag names, when it is a draw (kinds 0-3); null
/// otherwise, and for offsets outside the frame's command memory.
const DrawCommand* auxDrawOf(const Tag& tag) {
    const sRender* render = sRender::getInstance();
    if (!render || tag.mOffset > UINT32_MAX - sizeof(DrawCommand)) return nullptr;
    // The whole command must lie inside the buffer, not only its first byte.
    if (!render->getCommand(tag.mOffset + uint32_t(sizeof(DrawCommand)) - 1)) return nullptr;
    const auto* d = static_cast<const DrawCommand*>(render->getCommand(tag.mOffset));
    return d && getCommandKind(d->mHeader) <= COMMAND_DRAW_INDEXED_INSTANCED ? d : nullptr;
}

/// A target record of the context's viewports and sizes with one colour target and a
/// depth target of their own, stamped for the frame; null when command memory is out.
const TargetRecord* auxTargetRecord(cDraw& draw, RenderTargetView* color, DepthStencilView* depth) {
    auto* rec = static_cast<TargetRecord*>(draw.reserveCommand(auxBytes(sizeof(TargetRecord))));
    if (!rec) return nullptr;
    new (rec) TargetRecord();
    draw.fillTargetRecord(rec);
    std::fill(std::begin(rec->mpColor), std::end(rec->mpColor), nullptr);
    rec->mpColor[0] = color;
    rec->mpDepth = depth;
    rec->mFlags = (rec->mFlags & ~TargetRecord::FLAG_COUNT_MASK) | 1;
    auxStamp(color);
    if (color) auxStamp(color->mpTexture);
    auxStamp(depth);
    if (depth) auxStamp(depth->mpTexture);
    return rec;
}

/// Copies every draw among `tags[first, end)` with the three records `rec` (shader,
/// target, output merger), each tagged with `keyOf(source key)`; the copies written.
template <class KeyOf>
uint32_t auxCopyDraws(cDraw& draw, uint32_t first, uint32_t end, const void* const rec[3], KeyOf keyOf) {
    uint32_t n = 0;
    for (uint32_t i = first; i < end; ++i) {
        const DrawCommand* d = auxDrawOf(draw.mpTag[i]);
        if (!d) continue;
        auto* copy = static_cast<DrawCommand*>(draw.reserveCommand(auxBytes(sizeof(DrawCommand))));
        if (!copy) break;
        *copy = *d;
        copy->mpShader = static_cast<const ShaderRecord*>(rec[0]);
        copy->mpTarget = static_cast<const TargetRecord*>(rec[1]);
        copy->mpOutputMerger = static_cast<const OutputMergerRecord*>(rec[2]);
        if (!draw.addTag(keyOf(draw.mpTag[i].mKey), cDraw::getCommandOffset(copy))) break;
        ++n;
    }
    return n;
}

/// The shader record of an auxiliary copy: the current technique pass selected with the
/// draw-state block `state` (five floats), the clip function of `clipFlags` and the slots of
/// `defaults` ({slot, slot whose default it takes}) bound for the selection only, the target
/// class `formatClass`. Everything bound here is put back before it returns, and no undo
/// entry is written (the substitutions are no change of a multi-pass run's own). Null with
/// `*noShader` set when no shader answers; null alone when command memory is out.
const ShaderRecord* auxShaderRecord(cDraw& d, const float state[5], uint32_t clipFlags, const uint32_t (*defaults)[2],
                                    uint32_t defaultNum, uint32_t formatClass, bool* noShader) {
    cDraw::State& s = d.mState;
    const uint32_t drawFlags = d.mDrawFlags;
    const uint32_t shaderFlags = s.mShaderFlags;
    d.mDrawFlags &= ~0x80u;
    std::vector<std::pair<uint32_t, cDraw::Param>> saved;
    auto keep = [&](uint32_t slot) {
        if (slot < d.mParamNum) saved.emplace_back(slot, d.mParam[slot]);
    };
    for (uint32_t i = 0; i < defaultNum; ++i) keep(defaults[i][0]);
    keep(cDraw::SLOT_CLIP);
    keep(cDraw::SLOT_DRAW_STATE);

    const cDraw::Param* current = d.getParam(cDraw::SLOT_DRAW_STATE);
    const auto* block = current ? reinterpret_cast<const float*>(current->mValue & ~uintptr_t(15)) : nullptr;
    if (current && (!block || std::memcmp(block, state, 5 * sizeof(float)) != 0)) {
        // A new block from the slot's defaults, at least the five floats written.
        const sShader2::ParamDesc* desc = d.mpParamDesc ? &d.mpParamDesc[cDraw::SLOT_DRAW_STATE] : nullptr;
        const uint32_t words = std::max<uint32_t>(5, desc ? desc->mSize : 0);
        if (auto* b = static_cast<float*>(d.reserveCommand(auxBytes(size_t(words) * 4)))) {
            std::memset(b, 0, auxBytes(size_t(words) * 4));
            if (desc && desc->mpDefault) std::memcpy(b, desc->mpDefault, size_t(desc->mSize) * 4);
            std::memcpy(b, state, 5 * sizeof(float));
            d.setParam(cDraw::SLOT_DRAW_STATE, reinterpret_cast<uintptr_t>(b), cDraw::SLOT_DRAW_STATE);
        }
    }
    d.selectClipFunction(clipFlags);
    for (uint32_t i = 0; i < defaultNum; ++i) {
        const uint32_t slot = defaults[i][0], from = defaults[i][1];
        if (slot >= d.mParamNum || from >= d.mParamNum || !d.mpParamDefault) continue;
        const uintptr_t value = d.mpParamDefault[from].mValue;
        if (d.mParam[slot].mValue != value || d.mParam[slot].mKey != from) d.setParam(slot, value, from);
    }
    const ShaderEntry* entry = nullptr;
    if (sShader2* shaders = sShader2::getInstance()) {
        const uint32_t pass = s.mTechniquePass == 255 ? 0 : s.mTechniquePass;
        const uint32_t arg = (drawFlags & 0x100) ? 0 : s.mTechniqueArg;
        entry = shaders->getShader(s.mTechnique, pass, d.mParam.data(), s.mInputKey, formatClass, arg);
    }
    const ShaderRecord* rec = entry ? d.newShaderRecord(entry, shaderFlags & ~3u, nullptr, nullptr) : nullptr;

    // The draws that follow keep the run's own bindings, draw-state block included.
    for (const auto& [slot, param] : saved) d.mParam[slot] = param;
    s.mShaderFlags = shaderFlags;
    d.mDrawFlags = drawFlags;
    if (!entry) {
        s.mDrawMode |= 0x1000;
        *noShader = true;
    }
    return rec;
}

} // namespace

RenderTargetView* cDraw::getSceneTarget(const Scene* scene, uint32_t pass, uint32_t index) {
    if (!scene || pass >= Scene::PASS_NUM || index >= 4 || !scene->mpPassTarget[pass][index]) return nullptr;
    return scene->mpPassTarget[pass][index]->getTargetView();
}

uint32_t cDraw::commitState() {
    if (mDrawFlags & 0x40) return mDrawFlags; // a multi-pass run without passes
    if (mDrawFlags & 0x10) {
        mDrawFlags &= ~0x10u;
        return mDrawFlags;
    }
    mDrawFlags &= ~0x8u;
    State& s = mState;
    if (s.mBranchKind == 0x8000) return mDrawFlags;
    const uint32_t end = mTagNum;
    if (s.mTargetFlags & 0x400) flushAuxPass();
    if (!s.mpDepthView || !(s.mDrawMode & 0x100)) return mDrawFlags;

    // The auxiliary pass of the current pass, and the pass flag it needs.
    uint32_t aux = 0, need = 0;
    switch (s.mPass & 0x1F) {
    case 12:
    case 13: aux = 3, need = 0x10; break;
    case 16: aux = 16, need = 0x20; break;
    case 17: aux = 18, need = 0x20; break;
    case 21:
        if (!s.mpTargetSet || !(s.mpTargetSet->mFlags & 0x80)) return mDrawFlags;
        aux = 18, need = 0x20;
        break;
    default: return mDrawFlags;
    }
    if (!(s.mTargetFlags & need)) return mDrawFlags;
    // Only draws that test and write depth have a depth copy.
    const DepthStencilState* ds = s.mpDepthStencilState;
    if (!ds || (ds->mPacked[0] & 3) != 3) return mDrawFlags;

    if (s.mAuxPass != aux) std::fill(std::begin(s.mpAuxRec), std::end(s.mpAuxRec), nullptr);
    s.mAuxPass = aux;

    // Targets: colour target 0 and depth of pass `aux` (pass 18's for 16), or the kept depth.
    if (!s.mpAuxRec[1]) {
        RenderTargetView* color = nullptr;
        DepthStencilView* depth = nullptr;
        if (Scene* set = s.mpTargetSet) {
            const uint32_t p = aux == 16 ? 18 : aux;
            color = getSceneTarget(set, p, 0);
            depth = set->mpPassDepth[p] ? set->mpPassDepth[p]->getDepthStencilView() : nullptr;
        } else {
            color = s.mpDepthTexture ? s.mpDepthTexture->getTargetView() : nullptr;
            depth = s.mpDepthView;
        }
        if (!depth) return mDrawFlags;
        const TargetRecord* rec = auxTargetRecord(*this, color, depth);
        if (!rec) return mDrawFlags;
        s.mpAuxRec[1] = rec;
    }

    // Output merger: the blend state by the stencil use of the depth-stencil state; its value
    // goes into the shader's draw-state block.
    uint32_t value = s.mStencilRef & 0xFF;
    uint32_t blendSlot = kAuxBlendNone;
    if ((ds->mPacked[0] & 0x40) && (ds->mPacked[0] & 0x7F8000)) {
        switch (ds->mPacked[1] & 0xF) {
        case 1: blendSlot = 399; break;
        case 2: blendSlot = 384; break;
        case 3:
        case 6: blendSlot = 400, value = 1; break;
        case 4:
        case 7: blendSlot = 401, value = 1; break;
        case 5: blendSlot = 402, value = 255; break;
        default: blendSlot = 403; break;
        }
    }
    auto slotValue = [this](uint32_t slot) { return slot < mParamNum ? mParam[slot].mValue : uintptr_t(0); };
    if (!s.mpAuxRec[2]) {
        auto* rec = static_cast<OutputMergerRecord*>(reserveCommand(auxBytes(sizeof(OutputMergerRecord))));
        if (!rec) return mDrawFlags;
        new (rec) OutputMergerRecord();
        std::memcpy(rec->mBlendFactor, &s.mBlendFactor, 4);
        rec->mStencil = s.mStencilRef & 0xFFF;
        rec->mpBlend = reinterpret_cast<BlendState*>(slotValue(blendSlot));
        rec->mpDepthStencil = (s.mPass & 0x1F) == 21 ? reinterpret_cast<DepthStencilState*>(slotValue(kAuxDepthStencil21))
                                                     : s.mpDepthStencilState;
        rec->mpRasterizer = s.mpRasterizerState;
        s.mpAuxRec[2] = rec;
    }

    if (!s.mpAuxRec[0]) {
        const auto* target = static_cast<const TargetRecord*>(s.mpAuxRec[1]);
        const float c = float((s.mShaderFlags >> 11) & 0xFF) / 255.0f;
        const float state[5] = {c, float(value) / 255.0f, aux == 3 ? kAuxDepthBias : 0.0f, 1.0f / (1.001f - c),
                                s.mDrawScale};
        bool noShader = false;
        s.mpAuxRec[0] = auxShaderRecord(*this, state, s.mShaderFlags, kAuxDefaultSlot, 16,
                                        auxFormatClass(target->mpColor[0]), &noShader);
        if (!s.mpAuxRec[0]) return mDrawFlags;
    }

    // The copies: every draw since `applyShader`, into pass `aux`.
    const uint32_t layer = s.mLayer >> 5;
    mAuxCopyNum += auxCopyDraws(*this, mShaderTagTop, end, s.mpAuxRec,
                                [&](uint32_t key) { return aux << 27 | ((layer + (key >> 5)) & 0x7FFFFFF); });
    return mDrawFlags;
}

void cDraw::flushAuxPass() {
    State& s = mState;
    Scene* set = s.mpTargetSet;
    if (!set) return;
    const uint32_t end = mTagNum;
    if (!s.mpFlushAuxRec[1]) {
        RenderTargetView* color = getSceneTarget(set, 2, 0);
        DepthStencilView* depth = set->mpPassDepth[2] ? set->mpPassDepth[2]->getDepthStencilView() : nullptr;
        if (!depth) return;
        const TargetRecord* rec = auxTargetRecord(*this, color, depth);
        if (!rec) return;
        s.mpFlushAuxRec[1] = rec;
    }
    if (!s.mpFlushAuxRec[2]) {
        auto* rec = static_cast<OutputMergerRecord*>(reserveCommand(auxBytes(sizeof(OutputMergerRecord))));
        if (!rec) return;
        new (rec) OutputMergerRecord();
        std::memcpy(rec->mBlendFactor, &s.mBlendFactor, 4);
        // Back faces: the mirrored rasterizer variant.
        rec->mStencil = (s.mStencilRef & 0xFFF) ^ 0x100;
        rec->mpBlend = reinterpret_cast<BlendState*>(kAuxBlendNone < mParamNum ? mParam[kAuxBlendNone].mValue : 0);
        rec->mpDepthStencil = s.mpDepthStencilState;
        rec->mpRasterizer = s.mpRasterizerState;
        s.mpFlushAuxRec[2] = rec;
    }
    if (!s.mpFlushAuxRec[0]) {
        const auto* target = static_cast<const TargetRecord*>(s.mpFlushAuxRec[1]);
        const float c = float((s.mShaderFlags >> 11) & 0xFF) / 255.0f;
        const float state[5] = {c, 0.0f, 0.0f, 1.1f / (1.0f - c), s.mDrawScale};
        bool noShader = false;
        // The clip function of the clip mode whatever the clip enable says.
        s.mpFlushAuxRec[0] = auxShaderRecord(*this, state, s.mShaderFlags | 0x100000, nullptr, 0,
                                             auxFormatClass(target->mpColor[0]), &noShader);
        if (!s.mpFlushAuxRec[0]) return;
    }
    mAuxCopyNum += auxCopyDraws(*this, mShaderTagTop, end, s.mpFlushAuxRec,
                                [](uint32_t key) { return 2u << 27 | (key & 0x7FFFFFF); });
}

uint32_t cDraw::beginMultiPass(MultiPass* object) {
    const uint32_t n = object ? object->getPassNum(this, mState.mLayer & 0x1F) : 0;
    mDrawFlags &= ~0xE0u;
    mDrawFlags |= n == 0 ? 0x40u : n == 1 ? 0x20u : 0x80u;
    mpPassObj = object;
    mPassTagTop = mTagNum;
    mPassNum = n;
    mUndoNum = 0;
    return n;
}

void cDraw::endMultiPass() {
    if (mDrawFlags & 0x40) {
        mDrawFlags &= ~0xE0u;
        mpPassObj = nullptr;
        return;
    }
    if (mDrawFlags & 0x80) {
        mDrawFlags &= ~0x80u;
        const uint32_t c = mTagNum;
        const uint32_t d = std::min(mPassTagTop, c);
        MultiPass* object = mpPassObj;
        for (uint32_t pass = 0; object && pass + 1 < mPassNum; ++pass) {
            if (!object->beginPass(this, pass)) continue;
            if (uint64_t(mTagNum) + (c - d) > mMaxTag || !mpTag) {
                reportOverflow(&mReplayOverflowNum, "tag array full; a multi-pass recording is not repeated");
                object->endPass(this, pass);
                continue;
            }
            const bool pushed = pushState(false);
            uint32_t j = mUndoNum;
            uint32_t prepared = UINT32_MAX; // the undo depth of the last preparation
            bool failed = false;
            const uint32_t slot = mState.mTechnique & 0xFFF;
            const void* technique =
                mpParamDefault && slot < mParamNum ? reinterpret_cast<const void*>(mpParamDefault[slot].mValue) : nullptr;
            for (uint32_t k = c; k-- > d;) {
                const Tag source = mpTag[k];
                const DrawCommand* draw = auxDrawOf(source);
                const uint32_t key = (mState.mPass & 0x1F) << 27 | (source.mKey & 0x7FFFFFF);
                Tag& out = mpTag[mTagNum + (k - d)];
                if (draw) {
                    // Rewind the parameter table to what this draw was recorded with.
                    const uint32_t depth = draw->mHeader >> 20;
                    while (j > 0 && depth < j) {
                        const Undo& u = mUndo[--j];
                        if (u.mSlot & 0x80000000u) {
                            mState.mInputKey[u.mSlot & 3] = u.mOld.mKey;
                            mState.mInput.mChanged = 1;
                        } else if (u.mSlot < mParamNum) {
                            mParam[u.mSlot] = u.mOld;
                        }
                        mState.mShaderFlags |= 3;
                    }
                    if (!failed && j != prepared) {
                        prepared = j;
                        failed = !prepareShader(technique, mState.mTechniquePass == 255 ? 0 : mState.mTechniquePass);
                    }
                }
                if (draw && !failed) {
                    if (auto* copy = static_cast<DrawCommand*>(reserveCommand(auxBytes(sizeof(DrawCommand))))) {
                        *copy = *draw;
                        copy->mpShader = mState.mpShaderRec;
                        copy->mpOutputMerger = mState.mpStateRec;
                        copy->mpTarget = mState.mpTargetRec;
                        out = {key, getCommandOffset(copy)};
                        continue;
                    }
                }
                // What is not drawn again (a failed preparation, clears, copies, no memory)
                // keeps its place as a command the executor skips.
                auto* placeholder = static_cast<uint32_t*>(reserveCommand(16));
                if (placeholder) {
                    std::memset(placeholder, 0, 16);
                    placeholder[0] = makeCommandHeader(kAuxPlaceholderKind);
                }
                out = {key, placeholder ? getCommandOffset(placeholder) : UINT32_MAX};
            }
            if (pushed) popState(false);
            mTagNum += c - d;
            object->endPass(this, pass);
        }
    }
    mDrawFlags &= ~0xE0u;
    mpPassObj = nullptr;
}
