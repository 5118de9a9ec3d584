// The writer's side of the draw command stream: the records of the draw
// context's state groups, shader selection and the draw commands of
// `allocVertex` and `allocVertexIndex`.
//
// A record is written only when its group changed (the target record when bit 3
// of `mTargetFlags` is set, the output-merger record when bit 12 of
// `mStencilRef` is, the vertex-input record when `mInput` changed, the shader
// record when bit 0 of `mShaderFlags` is) and is then shared by pointer by
// every draw that follows. Records are never changed once written: a change
// makes a new one.
//
// Vertices and indices come from the frame's temporary buffers in pages (32 KiB
// of vertices, 4,096 indices), each page taken with one atomic add; a page or
// a stride change starts a new vertex-stream record, so that the first vertex
// of a draw counts from the record's offset.

#include "engine/core/ZrLog.h"
#include "engine/render/cDraw.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/ShaderEntry.h"
#include "engine/render/shader/nDrawInputLayout.h"
#include "engine/render/shader/nDrawState.h"
#include "engine/render/shader/rShader2.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace nDraw;

namespace {

constexpr uint32_t drawRecordSize(size_t bytes) { return static_cast<uint32_t>((bytes + 15) & ~size_t(15)); }

/// A default-constructed record of type T in the context's command memory, or null.
template <class T>
T* drawRecordNew(cDraw& draw) {
    void* p = draw.reserveCommand(drawRecordSize(sizeof(T)));
    return p ? new (p) T() : nullptr;
}

/// The draw-state block's floats the clip state sets: clip reference, 0, 0, its scale and
/// the draw scale.
constexpr uint32_t kDrawRecordStateFloats = 5;

} // namespace

void cDraw::bindDefault(uint32_t slot, uint32_t from, uint32_t key) {
    if (slot >= mParamNum || from >= mParamNum || !mpParamDefault) return;
    const uintptr_t value = mpParamDefault[from].mValue;
    if (mParam[slot].mValue != value || mParam[slot].mKey != key) setParam(slot, value, key);
}

uint32_t* cDraw::copyParamBlock(uint32_t slot) {
    if (slot >= mParamNum) return nullptr;
    const uint32_t size = mpParamDesc ? mpParamDesc[slot].mSize : 0;
    // Never smaller than what the context writes into such a block itself.
    const uint32_t words = std::max(size, kDrawRecordStateFloats);
    auto* block = static_cast<uint32_t*>(reserveCommand(drawRecordSize(size_t(words) * 4)));
    if (!block) return nullptr;
    std::memset(block, 0, drawRecordSize(size_t(words) * 4));
    const auto* current = reinterpret_cast<const uint32_t*>(mParam[slot].mValue & ~uintptr_t(15));
    if (!current && mpParamDesc) current = mpParamDesc[slot].mpDefault;
    if (current && size) std::memcpy(block, current, size_t(size) * 4);
    setParam(slot, reinterpret_cast<uintptr_t>(block), mParam[slot].mKey);
    return block;
}

bool cDraw::applyShader() {
    if (mDrawFlags & 0x40) return false;
    const uint32_t slot = mState.mTechnique & 0xFFF;
    const void* technique =
        mpParamDefault && slot < mParamNum ? reinterpret_cast<const void*>(mpParamDefault[slot].mValue) : nullptr;
    const uint32_t pass = mState.mTechniquePass == 255 ? 0 : mState.mTechniquePass;
    const bool ok = prepareShader(technique, pass);
    mDrawFlags = (mDrawFlags & ~0x18u) | (ok ? 0x8u : 0x10u);
    mShaderTagTop = mTagNum;
    return ok;
}

