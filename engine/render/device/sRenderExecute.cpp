// The executor of a frame's command list (sRender::execute): walks the tags of
// the frame handed over and turns the commands into device calls, keeping a
// cache of everything bound so that unchanged state is not sent again.
//
// Redundant state is filtered at three levels: a record identical (by address)
// to the last one applied is skipped whole; state objects with equal content
// keys count as the same; and each stage slot remembers what it holds. Indexed
// strip draws that follow one another with the same records and base vertex,
// the second starting one index after the first one's end, are merged into one
// call: the index between them is the strip's cut index, so drawing it joins
// nothing. Other topologies are never merged, since that index would add a
// primitive.
//
// Runs on the rendering thread (or inline on the game thread) and reads only
// the buffer handed over by the kick; it takes no lock and allocates nothing.

#include "engine/core/ZrLog.h"
#include "engine/render/device/nDrawCommand.h"
#include "engine/render/resource/nDrawQuery.h"
#include "engine/render/resource/nDrawVertexBuffer.h"
#include "engine/render/sRender.h"
#include "engine/render/shader/ShaderEntry.h"
#include "engine/render/shader/nDrawState.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "engine/render/shader/nDrawTexture.h"

#include <algorithm>
#include <atomic>
#include <cstring>

using namespace nDraw;

struct sRender::ExecuteContext {
    struct Level {
        const char* mpName;
        const Tag* mpCursor;
        const Tag* mpEnd;
    };

    ZrGpuDevice* mpDevice;
    const uint8_t* mpBase;     ///< the command memory the tags' offsets count from
    uint32_t mBaseSize;
    const TargetRecord* mpTarget;
    const OutputMergerRecord* mpOutputMerger;
    const ShaderRecord* mpShader;
    const StreamRecord* mpStream;
    RenderTargetView* mpColor[4];
    DepthStencilView* mpDepth;
    const BlendState* mpBlend;
    const DepthStencilState* mpDepthState;
    uint32_t mStencilRef;
    bool mbDepthSent;
    const RasterizerState* mpRaster;
    uint32_t mRasterVariant;
    bool mbRasterSent;
    ZrGpuInputLayout* mpLayout;
    ZrGpuShader* mpStageShader[3];
    ZrGpuBuffer* mpIndex;
    Rect mViewport[4];
    Rect mScissor;
    const SamplerState* mpSampler[3][STAGE_SLOT_NUM];
    const Texture* mpTexture[3][STAGE_SLOT_NUM];
    ZrGpuBuffer* mpConstant[3][STAGE_SLOT_NUM];
    const void* mpUploaded[CONSTANT_BUFFER_ID_NUM];
    const DrawCommand* mpPending;
    uint32_t mLastStart;
    uint32_t mLastCount;
    Level mLevel[WALK_DEPTH];
    uint32_t mLevelNo;
};

namespace {

std::atomic<bool> gExecuteDepthShown{false};

ZrGpuTopology executeTopology(uint32_t shaderFlags) {
    switch ((shaderFlags >> 21) & 0xFF) {
    case 1: return ZrGpuTopology::LINE_LIST;
    case 2: return ZrGpuTopology::LINE_STRIP;
    case 3: return ZrGpuTopology::TRIANGLE_LIST;
    case 4: return ZrGpuTopology::TRIANGLE_STRIP;
    default: return ZrGpuTopology::POINT_LIST;
    }
}

/// Clamps a viewport to the target: negative corners to 0, the far sides to the size, and an
/// inverted span collapses to 0.
sRender::Rect executeClamp(sRender::Rect r, int32_t width, int32_t height) {
    if (r.mLeft < 0) r.mLeft = 0;
    if (r.mTop < 0) r.mTop = 0;
    if (r.mRight > width) r.mRight = width;
    if (r.mBottom > height) r.mBottom = height;
    if (r.mRight < r.mLeft) r.mLeft = r.mRight = 0;
    if (r.mBottom < r.mTop) r.mTop = r.mBottom = 0;
    return r;
}

} // namespace

void sRender::beginExecute(ExecuteContext& c) {
    std::memset(static_cast<void*>(&c), 0, sizeof(c));
    c.mpDevice = mpDevice;
}

void sRender::freeExecuteContext() {
    delete mpExecuteContext;
    mpExecuteContext = nullptr;
}

