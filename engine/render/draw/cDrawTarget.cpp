// The draw context's choice of where drawing goes (pass, render targets,
// viewports) and the two target operations that are not ordinary draws:
// clearing the current targets and copying a region of the current target
// into a texture. Both are recorded as a quad draw plus a clear or copy
// command that takes the quad's tag; the executor decides whether the device
// clears or the quad is drawn (a partial viewport).

#include "engine/render/cDraw.h"

#include "engine/core/ZrLog.h"
#include "engine/render/resource/nDrawQuery.h"
#include "engine/render/scene/nDrawScene.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "engine/render/shader/nDrawTexture.h"

#include <cstring>

namespace {

/// The frame stamp a binding gives a resource: the renderer's stamp plus its latency.
void drawTargetStamp(nDraw::Resource* r) {
    if (!r) return;
    const sRender* render = sRender::getInstance();
    if (render) r->mRefFrame.store(render->getFrameStamp() + render->getFrameLatency(), std::memory_order_release);
}

/// A view's stamp also holds its texture: the texture owns the view's device object.
void drawTargetStampView(nDraw::RenderTargetView* v) {
    drawTargetStamp(v);
    if (v) drawTargetStamp(v->mpTexture);
}
void drawTargetStampView(nDraw::DepthStencilView* v) {
    drawTargetStamp(v);
    if (v) drawTargetStamp(v->mpTexture);
}

/// Colour format class of a target view: bits 20-23 of its flags word (the encode mode), 13
/// without one.
uint32_t drawTargetFormatClass(const nDraw::RenderTargetView* v) { return v ? (v->mFlags >> 20) & 0xF : 13; }

/// Command-memory bytes of a record or command: its size rounded up to 16.
template <class T>
constexpr uint32_t drawTargetBytes() {
    return uint32_t((sizeof(T) + 15) & ~size_t(15));
}

} // namespace

/// File-local helpers with access to the context's private parts.
struct cDrawTargetOps {
    /// A command of kind `kind` in command memory with its header; null when memory is out.
    template <class T>
    static T* newCommand(cDraw& d, uint32_t kind) {
        auto* cmd = static_cast<T*>(d.reserveCommand(drawTargetBytes<T>()));
        if (!cmd) return nullptr;
        *cmd = T();
        cmd->mHeader = nDraw::makeCommandHeader(kind, d.mCmdSerial++);
        return cmd;
    }

    /// A query command (`end` 0 begins, 1 ends) at the current sort position.
    static void query(cDraw& d, nDraw::Query* q, uint32_t end) {
        if (!q) return;
        drawTargetStamp(q);
        auto* cmd = newCommand<nDraw::QueryCommand>(d, nDraw::COMMAND_QUERY);
        if (!cmd) return;
        cmd->mEnd = end;
        cmd->mpQuery = q;
        d.addTag(d.getTagKey(), cDraw::getCommandOffset(cmd));
    }

    /// Resets the output parameter list for a newly bound colour target.
    static void resetOutputParams(cDraw& d, const nDraw::RenderTargetView* v) {
        const bool alternative = v && (v->mFlags & 0x80000000u);
        for (const auto& pair : cDraw::OUTPUT_PARAM) {
            const uint32_t from = alternative ? pair[1] : pair[0];
            if (pair[0] >= d.mParamNum || from >= d.mParamNum) continue;
            const cDraw::Param def = d.mpParamDefault ? d.mpParamDefault[from] : cDraw::Param();
            d.mParam[pair[0]] = def;
        }
    }

