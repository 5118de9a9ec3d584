// The renderer's drawing services built on the copy quad: mip chains drawn on
// the GPU, the frame cache (one finished frame kept for later screens, such as
// a cross-fade) and the safety-area frame. Everything here is recorded into a
// draw context like any other drawing and runs on the thread recording it.
//
// The frame cache is a small state machine the game thread drives:
//
//   render->beginFrameCache();                  // NONE -> REQUESTED
//   ...next frame: move() -> captureFrameCache  // REQUESTED -> CAPTURED (the final picture)
//   render->drawFrameCache(draw, nullptr, nullptr); // draws the kept frame, every frame
//   render->endFrameCache();                    // -> NONE
//
// The state survives frames and display changes; the texture is made again at
// every display change (at the new screen size), so a frame kept before one is
// drawn from the re-made texture.
//
// Scene copies are the same picture taken into a texture of the caller's (a
// screen capture unit's render target): `requestSceneCopy` queues the texture
// under its owner, `move` records the copy right after the frame cache and
// drops the request, so `isSceneCopyPending` turning false means the copy is
// in the frame.

#include "engine/core/ZrLog.h"
#include "engine/render/cDraw.h"
#include "engine/render/sRender.h"
#include "engine/render/scene/nDrawScene.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "engine/render/shader/nDrawTexture.h"

#include <algorithm>
#include <cstring>

namespace {

/// A new constant block for `slot` in `draw`'s command memory, a copy of the slot's current
/// block (or of its default), bound to the slot; null when the slot is outside the table or
/// command memory is exhausted.
float* frameCacheNewBlock(cDraw* draw, uint32_t slot) {
    if (slot >= draw->mParamNum) return nullptr;
    const uint32_t size = draw->mpParamDesc ? draw->mpParamDesc[slot].mSize : 0;
    const uint32_t words = std::max(size, 4u);
    const uint32_t bytes = (words * 4 + 15) & ~15u;
    auto* block = static_cast<uint32_t*>(draw->reserveCommand(bytes));
    if (!block) return nullptr;
    std::memset(block, 0, bytes);
    const auto* current = reinterpret_cast<const uint32_t*>(draw->mParam[slot].mValue & ~uintptr_t(15));
    if (!current && draw->mpParamDesc) current = draw->mpParamDesc[slot].mpDefault;
    if (current && size) std::memcpy(block, current, size_t(size) * 4);
    draw->setParam(slot, reinterpret_cast<uintptr_t>(block), draw->mParam[slot].mKey);
    return reinterpret_cast<float*>(block);
}

/// Binds `slot` to the default object of the slot a parameter handle names (its low 12 bits),
/// under the handle as key. Nothing for a slot outside the table.
void frameCacheBindHandle(cDraw* draw, uint32_t slot, uint32_t handle) {
    const uint32_t from = handle & 0xFFF;
    if (slot >= draw->mParamNum || from >= draw->mParamNum) return;
    const uintptr_t value = draw->mpParamDefault ? draw->mpParamDefault[from].mValue : 0;
    draw->setParam(slot, value, handle);
}

} // namespace

void sRender::bindCopySource(cDraw* draw, nDraw::Texture* texture) const {
    // The rendering thread reads the texture until this frame has passed.
    if (texture) texture->mRefFrame.store(mFrameStamp + mFrameLatency, std::memory_order_release);
    const uint32_t key = texture ? (uint32_t(reinterpret_cast<uintptr_t>(texture)) & 0xFFF) | TAG_COPY_SOURCE << 12 : 0;
    draw->setParam(SLOT_COPY_SOURCE, reinterpret_cast<uintptr_t>(texture), key);
}

void sRender::selectPlainCopy(cDraw* draw) const {
    cDraw::State& s = draw->mState;
    if (s.mTechnique != mCopyTechnique || s.mTechniquePass != mCopyPass) s.mShaderFlags |= 0x3;
    s.mTechnique = mCopyTechnique;
    s.mTechniquePass = mCopyPass;
    s.mTechniqueArg = 0;
    s.mTechniqueWord = uint32_t(mCopyPass) << 16 | (mCopyTechnique & 0xFFF);
    // The copy's function back to its own default: the plain copy.
    frameCacheBindHandle(draw, SLOT_COPY_FUNCTION, SLOT_COPY_FUNCTION);
}