void sRender::execute() {
    // The frame handed over: in parallel mode the buffer flipped away by the kick, inline
    // the one just recorded.
    const uint32_t buffer = mFrameParallel ? mBufferIndex ^ 1 : mBufferIndex;
    mpDevice->clearState();
    if (!mpExecuteContext) mpExecuteContext = new ExecuteContext;
    ExecuteContext& c = *mpExecuteContext;
    beginExecute(c);
    c.mpBase = mpDrawBuffer[buffer];
    c.mBaseSize = mDrawBufferFullSize;
    const Tag* top = mpTopTags[buffer];
    c.mLevel[0] = {"", top, top ? top + mTopTagNum[buffer] : nullptr};
    const bool merge = mConnectDrawCall;

    for (;;) {
        ExecuteContext::Level& level = c.mLevel[c.mLevelNo];
        if (!level.mpCursor || level.mpCursor >= level.mpEnd) {
            if (c.mLevelNo == 0) break;
            --c.mLevelNo;
            continue;
        }
        const Tag* tag = level.mpCursor++;
        if (tag + 2 < level.mpEnd && tag[2].mOffset < c.mBaseSize) __builtin_prefetch(c.mpBase + tag[2].mOffset);
        // A tag never points outside the frame's command memory; one that does is skipped.
        if (uint64_t(tag->mOffset) + 4 > c.mBaseSize) continue;
        const uint8_t* command = c.mpBase + tag->mOffset;
        uint32_t header;
        std::memcpy(&header, command, 4);
        const uint32_t kind = getCommandKind(header);
        static constexpr uint32_t kSizes[8] = {sizeof(DrawCommand),  sizeof(DrawCommand),  sizeof(DrawCommand),
                                               sizeof(DrawCommand),  sizeof(ClearCommand), sizeof(CopyCommand),
                                               sizeof(BranchCommand), sizeof(QueryCommand)};
        if (kind < 8 && uint64_t(tag->mOffset) + kSizes[kind] > c.mBaseSize) continue;

        if (c.mpPending) {
            const DrawCommand* d = reinterpret_cast<const DrawCommand*>(command);
            const DrawCommand* p = c.mpPending;
            if (kind == COMMAND_DRAW_INDEXED && d->mpTarget == p->mpTarget && d->mpOutputMerger == p->mpOutputMerger &&
                d->mpShader == p->mpShader && d->mpStream == p->mpStream && d->mArg[2] == p->mArg[2] &&
                uint64_t(d->mArg[1]) == uint64_t(c.mLastStart) + c.mLastCount + 1) {
                c.mLastStart = d->mArg[1];
                c.mLastCount = d->mArg[0];
                continue;
            }
            issueDraw(c, nullptr);
        }

        switch (kind) {
        case COMMAND_DRAW:
        case COMMAND_DRAW_INSTANCED:
        case COMMAND_DRAW_INDEXED_INSTANCED: {
            const DrawCommand* d = reinterpret_cast<const DrawCommand*>(command);
            applyDrawRecords(c, d);
            issueDraw(c, d);
            break;
        }
        case COMMAND_DRAW_INDEXED: {
            const DrawCommand* d = reinterpret_cast<const DrawCommand*>(command);
            applyDrawRecords(c, d);
            const uint32_t topology = d->mpShader ? (d->mpShader->mFlags >> 21) & 0xFF : 0;
            if (merge && (topology == 2 || topology == 4)) {
                c.mpPending = d;
                c.mLastStart = d->mArg[1];
                c.mLastCount = d->mArg[0];
            } else {
                issueDraw(c, d);
            }
            break;
        }
        case COMMAND_CLEAR: executeClear(c, reinterpret_cast<const ClearCommand*>(command)); break;
        case COMMAND_COPY: executeCopy(c, reinterpret_cast<const CopyCommand*>(command)); break;
        case COMMAND_BRANCH: {
            const BranchCommand* b = reinterpret_cast<const BranchCommand*>(command);
            if (c.mLevelNo + 1 >= WALK_DEPTH) {
                // Deeper nesting than the walk holds: the branch is skipped, reported once.
                if (!gExecuteDepthShown.exchange(true))
                    ZrLog::print("sRender : branches nested deeper than %u levels are skipped.\n", WALK_DEPTH - 1);
                break;
            }
            c.mLevel[++c.mLevelNo] = {b->mpName, b->mpTags, b->mpTags ? b->mpTags + b->mTagNum : nullptr};
            break;
        }
        case COMMAND_QUERY: {
            const QueryCommand* q = reinterpret_cast<const QueryCommand*>(command);
            if (q->mpQuery) {
                if (q->mEnd == 0) {
                    q->mpQuery->begin();
                } else {
                    q->mpQuery->end();
                }
            }
            break;
        }
        default: break; // kinds 8-15 are not executed
        }
    }
    if (c.mpPending) issueDraw(c, nullptr);
}