bool cDraw::prepareShader(const void* techniqueObject, uint32_t pass) {
    State& s = mState;
    // Key range: the sort position is the pass word rotated right by 5 bits.
    if (s.mKeyRangeOn) {
        const uint32_t position = (s.mPass >> 5) | (s.mPass << 27);
        if (!(s.mKeyRangeMin <= position && position < s.mKeyRangeMax)) {
            s.mDrawMode |= 0x800;
            return false;
        }
    }
    const auto* technique = static_cast<const rShader2::Object*>(techniqueObject);
    if (!technique || technique->mKind != rShader2::KIND_TECHNIQUE || pass >= technique->mPass.size()) return false;
    const uint32_t stateWord = technique->mPass[pass].mStateWord;
    if (mDrawFlags & 0x100) {
        // A capture for the command cache notes the programs whose selections the shader hangs on.
        for (uint32_t stage = 0; stage < 2; ++stage) {
            const uint32_t handle = technique->mPass[pass].mProgram[stage];
            const uint32_t* first = mCacheProgram;
            const uint32_t* end = first + mCacheProgramNum;
            if (handle && std::find(first, end, handle) == end && mCacheProgramNum < CACHE_PROGRAM_NUM)
                mCacheProgram[mCacheProgramNum++] = handle;
        }
    }

    // Vertex input: a flag byte per stream whose layout advances per instance.
    uint32_t streamFlags = 0;
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t slot = s.mInputKey[k] & 0xFFF;
        if (s.mInputKey[k] == 0 || slot >= mParamNum || !mpParamDefault) continue;
        const auto* layout = reinterpret_cast<const InputLayout*>(mpParamDefault[slot].mValue);
        if (layout && layout->mPerInstance) streamFlags |= 1u << (8 * k);
    }
    if (s.mInput.mChanged || !s.mpInputRec || s.mpInputRec->mStreamFlags != streamFlags) {
        StreamRecord* rec = drawRecordNew<StreamRecord>(*this);
        if (!rec) return false;
        s.mInput.mChanged = 0;
        *rec = s.mInput;
        rec->mStreamFlags = streamFlags;
        s.mpInputRec = rec;
    }

    // The pass's states: depth-stencil in bits 20-31, rasterizer 10-19, blend 0-9.
    if (stateWord != 0) {
        auto stateOf = [&](uint32_t slot) { return slot < mParamNum ? mParam[slot].mValue : uintptr_t(0); };
        if (const uint32_t ds = stateWord >> 20) {
            auto* state = reinterpret_cast<DepthStencilState*>(stateOf(ds));
            if (state != s.mpDepthStencilState) s.mStencilRef |= 0x1000;
            s.mpDepthStencilState = state;
        }
        if (const uint32_t blend = stateWord & 0x3FF) {
            auto* state = reinterpret_cast<BlendState*>(stateOf(blend));
            if (state != s.mpBlendState) s.mStencilRef |= 0x1000;
            s.mpBlendState = state;
        }
        if (const uint32_t raster = (stateWord >> 10) & 0x3FF) {
            auto* state = reinterpret_cast<RasterizerState*>(stateOf(raster));
            if (state != s.mpRasterizerState) s.mStencilRef |= 0x1000;
            s.mpRasterizerState = state;
        }
    }
    if (s.mStencilRef & ~0xFFFu) {
        OutputMergerRecord* rec = drawRecordNew<OutputMergerRecord>(*this);
        if (!rec) return false;
        s.mStencilRef &= 0xFFF;
        std::memcpy(rec->mBlendFactor, &s.mBlendFactor, 4);
        rec->mStencil = s.mStencilRef;
        rec->mpBlend = s.mpBlendState;
        rec->mpDepthStencil = s.mpDepthStencilState;
        rec->mpRasterizer = s.mpRasterizerState;
        s.mpStateRec = rec;
        // The auxiliary passes' records copy these groups: made again on next use.
        std::fill(std::begin(s.mpAuxRec), std::end(s.mpAuxRec), nullptr);
        std::fill(std::begin(s.mpFlushAuxRec), std::end(s.mpFlushAuxRec), nullptr);
    }

    // Alpha to coverage of the blend state travels in bit 2 of the shader flags.
    const uint32_t coverage = s.mpBlendState && (s.mpBlendState->mFlags & 1) ? 4u : 0u;
    if ((s.mShaderFlags & 4) != coverage) s.mShaderFlags = (s.mShaderFlags & ~4u) | coverage | 1;

    bindDefault(SLOT_KEPT_DEFAULT, SLOT_KEPT_DEFAULT, SLOT_KEPT_DEFAULT);

    if ((s.mTargetFlags & 0x8) && !writeTargetRecord()) return false;

    if (!(s.mShaderFlags & 1)) return true;

    // Clip state: r the clip reference (bits 11-18), c = r / 255 and its scale D.
    const uint32_t flags = s.mShaderFlags;
    const float c = float((flags >> 11) & 0xFF) / 255.0f;
    const float d = 1.0f / (1.001f - c);
    const auto* block = getParam(SLOT_DRAW_STATE) ? reinterpret_cast<const float*>(getParam(SLOT_DRAW_STATE)->mValue & ~uintptr_t(15))
                                                  : nullptr;
    bool newBlock = false;
    selectClipFunction(flags);
    if (flags & 0x100000) newBlock = (flags & 4) ? !block || block[0] != c || block[3] != d : !block || block[0] != c;
    if (newBlock) {
        if (float* b = allocParamBlock(SLOT_DRAW_STATE, kDrawRecordStateFloats)) {
            b[0] = c;
            b[1] = 0;
            b[2] = 0;
            b[3] = d;
            b[4] = s.mDrawScale;
        }
    }

    if (s.mShaderFlags & 2) {
        s.mShaderFlags &= ~2u;
        sShader2* shaders = sShader2::getInstance();
        const uint32_t arg = (mDrawFlags & 0x100) ? 0 : s.mTechniqueArg;
        s.mpShader = shaders ? shaders->getShader(s.mTechnique, pass, mParam.data(), s.mInputKey, s.mTargetFormats, arg)
                             : nullptr;
        if (!s.mpShader) {
            // Selected again next time: a record must never be built on a failed selection.
            s.mShaderFlags |= 2;
            s.mDrawMode |= 0x1000;
            return false;
        }
    }
    if (!s.mpShader) return false;

    // The shader record: flags, technique word, shader and the current value of every
    // object the shader reads, in its list order.
    const ShaderEntry* e = s.mpShader;
    uint32_t n = 0, bytes = 0;
    ShaderRecord* rec = newShaderRecord(e, s.mShaderFlags & ~1u, &n, &bytes);
    if (!rec) return false;
    s.mShaderFlags &= ~1u;
    const ShaderRecord* prev = s.mpShaderRec;
    if (prev && prev->mpShader == e && prev->mFlags == rec->mFlags && prev->mTechnique == rec->mTechnique &&
        std::memcmp(prev->mpValue, rec->mpValue, size_t(n) * sizeof(void*)) == 0) {
        // The same record as the last one: it stays, and the new bytes are given back.
        if (mpCmd == reinterpret_cast<uint8_t*>(rec) + bytes) mpCmd = reinterpret_cast<uint8_t*>(rec);
        return true;
    }
    s.mpShaderRec = rec;
    s.mpAuxRec[0] = nullptr;
    s.mpFlushAuxRec[0] = nullptr;
    return true;
}