void sRender::generateMipmaps(cDraw* draw, nDraw::Texture* texture, nDraw::Texture* work, uint32_t sampler,
                              bool clearLast) {
    if (!draw || !texture) return;
    const uint32_t levels = texture->getLevelCount();
    const int32_t width = int32_t(texture->getWidth());
    const int32_t height = int32_t(texture->getHeight());
    nDraw::RenderTargetView* workView = work ? work->getTargetView(0) : nullptr;
    if (work && !workView) {
        ZrLog::print("sRender : the work texture of a mip chain is no render target; the chain is not built.\n");
        return;
    }
    for (uint32_t level = 1; level < levels; ++level) {
        const int32_t lw = std::max(1, width >> level);
        const int32_t lh = std::max(1, height >> level);
        nDraw::RenderTargetView* levelView = texture->getTargetView(level);
        if (!levelView) {
            ZrLog::print("sRender : level %u of a mip chain has no target view; the chain stops there.\n", level);
            return;
        }
        const Rect whole{0, 0, lw, lh};
        draw->setRenderTarget(work ? workView : levelView, nullptr, 0);
        if (clearLast && lw == 1 && lh == 1) {
            const int32_t rect[4] = {0, 0, 1, 1};
            draw->setViewport(rect);
            static constexpr float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            draw->clear(0xF, white, 1.0f, 0);
            continue;
        }
        // Downsample level - 1 into the level (or the work texture's first level).
        selectPlainCopy(draw);
        if (float* block = frameCacheNewBlock(draw, SLOT_COPY_LEVEL)) block[0] = float(level - 1);
        frameCacheBindHandle(draw, SLOT_COPY_FUNCTION, sampler);
        bindCopySource(draw, texture);
        drawTexture(draw, whole, Rect{0, 0, 1, 1}, Size{1, 1}, 0, false);
        if (work) {
            // The work texture may be larger than the level: copy only the part drawn.
            draw->setRenderTarget(levelView, nullptr, 0);
            selectPlainCopy(draw);
            bindCopySource(draw, work);
            drawTexture(draw, whole, whole, Size{int32_t(work->getWidth()), int32_t(work->getHeight())}, 0, false);
        }
    }
}

void sRender::createFrameCache() {
    if (mpFrameCacheBuffer || mScreenSize.mWidth <= 0 || mScreenSize.mHeight <= 0) return;
    auto* texture = new nDraw::Texture();
    if (!texture) {
        ZrLog::print("sRender : no memory for the frame-cache texture.\n");
        return;
    }
    texture->initTexture2D(uint32_t(mScreenSize.mWidth), uint32_t(mScreenSize.mHeight), 1, 1,
                           nDraw::Texture::FORMAT_RGBA8, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr);
    mpFrameCacheBuffer = texture;
}

void sRender::releaseFrameCache() {
    if (!mpFrameCacheBuffer) return;
    mpFrameCacheBuffer->release();
    mpFrameCacheBuffer = nullptr;
}

void sRender::captureFrameCache(cDraw* draw) {
    if (mFrameCacheState != FRAME_CACHE_REQUESTED || !draw) return;
    // Without the texture or a picture bound the request stays for the next frame.
    if (!mpFrameCacheBuffer || !mpFrameCacheBuffer->getDeviceTexture() || !draw->mState.mpTarget[0]) return;
    mFrameCacheState = FRAME_CACHE_CAPTURED;
    copyScenePicture(draw, mpFrameCacheBuffer);
}

void sRender::copyScenePicture(cDraw* draw, nDraw::Texture* dest) {
    if (!draw || !dest) return;
    // Colour target 0 as far as both reach: a smaller texture takes the top-left part.
    const nDraw::RenderTargetView* bound = draw->mState.mpTarget[0];
    const nDraw::Texture* boundTexture = bound ? bound->mpTexture : nullptr;
    const uint32_t sourceW = boundTexture ? boundTexture->getWidth() : uint32_t(std::max(mScreenSize.mWidth, 0));
    const uint32_t sourceH = boundTexture ? boundTexture->getHeight() : uint32_t(std::max(mScreenSize.mHeight, 0));
    const int32_t rect[4] = {0, 0, int32_t(std::min(dest->getWidth(), sourceW)),
                             int32_t(std::min(dest->getHeight(), sourceH))};
    const int32_t pos[2] = {0, 0};
    draw->copyTexture(rect, pos, dest, 0, 0);
    // Then the primary scene's final image drawn into the texture with the plain copy, the
    // context's state as it was afterwards. Without that image the copy above is the frame.
    nDraw::Texture* picture = mpPrimaryScene ? mpPrimaryScene->mpPassResult[24] : nullptr;
    nDraw::RenderTargetView* target = dest->getTargetView(0);
    if (!picture || picture == dest || !target) return;
    // A refused push (full stack) must not be matched by a pop of another level.
    const bool pushed = draw->pushState(false);
    draw->setRenderTarget(target, nullptr, 0);
    const Rect whole{0, 0, mScreenSize.mWidth, mScreenSize.mHeight};
    const Rect into{0, 0, int32_t(dest->getWidth()), int32_t(dest->getHeight())};
    selectPlainCopy(draw);
    bindCopySource(draw, picture);
    drawTexture(draw, into, whole, mScreenSize, 0, false);
    if (pushed) draw->popState(false);
}