void sRender::issueDraw(ExecuteContext& c, const DrawCommand* d) {
    if (!d) {
        // The pending merged draw: from the first command's start to the last one's end.
        const DrawCommand* p = c.mpPending;
        c.mpPending = nullptr;
        mpDevice->drawIndexed(c.mLastStart + c.mLastCount - p->mArg[1], p->mArg[1], static_cast<int32_t>(p->mArg[2]));
        return;
    }
    const uint32_t* a = d->mArg;
    switch (getCommandKind(d->mHeader)) {
    case COMMAND_DRAW: mpDevice->draw(a[0], a[1]); break;
    case COMMAND_DRAW_INDEXED: mpDevice->drawIndexed(a[0], a[1], static_cast<int32_t>(a[2])); break;
    case COMMAND_DRAW_INSTANCED: mpDevice->drawInstanced(a[0], a[2], a[1], a[3]); break;
    case COMMAND_DRAW_INDEXED_INSTANCED:
        mpDevice->drawIndexedInstanced(a[0], a[3], a[1], static_cast<int32_t>(a[2]), a[4]);
        break;
    default: break;
    }
}

void sRender::applyDrawRecords(ExecuteContext& c, const DrawCommand* d) {
    applyTargetRecord(c, d->mpTarget);
    applyOutputMergerRecord(c, d->mpOutputMerger);
    applyStreamRecord(c, d->mpStream);
    applyShaderRecord(c, d->mpShader);
}

void sRender::applyTargetRecord(ExecuteContext& c, const TargetRecord* r) {
    if (r == c.mpTarget || !r) return;
    c.mpTarget = r;
    const uint32_t count = std::min<uint32_t>(r->mFlags & TargetRecord::FLAG_COUNT_MASK, 4);
    bool changed = false;
    for (uint32_t i = 0; i < 4; ++i) {
        RenderTargetView* want = i < count ? r->mpColor[i] : nullptr;
        changed |= want != c.mpColor[i];
        c.mpColor[i] = want;
    }
    changed |= r->mpDepth != c.mpDepth;
    c.mpDepth = r->mpDepth;
    if (changed) {
        // A target may not stay bound as a texture: both stages' textures are unbound first.
        ZrGpuShaderView* none[STAGE_SLOT_NUM] = {};
        std::memset(static_cast<void*>(c.mpTexture[0]), 0, sizeof(c.mpTexture[0]));
        std::memset(static_cast<void*>(c.mpTexture[1]), 0, sizeof(c.mpTexture[1]));
        mpDevice->setShaderResources(ZrGpuStage::PIXEL, 0, STAGE_SLOT_NUM, none);
        mpDevice->setShaderResources(ZrGpuStage::VERTEX, 0, STAGE_SLOT_NUM, none);
        mpDevice->setRenderTargets(0, nullptr, nullptr);
        ZrGpuRenderTargetView* views[4] = {};
        for (uint32_t i = 0; i < count; ++i) views[i] = c.mpColor[i] ? c.mpColor[i]->mpView : nullptr;
        mpDevice->setRenderTargets(count, views, c.mpDepth ? c.mpDepth->mpView : nullptr);
    }

    const bool half = (r->mFlags & TargetRecord::FLAG_HALF_SIZE) != 0;
    const uint32_t viewportNum = std::min<uint32_t>(r->mViewportNum, 4);
    Rect active[4] = {};
    for (uint32_t i = 0; i < 4; ++i) {
        if (half) {
            if (i == 0) active[0] = r->mHalfViewport;
        } else {
            active[i] = r->mViewport[i];
        }
        active[i] = executeClamp(active[i], r->mWidth, r->mHeight);
    }
    bool viewportChanged = false;
    for (uint32_t i = 0; i < 4; ++i) viewportChanged |= active[i] != c.mViewport[i];
    if (viewportChanged) {
        ZrGpuViewport vp[4];
        for (uint32_t i = 0; i < 4; ++i) {
            c.mViewport[i] = active[i];
            vp[i].mTopLeftX = active[i].mLeft;
            vp[i].mTopLeftY = active[i].mTop;
            vp[i].mWidth = static_cast<uint32_t>(active[i].mRight - active[i].mLeft);
            vp[i].mHeight = static_cast<uint32_t>(active[i].mBottom - active[i].mTop);
        }
        mpDevice->setViewports(viewportNum, vp);
    }

    Rect scissor = half ? r->mHalfScissor : r->mScissor;
    scissor.intersect(c.mViewport[0]);
    if (scissor != c.mScissor) {
        c.mScissor = scissor;
        const ZrGpuRect rect{scissor.mLeft, scissor.mTop, scissor.mRight, scissor.mBottom};
        mpDevice->setScissorRects(1, &rect);
    }
}