void cDraw::selectClipFunction(uint32_t flags) {
    if (!(flags & 0x100000)) {
        bindDefault(SLOT_CLIP, SLOT_CLIP, SLOT_CLIP);
    } else if (flags & 4) {
        bindDefault(SLOT_CLIP, SLOT_CLIP_COVERAGE, KEY_CLIP_COVERAGE);
    } else {
        // A clip mode without a handle in the table keeps the clip function's default.
        const sShader2* shaders = sShader2::getInstance();
        const uint32_t h = shaders ? shaders->mClipHandle[(flags >> 3) & 0xFF] : 0;
        if (h == 0) {
            bindDefault(SLOT_CLIP, SLOT_CLIP, SLOT_CLIP);
        } else {
            bindDefault(SLOT_CLIP, h & 0xFFF, (((h >> 12) ^ TAG_CLIP) << 12) | (h & 0xFFF));
        }
    }
}

ShaderRecord* cDraw::newShaderRecord(const ShaderEntry* e, uint32_t flags, uint32_t* count, uint32_t* bytes) {
    const uint32_t* list = e->mpObjectList ? e->mpObjectList : e->mpConstantBufferIds;
    const uint32_t n = e->mpObjectList ? e->mObjectNum : (list ? e->mConstantBufferNum : 0);
    const uint32_t size = drawRecordSize(sizeof(ShaderRecord) + size_t(n) * sizeof(void*));
    auto* rec = static_cast<ShaderRecord*>(reserveCommand(size));
    if (!rec) return nullptr;
    new (rec) ShaderRecord();
    auto** values = reinterpret_cast<const void**>(rec + 1);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t slot = list[i] & 0xFFF;
        values[i] = slot < mParamNum ? reinterpret_cast<const void*>(mParam[slot].mValue) : nullptr;
    }
    rec->mFlags = flags;
    rec->mTechnique = mState.mTechniqueWord;
    rec->mpShader = e;
    rec->mpValue = values;
    if (count) *count = n;
    if (bytes) *bytes = size;
    return rec;
}