bool sRender::requestSceneCopy(nDraw::Texture* texture, const void* owner) {
    if (!texture || !owner || !texture->getDeviceTexture() || !texture->getTargetView(0)) return false;
    lock();
    SceneCopy* end = mSceneCopy + mSceneCopyNum;
    const bool waiting = std::find_if(mSceneCopy, end, [owner](const SceneCopy& c) { return c.mpOwner == owner; }) != end;
    const bool full = mSceneCopyNum >= SCENE_COPY_NUM;
    bool taken = false;
    if (!waiting && !full && texture->tryAddRef()) {
        mSceneCopy[mSceneCopyNum++] = SceneCopy{texture, owner};
        taken = true;
    }
    unlock();
    if (full && !waiting) ZrLog::print("sRender : %u scene copies wait already; another is refused.\n", SCENE_COPY_NUM);
    return taken;
}

bool sRender::isSceneCopyPending(const void* owner) {
    if (!owner) return false;
    lock();
    const SceneCopy* begin = mSceneCopy;
    const SceneCopy* end = begin + mSceneCopyNum;
    const bool waiting = std::find_if(begin, end, [owner](const SceneCopy& c) { return c.mpOwner == owner; }) != end;
    unlock();
    return waiting;
}

void sRender::cancelSceneCopy(const void* owner) {
    if (!owner) return;
    nDraw::Texture* dropped = nullptr;
    lock();
    SceneCopy* end = mSceneCopy + mSceneCopyNum;
    SceneCopy* at = std::find_if(mSceneCopy, end, [owner](const SceneCopy& c) { return c.mpOwner == owner; });
    if (at != end) {
        dropped = at->mpTexture;
        std::copy(at + 1, end, at);
        mSceneCopy[--mSceneCopyNum] = SceneCopy{};
    }
    unlock();
    // Released outside the lock: the last reference may hand the texture to the renderer.
    if (dropped) dropped->release();
}

void sRender::recordSceneCopies(cDraw* draw) {
    if (!draw || !draw->mState.mpTarget[0]) return;
    SceneCopy taken[SCENE_COPY_NUM] = {};
    lock();
    const uint32_t n = mSceneCopyNum;
    std::copy(mSceneCopy, mSceneCopy + n, taken);
    std::fill(mSceneCopy, mSceneCopy + n, SceneCopy{});
    mSceneCopyNum = 0;
    unlock();
    for (uint32_t i = 0; i < n; ++i) {
        copyScenePicture(draw, taken[i].mpTexture);
        // The copy stamped the texture for this frame: a last release waits for it.
        taken[i].mpTexture->release();
    }
}

void sRender::drawFrameCache(cDraw* draw, const Rect* target, const Rect* source) {
    if (mFrameCacheState != FRAME_CACHE_CAPTURED || !draw || !mpFrameCacheBuffer) return;
    const Rect whole{0, 0, mScreenSize.mWidth, mScreenSize.mHeight};
    selectPlainCopy(draw);
    bindCopySource(draw, mpFrameCacheBuffer);
    drawTexture(draw, target ? *target : whole, source ? *source : whole, mScreenSize, 0, false);
}

void sRender::drawSafetyArea(cDraw* draw) {
    if (!draw) return;
    draw->beginBranch(draw->mState.mBranchKind, "SafetyArea");
    draw->setPass(23, false);
    // Every upper bit of the pass word: sorted after everything else of the pass.
    draw->mState.mPass |= ~cDraw::PASS_MASK;
    const int32_t rect[4] = {0, 0, mScreenSize.mWidth, mScreenSize.mHeight};
    draw->setViewport(rect);

    // The fill pass of the target quad draws each vertex's colour: position x, y, z and a
    // colour of four floats, as line pairs.
    static constexpr uint32_t FILL_PASS = 2;
    cDraw::State& s = draw->mState;
    if (s.mTechnique != cDraw::TECHNIQUE_TARGET_QUAD || s.mTechniquePass != FILL_PASS) s.mShaderFlags |= 0x3;
    s.mTechnique = cDraw::TECHNIQUE_TARGET_QUAD;
    s.mTechniquePass = FILL_PASS;
    s.mTechniqueArg = 0;
    s.mTechniqueWord = FILL_PASS << 16 | (cDraw::TECHNIQUE_TARGET_QUAD & 0xFFF);
    if (s.mInputKey[0] != cDraw::INPUT_TARGET_QUAD) s.mInput.mChanged = 1;
    s.mInputKey[0] = cDraw::INPUT_TARGET_QUAD;
    s.mTargetFormats = 0;
    s.mShaderFlags = (s.mShaderFlags & ~(0xFFu << 21)) | (1u << 21); // line lists

    static constexpr float E = 0.85f;
    static constexpr float corners[5][2] = {{-E, -E}, {E, -E}, {E, E}, {-E, E}, {-E, -E}};
    float lines[8][7] = {};
    for (uint32_t side = 0; side < 4; ++side) {
        for (uint32_t end = 0; end < 2; ++end) {
            float* v = lines[side * 2 + end];
            v[0] = corners[side + end][0];
            v[1] = corners[side + end][1];
            v[2] = 0.0f;
            v[6] = 1.0f; // opaque black
        }
    }
    draw->applyShader();
    if (void* vertices = draw->allocVertex(8, sizeof(lines[0]))) std::memcpy(vertices, lines, sizeof(lines));
    draw->commitState();
    draw->endBranch();
}