void sRender::applyOutputMergerRecord(ExecuteContext& c, const OutputMergerRecord* r) {
    if (r == c.mpOutputMerger || !r) return;
    c.mpOutputMerger = r;
    if (r->mpBlend) {
        const float factor[4] = {r->mBlendFactor[0] * 0.003921569f, r->mBlendFactor[1] * 0.003921569f,
                                 r->mBlendFactor[2] * 0.003921569f, r->mBlendFactor[3] * 0.003921569f};
        mpDevice->setBlendState(r->mpBlend->mpState, factor, 0xFFFFFFFFu);
        c.mpBlend = r->mpBlend;
    }

    const uint32_t ref = r->mStencil & 0xFF;
    const DepthStencilState* ds = r->mpDepthStencil;
    const bool sameDepth = ds == c.mpDepthState || (ds && c.mpDepthState && ds->mCRC == c.mpDepthState->mCRC);
    if (!c.mbDepthSent || !sameDepth || ref != c.mStencilRef) {
        mpDevice->setDepthStencilState(ds ? ds->mpState : nullptr, ref);
        c.mbDepthSent = true;
    }
    c.mpDepthState = ds;
    c.mStencilRef = ref;

    const uint32_t variant = (r->mStencil >> 8) & 1;
    const RasterizerState* rs = r->mpRasterizer;
    const bool sameRaster = rs == c.mpRaster || (rs && c.mpRaster && rs->mCRC == c.mpRaster->mCRC);
    if (!c.mbRasterSent || !sameRaster || variant != c.mRasterVariant) {
        mpDevice->setRasterizerState(rs ? rs->mpState[variant] : nullptr);
        c.mbRasterSent = true;
    }
    c.mpRaster = rs;
    c.mRasterVariant = variant;
}

void sRender::applyStreamRecord(ExecuteContext& c, const StreamRecord* r) {
    if (r == c.mpStream || !r) return;
    c.mpStream = r;
    ZrGpuBuffer* index = r->mpIndex ? r->mpIndex->getDeviceBuffer() : nullptr;
    if (index != c.mpIndex) {
        mpDevice->setIndexBuffer(index, ZrGpuFormat::R16_UINT, 0);
        c.mpIndex = index;
    }
    ZrGpuBuffer* buffers[4];
    uint32_t strides[4];
    for (uint32_t i = 0; i < 4; ++i) {
        buffers[i] = r->mpVertex[i] ? r->mpVertex[i]->getDeviceBuffer() : nullptr;
        strides[i] = buffers[i] ? r->mStride[i] : 0;
    }
    mpDevice->setVertexBuffers(0, 4, buffers, strides, r->mOffset);
}