void cDraw::fillTargetRecord(TargetRecord* rec) const {
    const State& s = mState;
    std::copy(std::begin(s.mpTarget), std::end(s.mpTarget), rec->mpColor);
    rec->mpDepth = s.mpDepthTarget;
    rec->mFlags = s.mTargetFlags;
    std::copy(std::begin(s.mViewport), std::end(s.mViewport), rec->mViewport);
    rec->mViewportNum = s.mViewportNum;
    rec->mHalfViewport = s.mHalfViewport;
    rec->mScissor = s.mScissor;
    rec->mHalfScissor = s.mHalfScissor;
    rec->mWidth = s.mTargetWidth;
    rec->mHeight = s.mTargetHeight;
}

bool cDraw::writeTargetRecord() {
    State& s = mState;
    TargetRecord* rec = drawRecordNew<TargetRecord>(*this);
    if (!rec) return false;
    s.mTargetFlags &= ~0x8u;
    fillTargetRecord(rec);
    s.mpTargetRec = rec;
    // The auxiliary passes' target records copy this group: made again on next use.
    s.mpAuxRec[1] = nullptr;
    s.mpFlushAuxRec[1] = nullptr;
    return true;
}

uint8_t* cDraw::takeVertices(uint32_t count, uint32_t stride) {
    const uint64_t bytes = uint64_t(count) * stride;
    if (bytes > 0x7FFF0000u) return nullptr;
    if (!mpVertex || uint64_t(mpVertexEnd - mpVertex) < bytes) {
        sRender* render = sRender::getInstance();
        const uint32_t page = static_cast<uint32_t>((bytes + VERTEX_PAGE_SIZE - 1) / VERTEX_PAGE_SIZE * VERTEX_PAGE_SIZE);
        auto* p = render ? static_cast<uint8_t*>(render->allocTempVertex(page)) : nullptr;
        if (!p || !mpVertexBase) {
            mpVertex = mpVertexEnd = nullptr;
            return nullptr;
        }
        mpVertex = p;
        mpVertexEnd = p + page;
        // A new page does not follow the last one: the stream starts again.
        mStreamCmd.mStride[0] = 0;
    }
    if (stride != mStreamCmd.mStride[0]) {
        StreamRecord* rec = drawRecordNew<StreamRecord>(*this);
        if (!rec) return nullptr;
        mStreamCmd.mStride[0] = static_cast<uint8_t>(stride);
        mStreamCmd.mOffset[0] = static_cast<uint32_t>(mpVertex - mpVertexBase);
        *rec = mStreamCmd;
        mpStreamCmd = rec;
        mStreamVertexNum = 0;
    }
    uint8_t* v = mpVertex;
    mpVertex += bytes;
    return v;
}

DrawCommand* cDraw::writeDraw(uint32_t kind) {
    auto* d = static_cast<DrawCommand*>(reserveCommand(drawRecordSize(sizeof(DrawCommand))));
    if (!d) return nullptr;
    new (d) DrawCommand();
    d->mHeader = makeCommandHeader(kind, mCmdSerial++, mUndoNum & 0xFFF);
    d->mpTarget = mState.mpTargetRec;
    d->mpOutputMerger = mState.mpStateRec;
    d->mpShader = mState.mpShaderRec;
    d->mpStream = mpStreamCmd;
    return addTag(getTagKey(), getCommandOffset(d)) ? d : nullptr;
}

namespace {

/// True when the context may record one more draw; a full tag array is refused (counted and
/// printed once by `addTag`) before any memory is taken.
bool drawRecordTagRoom(cDraw& draw) {
    if (draw.mpTag && draw.mTagNum < draw.mMaxTag) return true;
    return draw.addTag(0, UINT32_MAX);
}

} // namespace

void* cDraw::allocVertex(uint32_t count, uint32_t stride) {
    if ((mDrawFlags & 0x50) || count == 0 || stride == 0 || stride > 0xFF) return nullptr;
    if (!drawRecordTagRoom(*this)) return nullptr;
    uint8_t* v = takeVertices(count, stride);
    if (!v) return nullptr;
    DrawCommand* d = writeDraw(COMMAND_DRAW);
    if (!d) return nullptr;
    d->mArg[0] = count;
    d->mArg[1] = mStreamVertexNum;
    mStreamVertexNum += count;
    return v;
}