    /// Floats 0-3 and 8-9 of the target-size block from the viewport in use and viewport 0.
    /// An empty viewport leaves them as they are: the ratios have no value for it.
    static void writeViewportFloats(const cDraw& d, float* b) {
        const cDraw::State& s = d.mState;
        const sRender::Rect& v = (s.mTargetFlags & 0x200) ? s.mHalfViewport : s.mViewport[0];
        const float W = float(s.mTargetWidth), H = float(s.mTargetHeight);
        const float l = float(v.mLeft), t = float(v.mTop), r = float(v.mRight), bo = float(v.mBottom);
        if (r != l && bo != t && W > 0 && H > 0) {
            b[0] = 2 * l / (r - l) + 1;
            b[1] = -(2 * t / (bo - t) + 1);
            b[2] = (r - l) / (2 * W);
            b[3] = -(bo - t) / (2 * H);
        }
        const sRender::Rect& f = s.mViewport[0];
        if (f.mRight != f.mLeft) b[8] = 1.0f / float(f.mRight - f.mLeft);
        if (f.mBottom != f.mTop) b[9] = 1.0f / float(f.mBottom - f.mTop);
    }

    static void writeSizeFloats(const cDraw& d, float* b) {
        const float W = float(d.mState.mTargetWidth), H = float(d.mState.mTargetHeight);
        b[4] = W;
        b[5] = H;
        b[6] = W > 0 ? 1.0f / W : 0.0f;
        b[7] = H > 0 ? 1.0f / H : 0.0f;
    }

    /// A new target-size block: from the slot's defaults, or a copy of the current block.
    /// Null when command memory is exhausted.
    static float* newSizeBlock(cDraw& d, bool fromDefaults) {
        static constexpr uint32_t WORDS = 10;
        const cDraw::Param* p = d.getParam(cDraw::SLOT_TARGET_SIZE);
        const float* current = p ? reinterpret_cast<const float*>(p->mValue & ~uintptr_t(15)) : nullptr;
        if (fromDefaults || !current) return d.allocParamBlock(cDraw::SLOT_TARGET_SIZE, WORDS);
        float copy[WORDS];
        std::memcpy(copy, current, sizeof(copy));
        float* b = d.allocParamBlock(cDraw::SLOT_TARGET_SIZE, WORDS);
        if (b) std::memcpy(b, copy, sizeof(copy));
        return b;
    }

    /// The target record of the current block: the last one when it holds the same, else a
    /// new one in command memory (and the auxiliary pass's target record is dropped).
    static const nDraw::TargetRecord* targetRecord(cDraw& d) {
        const cDraw::State& s = d.mState;
        nDraw::TargetRecord r;
        std::memset(static_cast<void*>(&r), 0, sizeof(r));
        for (uint32_t i = 0; i < 4; ++i) r.mpColor[i] = s.mpTarget[i];
        r.mpDepth = s.mpDepthTarget;
        r.mFlags = s.mTargetFlags;
        for (uint32_t i = 0; i < 4; ++i) r.mViewport[i] = s.mViewport[i];
        r.mViewportNum = s.mViewportNum;
        r.mHalfViewport = s.mHalfViewport;
        r.mScissor = s.mScissor;
        r.mHalfScissor = s.mHalfScissor;
        r.mWidth = s.mTargetWidth;
        r.mHeight = s.mTargetHeight;
        if (s.mpTargetRec && std::memcmp(s.mpTargetRec, &r, sizeof(r)) == 0) return s.mpTargetRec;
        auto* rec = static_cast<nDraw::TargetRecord*>(d.reserveCommand(drawTargetBytes<nDraw::TargetRecord>()));
        if (!rec) return nullptr;
        std::memcpy(static_cast<void*>(rec), &r, sizeof(r));
        d.mState.mpTargetRec = rec;
        d.mState.mpAuxRec[1] = nullptr;
        return rec;
    }

    /// Sets the technique, input layout and topology of the clear and copy quads.
    static void quadShader(cDraw& d, uint32_t pass) {
        cDraw::State& s = d.mState;
        if (s.mTechnique != cDraw::TECHNIQUE_TARGET_QUAD || s.mTechniquePass != pass) s.mShaderFlags |= 0x3;
        s.mTechnique = cDraw::TECHNIQUE_TARGET_QUAD;
        s.mTechniquePass = uint8_t(pass);
        s.mTechniqueArg = 0;
        s.mTechniqueWord = pass << 16 | 0xb55;
        if (s.mInputKey[0] != cDraw::INPUT_TARGET_QUAD) s.mInput.mChanged = 1;
        s.mInputKey[0] = cDraw::INPUT_TARGET_QUAD;
        s.mShaderFlags = (s.mShaderFlags & ~(0xFFu << 21)) | nDraw::ShaderRecord::topologyFlags(4) | 0x3;
        s.mTargetFormats = 0;
    }