void sRender::applyShaderRecord(ExecuteContext& c, const ShaderRecord* r) {
    if (r == c.mpShader || !r) return;
    c.mpShader = r;
    const ShaderEntry* e = r->mpShader;
    mpDevice->setTopology(executeTopology(r->mFlags));
    if (!e) return;
    if (e->mpInputLayout != c.mpLayout) {
        mpDevice->setInputLayout(e->mpInputLayout);
        c.mpLayout = e->mpInputLayout;
    }

    // Constant data: uploaded once per distinct pointer and id in this execution.
    for (uint32_t i = 0; i < e->mConstantBufferNum; ++i) {
        const uint32_t id = e->mpConstantBufferIds[i] & 0xFFF;
        const void* data = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(r->mpValue[i]) & ~uintptr_t(15));
        ZrGpuBuffer* buffer = mConstantBuffers[id];
        if (buffer && data && data != c.mpUploaded[id]) {
            mpDevice->updateSubresource(buffer, 0, nullptr, data, 4096, 0);
            c.mpUploaded[id] = data;
        }
    }

    const uint32_t* words = e->mpBindings;
    const uint32_t vsWords = ShaderEntry::bindingNum(e->mStageCount[0]);
    const uint32_t psWords = ShaderEntry::bindingNum(e->mStageCount[1]);

    if (e->mpShader[0] != c.mpStageShader[0]) {
        mpDevice->setShader(ZrGpuStage::VERTEX, e->mpShader[0]);
        c.mpStageShader[0] = e->mpShader[0];
    }
    if (c.mpStageShader[0]) bindStage(c, 0, r, words, e->mStageCount[0]);

    // No pixel shader for a pass that writes no colour (depth only), unless it asks to keep it.
    ZrGpuShader* ps = e->mpShader[1];
    if ((r->mFlags & 0x300) == 0 && c.mpTarget && c.mpOutputMerger) {
        const uint32_t count = std::min<uint32_t>(c.mpTarget->mFlags & TargetRecord::FLAG_COUNT_MASK, 4);
        bool written = false;
        for (uint32_t i = 0; i < count; ++i) {
            if (c.mpColor[i] && (!c.mpBlend || c.mpBlend->mWriteMask[i] != 0)) written = true;
        }
        if (!written) ps = nullptr;
    }
    if (ps != c.mpStageShader[1]) {
        mpDevice->setShader(ZrGpuStage::PIXEL, ps);
        c.mpStageShader[1] = ps;
    }
    if (ps && words) bindStage(c, 1, r, words + vsWords, e->mStageCount[1]);

    if (e->mpShader[2] != c.mpStageShader[2]) {
        mpDevice->setShader(ZrGpuStage::GEOMETRY, e->mpShader[2]);
        c.mpStageShader[2] = e->mpShader[2];
    }
    if (c.mpStageShader[2] && words) bindStage(c, 2, r, words + vsWords + psWords, e->mStageCount[2]);
}

void sRender::bindStage(ExecuteContext& c, uint32_t stage, const ShaderRecord* r, const uint32_t* words,
                        uint32_t count) {
    if (!words || !r->mpValue) return;
    const ZrGpuStage s = static_cast<ZrGpuStage>(stage);
    const uint32_t samplers = ShaderEntry::samplerNum(count);
    const uint32_t textures = ShaderEntry::textureNum(count);
    const uint32_t total = ShaderEntry::bindingNum(count);
    for (uint32_t i = 0; i < total; ++i) {
        const uint32_t word = words[i];
        const uint32_t slot = ShaderEntry::slot(word);
        if (slot >= STAGE_SLOT_NUM) continue;
        if (i < samplers) {
            const SamplerState* sampler = static_cast<const SamplerState*>(r->mpValue[ShaderEntry::valueIndex(word)]);
            const SamplerState*& cached = c.mpSampler[stage][slot];
            if (sampler == cached) continue;
            // An equal description bound already stays; only the cache moves on.
            if (!(sampler && cached && sampler->mCRC == cached->mCRC)) {
                ZrGpuSamplerState* state = sampler ? sampler->mpState : nullptr;
                mpDevice->setSamplers(s, slot, 1, &state);
            }
            cached = sampler;
        } else if (i < samplers + textures) {
            const Texture* texture = static_cast<const Texture*>(r->mpValue[ShaderEntry::valueIndex(word)]);
            if (texture == c.mpTexture[stage][slot]) continue;
            ZrGpuShaderView* view = texture ? texture->getShaderView() : nullptr;
            mpDevice->setShaderResources(s, slot, 1, &view);
            c.mpTexture[stage][slot] = texture;
        } else {
            ZrGpuBuffer* buffer = mConstantBuffers[ShaderEntry::bufferId(word) & 0xFFF];
            if (buffer == c.mpConstant[stage][slot]) continue;
            mpDevice->setConstantBuffers(s, slot, 1, &buffer);
            c.mpConstant[stage][slot] = buffer;
        }
    }
}