void* cDraw::allocVertexIndex(uint32_t baseVertex, uint32_t vertexCount, uint32_t indexCount, uint32_t stride,
                              uint16_t** index) {
    if (!index) return nullptr;
    *index = nullptr;
    if ((mDrawFlags & 0x50) || vertexCount == 0 || indexCount == 0 || stride == 0 || stride > 0xFF) return nullptr;
    if (indexCount > 0x7FFF0000u / 2) return nullptr;
    if (!drawRecordTagRoom(*this)) return nullptr;
    uint8_t* v = takeVertices(vertexCount, stride);
    if (!v) return nullptr;
    if (!mpIndex || uint64_t(mpIndexEnd - mpIndex) < indexCount) {
        sRender* render = sRender::getInstance();
        const uint32_t page = (indexCount + INDEX_PAGE_NUM - 1) / INDEX_PAGE_NUM * INDEX_PAGE_NUM;
        uint16_t* p = render ? render->allocTempIndex(page) : nullptr;
        if (!p || !mpIndexBase) {
            mpIndex = mpIndexEnd = nullptr;
            return nullptr;
        }
        mpIndex = p;
        mpIndexEnd = p + page;
    }
    DrawCommand* d = writeDraw(COMMAND_DRAW_INDEXED);
    if (!d) return nullptr;
    uint16_t* i = mpIndex;
    mpIndex += indexCount;
    d->mArg[0] = indexCount;
    d->mArg[1] = static_cast<uint32_t>(i - mpIndexBase);
    d->mArg[2] = baseVertex + mStreamVertexNum;
    mStreamVertexNum += vertexCount;
    *index = i;
    return v;
}

bool cDraw::applyPending() {
    const auto* p = static_cast<const Pending*>(mpPending);
    bool any = false;
    // Each flag is cleared whether or not a record is there to apply.
    auto take = [&](uint32_t flag) {
        const bool set = mPendingFlag[flag] != 0;
        mPendingFlag[flag] = 0;
        if (set && p) any = true;
        return set && p;
    };
    if (take(PENDING_BLEND) && mState.mpBlendState != p->mpBlendState) {
        mState.mpBlendState = p->mpBlendState;
        mState.mStencilRef |= 0x1000;
    }
    if (take(PENDING_DEPTH_STENCIL) && mState.mpDepthStencilState != p->mpDepthStencilState) {
        mState.mpDepthStencilState = p->mpDepthStencilState;
        mState.mStencilRef |= 0x1000;
    }
    if (take(PENDING_FIRST)) {
        const uint32_t h = p->mHandleFirst;
        bindDefault(SLOT_PENDING_FIRST, h & 0xFFF, (((h >> 12) ^ TAG_PENDING_FIRST) << 12) | (h & 0xFFF));
    }
    if (take(PENDING_BLOCK)) {
        if (uint32_t* block = copyParamBlock(SLOT_PENDING_BLOCK)) block[3] = p->mBlockWord;
    }
    if (take(PENDING_CLIP)) {
        mState.mShaderFlags = (mState.mShaderFlags & ~0x1FFFF8u) | uint32_t(p->mClipMode) << 3 |
                              uint32_t(p->mClipRef) << 11 | uint32_t(p->mClipEnable2 & 1) << 19 |
                              uint32_t(p->mClipEnable & 1) << 20 | 1;
    }
    if (take(PENDING_SECOND)) {
        const uint32_t h = p->mHandleSecond;
        bindDefault(SLOT_PENDING_SECOND, h & 0xFFF, (((h >> 12) ^ TAG_PENDING_SECOND) << 12) | (h & 0xFFF));
        for (uint32_t slot = SLOT_PENDING_RESET; slot < SLOT_PENDING_RESET + 4; ++slot) bindDefault(slot, slot, slot);
    }
    mPendingFlag[PENDING_FLAG_NUM - 1] = 0;
    // Draw layer 25.
    mState.mLayer = (mState.mLayer & ~0x1Fu) | 25;
    return any;
}

void cDraw::setDrawScale(float scale) {
    if (scale == mState.mDrawScale) return;
    mState.mDrawScale = scale;
    if (uint32_t* block = copyParamBlock(SLOT_DRAW_STATE)) std::memcpy(block + 4, &scale, 4);
    mState.mShaderFlags |= 1;
}