    /// Sets the output-merger state from parameter slots; a change marks it changed.
    static void quadOutputMerger(cDraw& d, uint32_t blendSlot, uint32_t depthSlot, uint32_t stencil) {
        cDraw::State& s = d.mState;
        auto slotValue = [&d](uint32_t slot) { return slot < d.mParamNum ? d.mParam[slot].mValue : uintptr_t(0); };
        auto* blend = reinterpret_cast<nDraw::BlendState*>(slotValue(blendSlot));
        auto* depth = reinterpret_cast<nDraw::DepthStencilState*>(slotValue(depthSlot));
        auto* raster = reinterpret_cast<nDraw::RasterizerState*>(slotValue(444));
        const uint32_t ref = (s.mStencilRef & ~0xFFu) | (stencil & 0xFF);
        if (blend != s.mpBlendState || depth != s.mpDepthStencilState || raster != s.mpRasterizerState ||
            s.mBlendFactor != cDraw::WHITE || ref != s.mStencilRef)
            s.mStencilRef |= 0x1000;
        s.mpBlendState = blend;
        s.mpDepthStencilState = depth;
        s.mpRasterizerState = raster;
        s.mBlendFactor = cDraw::WHITE;
        s.mStencilRef = (s.mStencilRef & ~0xFFu) | (stencil & 0xFF);
    }