void sRender::executeClear(ExecuteContext& c, const ClearCommand* cmd) {
    const DrawCommand* fallback = cmd->mpFallback;
    const TargetRecord* t = fallback ? fallback->mpTarget : nullptr;
    if (!t) return;
    const Rect& active = (t->mFlags & TargetRecord::FLAG_HALF_SIZE) ? t->mHalfViewport : t->mViewport[0];
    if (active == Rect{0, 0, t->mWidth, t->mHeight}) {
        // The clear covers the whole target: the device clears, the bound targets stay.
        const uint32_t count = std::min<uint32_t>(t->mFlags & TargetRecord::FLAG_COUNT_MASK, 4);
        for (uint32_t i = 0; i < count; ++i) {
            if ((cmd->mFlags & (1u << i)) && t->mpColor[i]) mpDevice->clearRenderTargetView(t->mpColor[i]->mpView, cmd->mColor);
        }
        const uint32_t depthFlags = ((cmd->mFlags & ClearCommand::FLAG_DEPTH) ? ZrGpuDevice::CLEAR_DEPTH : 0) |
                                    ((cmd->mFlags & ClearCommand::FLAG_STENCIL) ? ZrGpuDevice::CLEAR_STENCIL : 0);
        if (depthFlags && t->mpDepth)
            mpDevice->clearDepthStencilView(t->mpDepth->mpView, depthFlags, cmd->mDepth,
                                            static_cast<uint8_t>(cmd->mStencil & 0xFF));
        return;
    }
    // A partial viewport: the quad recorded with the clear's state fills it instead.
    applyDrawRecords(c, fallback);
    mpDevice->draw(fallback->mArg[0], fallback->mArg[1]);
}

void sRender::executeCopy(ExecuteContext& c, const CopyCommand* cmd) {
    if (cmd->mpDraw) applyTargetRecord(c, cmd->mpDraw->mpTarget);
    // A copy repeated by the next tag of the same level is done once (the destination
    // subresource is not compared).
    ExecuteContext::Level& level = c.mLevel[c.mLevelNo];
    if (level.mpCursor < level.mpEnd && uint64_t(level.mpCursor->mOffset) + sizeof(CopyCommand) <= c.mBaseSize) {
        const CopyCommand* next = reinterpret_cast<const CopyCommand*>(c.mpBase + level.mpCursor->mOffset);
        if (getCommandKind(next->mHeader) == COMMAND_COPY && next->mDestX == cmd->mDestX &&
            next->mDestY == cmd->mDestY && (next->mSourceSlot & 0xF) == (cmd->mSourceSlot & 0xF) &&
            std::memcmp(next->mRect, cmd->mRect, sizeof(cmd->mRect)) == 0 && next->mpDest == cmd->mpDest)
            ++level.mpCursor;
    }
    ZrGpuTexture* dest = cmd->mpDest ? cmd->mpDest->getDeviceTexture() : nullptr;
    if (!dest) return;
    const ZrGpuBox box{uint32_t(std::max(cmd->mRect[0], 0)), uint32_t(std::max(cmd->mRect[1], 0)), 0,
                       uint32_t(std::max(cmd->mRect[2], 0)), uint32_t(std::max(cmd->mRect[3], 0)), 1};
    const uint32_t slot = cmd->mSourceSlot & 0xF;
    if (slot < 4) {
        const RenderTargetView* source = c.mpColor[slot];
        if (!source || !source->mpResource) return;
        if (source->mbMultisampled) {
            mpDevice->resolveSubresource(dest, cmd->mDestSubresource, source->mpResource, source->mSubresource,
                                         cmd->mpDest->getDeviceFormat());
            return;
        }
        mpDevice->copySubresourceRegion(dest, cmd->mDestSubresource, cmd->mDestX, cmd->mDestY, 0, source->mpResource,
                                        source->mSubresource, &box);
        return;
    }
    const DepthStencilView* depth = c.mpDepth;
    if (!depth || !depth->mpResource) return;
    mpDevice->copySubresourceRegion(dest, cmd->mDestSubresource, cmd->mDestX, cmd->mDestY, 0, depth->mpResource,
                                    depth->mSubresource, &box);
}