    /// The four vertices of a clear or copy quad (position x, y, z and a colour), 28 bytes each.
    static void quadVertices(float* v, float z, const float color[4]) {
        static constexpr float POS[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        for (uint32_t i = 0; i < 4; ++i, v += 7) {
            v[0] = POS[i][0];
            v[1] = POS[i][1];
            v[2] = z;
            std::memcpy(v + 3, color, 16);
        }
    }

    /// What a caller's run of draws keeps between its preparation and its commit: a clear or
    /// copy inside the run leaves it as it was, so that the run's commit still covers the
    /// draws recorded before the clear.
    struct Run {
        uint32_t mShaderTagTop = 0;
        uint32_t mDrawFlags = 0;
        static Run save(const cDraw& d) { return Run{d.mShaderTagTop, d.mDrawFlags & 0x18u}; }
        void restore(cDraw& d) const {
            d.mShaderTagTop = mShaderTagTop;
            d.mDrawFlags = (d.mDrawFlags & ~0x18u) | mDrawFlags;
        }
    };

    /// Records the quad of a clear or copy with the current state and returns its draw
    /// command; its tag is the last one of the context. Null when nothing was recorded.
    ///
    /// The quad is prepared as any draw is (`applyShader`, `allocVertex`). A context that
    /// cannot prepare it (a multi-pass run without passes, or no shader data for the target
    /// quad) still records it, with the context's current shader record and no refusal, so
    /// that a clear or copy of the whole target still reaches the device.
    static nDraw::DrawCommand* quad(cDraw& d, float z, const float color[4]) {
        static constexpr uint32_t STRIDE = 28;
        if (d.applyShader()) {
            auto* v = static_cast<float*>(d.allocVertex(4, STRIDE));
            if (!v) return nullptr;
            quadVertices(v, z, color);
            // `allocVertex` wrote the draw command last, and its tag.
            auto* draw = reinterpret_cast<nDraw::DrawCommand*>(d.mpCmd - drawTargetBytes<nDraw::DrawCommand>());
            const bool tagged = d.mpTag && d.mTagNum > 0 &&
                                d.mpTag[d.mTagNum - 1].mOffset == cDraw::getCommandOffset(draw);
            return tagged ? draw : nullptr;
        }
        d.mDrawFlags &= ~0x10u; // the failed preparation refuses no vertices here
        const cDraw::State& s = d.mState;
        auto* om = static_cast<nDraw::OutputMergerRecord*>(
            d.reserveCommand(drawTargetBytes<nDraw::OutputMergerRecord>()));
        if (!om) return nullptr;
        *om = nDraw::OutputMergerRecord();
        std::memcpy(om->mBlendFactor, &s.mBlendFactor, 4);
        om->mStencil = s.mStencilRef & 0x1FF;
        om->mpBlend = s.mpBlendState;
        om->mpDepthStencil = s.mpDepthStencilState;
        om->mpRasterizer = s.mpRasterizerState;
        d.mState.mpStateRec = om;
        d.mState.mStencilRef &= 0xFFF;
        // Without a vertex pool the quad has no vertices and draws nothing.
        float* v = reinterpret_cast<float*>(d.takeVertices(4, STRIDE));
        if (v) {
            quadVertices(v, z, color);
            d.mStreamVertexNum += 4;
        }
        nDraw::DrawCommand* draw = d.writeDraw(nDraw::COMMAND_DRAW);
        if (!draw) return nullptr;
        draw->mArg[0] = v ? 4 : 0;
        draw->mArg[1] = v ? d.mStreamVertexNum - 4 : 0;
        return draw;
    }

    /// A clear or copy command takes the place of its quad's tag; without room for the
    /// command the quad's tag goes too, so that the quad is not drawn as a draw of its own.
    template <class T>
    static T* replaceQuadTag(cDraw& d, uint32_t kind) {
        auto* cmd = newCommand<T>(d, kind);
        if (cmd)
            d.mpTag[d.mTagNum - 1].mOffset = cDraw::getCommandOffset(cmd);
        else
            --d.mTagNum;
        return cmd;
    }
};

void cDraw::setPass(uint32_t pass, bool force) {
    pass &= PASS_MASK;
    // The state block's pass word and the pass-and-priority word the units read are kept
    // together; a pass is current only when both name it.
    if (!force && (mState.mPass & PASS_MASK) == pass && getPass() == pass) return;
    mState.mPass = (mState.mPass & ~PASS_MASK) | pass;
    mPassPriority = (mPassPriority & ~PASS_MASK) | pass;
    record(Call::SET_PASS).mValue = pass;
    const nDraw::Scene* set = mState.mpTargetSet;
    if (!set) return;

    // The pass's colour targets in order up to the first empty entry, and its depth target.
    nDraw::RenderTargetView* colors[4] = {};
    uint32_t count = 0;
    while (count < 4 && set->mpPassTarget[pass][count]) {
        colors[count] = set->mpPassTarget[pass][count]->getTargetView();
        if (!colors[count]) break;
        ++count;
    }
    nDraw::DepthStencilView* depth = set->mpPassDepth[pass] ? set->mpPassDepth[pass]->getDepthStencilView() : nullptr;
    if (count == 0 && !depth) return;

    uint32_t flags = 0;
    if ((set->mFlags & nDraw::Scene::FLAG_BACK_FACE_DEPTH) && (pass == 12 || pass == 13)) flags |= 0x40;
    if (pass == 12 || pass == 13) flags |= 0x01;
    if (pass == 17 && set->mMSAAMode != 0) flags |= 0x02;
    constexpr uint32_t transparent = nDraw::Scene::FLAG_DEFERRED | nDraw::Scene::FLAG_TRANSPARENT_DEFERRED;
    if ((pass == 8 || pass == 9) && (set->mFlags & transparent) == transparent && set->mTransMode != 2) flags |= 0x20;
    if (pass == 19 && set->mbReduction) flags |= 0x20;
    if (count >= 2)
        setRenderTargets(count, colors, depth, flags);
    else
        setRenderTarget(colors[0], depth, flags);
}

void cDraw::setRenderTarget(nDraw::RenderTargetView* color, nDraw::DepthStencilView* depth, uint32_t passFlags) {
    State& s = mState;
    if (color == s.mpTarget[0] && depth == s.mpDepthTarget && ((s.mTargetFlags >> 4) & 0xFFF) == (passFlags & 0xFFF) &&
        (s.mTargetFlags & 0x7) == 1)
        return;
    // A depth pass that shaders read afterwards: its texture and view are kept apart.
    if (depth && (passFlags & 1)) {
        s.mpDepthTexture = color ? color->mpTexture : nullptr;
        s.mpDepthView = depth;
    }
    s.mTargetFlags = (s.mTargetFlags & 0xFFFF0008u) | (passFlags & 0xFFF) << 4 | 1;
    s.mpDepthTarget = depth;
    const uint32_t format = drawTargetFormatClass(color);
    if (format != s.mTargetFormats) {
        s.mTargetFormats = format;
        s.mShaderFlags |= 0x3;
    }
    drawTargetStampView(color);
    drawTargetStampView(depth);
    if (color != s.mpTarget[0]) {
        s.mpTarget[0] = color;
        cDrawTargetOps::resetOutputParams(*this, color);
    }
    s.mpTarget[1] = s.mpTarget[2] = s.mpTarget[3] = nullptr;
    s.mTargetFlags |= 0x8;

    uint32_t w = 1, h = 1;
    if (color) {
        w = color->getWidth();
        h = color->getHeight();
    } else if (depth) {
        w = depth->mWidth;
        h = depth->mHeight;
    }
    const bool same = w == s.mTargetWidth && h == s.mTargetHeight;
    s.mTargetWidth = uint16_t(w);
    s.mTargetHeight = uint16_t(h);
    if (float* b = cDrawTargetOps::newSizeBlock(*this, !same)) {
        cDrawTargetOps::writeSizeFloats(*this, b);
        if (!same) cDrawTargetOps::writeViewportFloats(*this, b);
    }
}

void cDraw::setRenderTargets(uint32_t count, nDraw::RenderTargetView* const* colors, nDraw::DepthStencilView* depth,
                             uint32_t passFlags) {
    if (count == 0 || !colors) return;
    count = std::min<uint32_t>(count, 4);
    State& s = mState;
    s.mpDepthTarget = depth;
    s.mTargetFlags = (s.mTargetFlags & 0xFFFF0000u) | (passFlags & 0xFFF) << 4 | 0x8 | count;
    if (depth && (depth->mFlags & 0x80)) {
        s.mpDepthTexture = depth->mpTexture;
        s.mpDepthView = depth;
    }
    uint32_t formats = 0;
    for (uint32_t i = 0; i < count; ++i) {
        nDraw::RenderTargetView* v = colors[i];
        drawTargetStampView(v);
        if (v != s.mpTarget[i]) {
            s.mpTarget[i] = v;
            cDrawTargetOps::resetOutputParams(*this, v);
        }
        formats |= drawTargetFormatClass(v) << (4 * i);
    }
    for (uint32_t i = count; i < 4; ++i) s.mpTarget[i] = nullptr;
    uint32_t w = 1, h = 1;
    if (colors[0]) {
        w = colors[0]->getWidth();
        h = colors[0]->getHeight();
    }
    s.mTargetWidth = uint16_t(w);
    s.mTargetHeight = uint16_t(h);
    if (float* b = cDrawTargetOps::newSizeBlock(*this, true)) {
        cDrawTargetOps::writeSizeFloats(*this, b);
        cDrawTargetOps::writeViewportFloats(*this, b);
    }
    if (formats != s.mTargetFormats) {
        s.mTargetFormats = formats;
        s.mShaderFlags |= 0x3;
    }
    drawTargetStampView(depth);
}

void cDraw::setViewport(const int32_t rect[4]) {
    const sRender::Rect r{rect[0], rect[1], rect[2], rect[3]};
    State& s = mState;
    if (r == s.mViewport[0]) return;
    std::memcpy(mViewport, rect, sizeof(mViewport));
    std::memcpy(record(Call::SET_VIEWPORT).mRect, rect, sizeof(mViewport));
    s.mViewport[0] = r;
    s.mViewportNum = 1;
    s.mViewport[1] = s.mViewport[2] = s.mViewport[3] = sRender::Rect();
    s.mHalfViewport = {r.mLeft / 2, r.mTop / 2, r.mRight / 2, r.mBottom / 2};
    s.mTargetFlags |= 0x8;
    if (s.mTargetWidth == 0 || s.mTargetHeight == 0) return;
    if (float* b = cDrawTargetOps::newSizeBlock(*this, false)) cDrawTargetOps::writeViewportFloats(*this, b);
}

void cDraw::setViewports(uint32_t count, const sRender::Rect* rects) {
    if (count == 0 || !rects) return;
    count = std::min<uint32_t>(count, 4);
    State& s = mState;
    // The caller's array holds four rectangles when all of them are compared.
    bool same = s.mViewportNum == count;
    for (uint32_t i = 0; i < count && same; ++i) same = rects[i] == s.mViewport[i];
    if (same) return;
    for (uint32_t i = 0; i < count; ++i) s.mViewport[i] = rects[i];
    s.mViewportNum = count;
    s.mTargetFlags |= 0x8;
    std::memcpy(mViewport, &rects[0], sizeof(mViewport));
}

bool cDraw::checkKeyRange() {
    if (!mState.mKeyRangeOn) return true;
    const uint32_t position = mState.mPass >> 5 | mState.mPass << 27;
    if (mState.mKeyRangeMin <= position && position < mState.mKeyRangeMax) return true;
    mState.mDrawMode |= 0x800;
    return false;
}

void cDraw::setKeyRange(uint32_t passLow, uint32_t depthLow, uint32_t passHigh, uint32_t depthHigh) {
    mState.mKeyRangeMin = passLow << 27 | (depthLow & 0x7FFFFFF);
    mState.mKeyRangeMax = passHigh << 27 | (depthHigh & 0x7FFFFFF);
    mState.mKeyRangeOn = 1;
    mState.mDrawMode &= ~0x800u;
}

bool cDraw::clearKeyRange() {
    mState.mKeyRangeOn = 0;
    return (mState.mDrawMode & 0x800) != 0;
}

void cDraw::clear(uint32_t flags, const float color[4], float depth, uint8_t stencil) {
    Call& c = record(Call::CLEAR);
    c.mValue = flags;
    std::memcpy(c.mRect, mViewport, sizeof(mViewport));
    std::memcpy(c.mColor, color, sizeof(c.mColor));
    c.mDepth = depth;
    c.mStencil = stencil;
    if (!checkKeyRange()) return;
    if (!cDrawTargetOps::targetRecord(*this)) return;
    // A refused push (full stack) must not be matched by a pop of another level.
    const bool pushed = pushState(false);
    const cDrawTargetOps::Run run = cDrawTargetOps::Run::save(*this);

    static constexpr uint8_t PASS_OF_COUNT[5] = {2, 2, 15, 16, 17};
    cDrawTargetOps::quadShader(*this, PASS_OF_COUNT[std::min<uint32_t>(mState.mTargetFlags & 0x7, 4)]);
    // Blend state by the colour write mask: none (398), partial (471-484), all (384).
    const uint32_t mask = flags & 0xF;
    const uint32_t blendSlot = mask == 0 ? 398 : mask == 15 ? 384 : 470 + mask;
    const uint32_t ds = flags & 0x30;
    const uint32_t depthSlot = ds == 0x10 ? 439 : ds == 0x20 ? 443 : ds == 0x30 ? 440 : 435;
    cDrawTargetOps::quadOutputMerger(*this, blendSlot, depthSlot, (flags & 0x20) ? stencil : 0);

    if (nDraw::DrawCommand* quad = cDrawTargetOps::quad(*this, depth, color)) {
        if (auto* cmd = cDrawTargetOps::replaceQuadTag<nDraw::ClearCommand>(*this, nDraw::COMMAND_CLEAR)) {
            cmd->mFlags = flags;
            cmd->mDepth = depth;
            cmd->mStencil = stencil;
            std::memcpy(cmd->mColor, color, sizeof(cmd->mColor));
            cmd->mpFallback = quad;
        }
    }
    commitState();
    run.restore(*this);
    if (pushed) popState(false);
}

void cDraw::clearOutsideViewport(uint32_t flags, const float color[4], float depth, uint8_t stencil) {
    if (!checkKeyRange()) return;
    const bool pushed = pushState(false);
    const sRender::Rect v = mState.mViewport[0];
    const int32_t W = mState.mTargetWidth, H = mState.mTargetHeight;
    const int32_t bands[4][4] = {{0, 0, W, v.mTop}, {0, v.mBottom, W, H}, {0, 0, v.mLeft, H}, {v.mRight, 0, W, H}};
    const bool wanted[4] = {v.mTop > 0, v.mBottom < H, v.mLeft > 0, v.mRight < W};
    for (uint32_t i = 0; i < 4; ++i) {
        if (!wanted[i]) continue;
        setViewport(bands[i]);
        clear(flags, color, depth, stencil);
    }
    if (pushed) popState(false);
    std::memcpy(mViewport, &mState.mViewport[0], sizeof(mViewport));
}

void cDraw::copyTexture(const int32_t rect[4], const int32_t pos[2], nDraw::Texture* texture, uint32_t source,
                        uint32_t subresource) {
    if (!checkKeyRange()) return;
    if (!texture || rect[2] == rect[0] || rect[3] == rect[1]) return;
    // A copy into the texture the source target renders to would read what it writes.
    const nDraw::Texture* own = nullptr;
    if (source & 4)
        own = mState.mpDepthTarget ? mState.mpDepthTarget->mpTexture : nullptr;
    else
        own = mState.mpTarget[source & 3] ? mState.mpTarget[source & 3]->mpTexture : nullptr;
    if (own == texture) return;

    if (!cDrawTargetOps::targetRecord(*this)) return;
    drawTargetStamp(texture);
    const bool pushed = pushState(false);
    const cDrawTargetOps::Run run = cDrawTargetOps::Run::save(*this);
    cDrawTargetOps::quadShader(*this, 2);
    cDrawTargetOps::quadOutputMerger(*this, 384, 435, 0);
    static constexpr float NO_COLOR[4] = {};
    if (nDraw::DrawCommand* quad = cDrawTargetOps::quad(*this, 0.0f, NO_COLOR)) {
        if (auto* cmd = cDrawTargetOps::replaceQuadTag<nDraw::CopyCommand>(*this, nDraw::COMMAND_COPY)) {
            cmd->mpDest = texture;
            cmd->mDestSubresource = subresource;
            cmd->mSourceSlot = source;
            std::memcpy(cmd->mRect, rect, sizeof(cmd->mRect));
            cmd->mDestX = uint32_t(pos[0]);
            cmd->mDestY = uint32_t(pos[1]);
            cmd->mpDraw = quad;
        }
    }
    commitState();
    run.restore(*this);
    if (pushed) popState(false);
}

void cDraw::copyTextureFull(nDraw::Texture* texture, uint32_t source, uint32_t subresource) {
    if (!texture) return;
    const int32_t rect[4] = {0, 0, int32_t(texture->getWidth()), int32_t(texture->getHeight())};
    const int32_t pos[2] = {0, 0};
    copyTexture(rect, pos, texture, source, subresource);
}

void cDraw::beginQuery(nDraw::Query* query) { cDrawTargetOps::query(*this, query, 0); }

void cDraw::endQuery(nDraw::Query* query) { cDrawTargetOps::query(*this, query, 1); }
