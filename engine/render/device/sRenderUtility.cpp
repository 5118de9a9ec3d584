// Small services of the renderer that other parts use: drawing a texture
// rectangle with the copy technique, and the pool of shared textures. A texture made with two names (`nDraw::Texture::initShared`) looks
// for an equal one here and enters itself; the pool keeps one reference of each
// texture it holds, and a texture leaves it when only the pool still holds it
// (`nDraw::Texture::release`).

#include "engine/core/ZrLog.h"
#include "engine/render/cDraw.h"
#include "engine/render/sRender.h"
#include "engine/render/shader/nDrawTexture.h"

#include <algorithm>
#include <cstring>

namespace {

bool sharedPoolSameName(const char* a, const char* b) {
    if (a == b) return true;
    return a && b && std::strcmp(a, b) == 0;
}

/// True when `a` and `b` are one texture or one shares the other's device objects.
bool sharedPoolSameGroup(const nDraw::Texture* a, const nDraw::Texture* b) {
    if (a == b) return true;
    const nDraw::Texture* ra = a->getShared() ? a->getShared() : a;
    const nDraw::Texture* rb = b->getShared() ? b->getShared() : b;
    return ra == rb;
}

} // namespace

void sRender::calcTextureQuad(const Rect& source, const Size& textureSize, bool present, float out[16]) const {
    float x0 = -1.0f, x1 = 1.0f, y0 = 1.0f, y1 = -1.0f;
    if (present) {
        // The present rectangle in device coordinates of the back buffer.
        const float w = float(std::max(1, mBackBufferSize.mWidth));
        const float h = float(std::max(1, mBackBufferSize.mHeight));
        x0 = -1.0f + 2.0f * float(mPresentRect.mLeft) / w;
        x1 = x0 + 2.0f * float(mPresentRect.mRight - mPresentRect.mLeft) / w;
        y0 = 1.0f - 2.0f * float(mPresentRect.mTop) / h;
        y1 = y0 - 2.0f * float(mPresentRect.mBottom - mPresentRect.mTop) / h;
    }
    const float tw = float(std::max(1, textureSize.mWidth));
    const float th = float(std::max(1, textureSize.mHeight));
    const float u0 = float(source.mLeft) / tw, u1 = float(source.mRight) / tw;
    const float v0 = float(source.mTop) / th, v1 = float(source.mBottom) / th;
    const float quad[16] = {x0, y0, u0, v0, x0, y1, u0, v1, x1, y0, u1, v0, x1, y1, u1, v1};
    std::memcpy(out, quad, sizeof(quad));
}

void sRender::drawTexture(cDraw* draw, const Rect& target, const Rect& source, const Size& textureSize, uint32_t,
                          bool present) {
    if (present) {
        const int32_t whole[4] = {0, 0, mBackBufferSize.mWidth, mBackBufferSize.mHeight};
        draw->setViewport(whole);
        // Whatever the picture does not cover stays black.
        static constexpr float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        draw->clear(0xF, black, 1.0f, 0);
    } else {
        const int32_t rect[4] = {target.mLeft, target.mTop, target.mRight, target.mBottom};
        draw->setViewport(rect);
    }
    cDraw::State& s = draw->mState;
    if (s.mTechnique != mCopyTechnique || s.mTechniquePass != mCopyPass) {
        s.mTechnique = mCopyTechnique;
        s.mTechniquePass = mCopyPass;
        s.mTechniqueWord = uint32_t(mCopyPass) << 16 | (mCopyTechnique & 0xFFF);
        s.mShaderFlags |= 0x3; // select the technique again
    }
    // The quad's vertex format: the copy layout of the bound shader data, found by its name
    // (a bisection of the object index); the copy pass is keyed under it.
    const uint32_t layout = findCopyLayout();
    if (s.mInputKey[0] != layout) {
        s.mInputKey[0] = layout;
        s.mInput.mChanged = 1;
        s.mShaderFlags |= 0x3;
    }
    s.mShaderFlags = (s.mShaderFlags & ~(0xFFu << 21)) | (4u << 21); // triangle strips
    float quad[16];
    calcTextureQuad(source, textureSize, present, quad);
    draw->applyShader();
    if (void* vertices = draw->allocVertex(4, 16)) std::memcpy(vertices, quad, sizeof(quad));
    draw->commitState();
}

nDraw::Texture* sRender::findSharedTexture(const char* owner, const char* name, nDraw::Texture* texture,
                                           uint32_t* outWord) {
    nDraw::Texture* found = nullptr;
    lock();
    for (const SharedTexture& e : mSharedTextures) {
        const bool sameOwner = sharedPoolSameName(e.mpOwner, owner);
        if (sameOwner) {
            // Another name of the same owner is passed over.
            if (sharedPoolSameName(e.mpName, name) && e.mpTexture->isCompatible(*texture)) {
                found = e.mpTexture;
                break;
            }
            continue;
        }
        if (!e.mpTexture->isCompatible(*texture)) continue;
        // Another owner's texture, unless this owner holds it (or its group) already:
        // one owner's two targets must never alias.
        bool held = false;
        for (const SharedTexture& mine : mSharedTextures) {
            if (sharedPoolSameName(mine.mpOwner, owner) && sharedPoolSameGroup(mine.mpTexture, e.mpTexture)) {
                held = true;
                break;
            }
        }
        if (!held) {
            found = e.mpTexture;
            break;
        }
    }
    const bool room = mSharedTextures.size() < SHARED_TEXTURE_NUM;
    const bool first = !room && mLostSharedTextureNum == 0;
    if (room) {
        mSharedTextures.push_back({owner, name, texture});
        texture->enterPool();
    } else {
        ++mLostSharedTextureNum;
    }
    if (outWord) *outWord = 0;
    unlock();
    if (first) ZrLog::print("sRender : shared texture pool full; textures are not shared.\n");
    return found;
}

void sRender::removeSharedTexture(nDraw::Texture* texture) {
    lock();
    for (auto it = mSharedTextures.begin(); it != mSharedTextures.end(); ++it) {
        if (it->mpTexture == texture) {
            mSharedTextures.erase(it);
            break;
        }
    }
    unlock();
}

uint32_t sRender::getSharedTextureNum() {
    lock();
    const uint32_t n = static_cast<uint32_t>(mSharedTextures.size());
    unlock();
    return n;
}

void sRender::releaseSharedTextures() {
    lock();
    std::vector<SharedTexture> pool;
    pool.swap(mSharedTextures);
    unlock();
    for (const SharedTexture& e : pool) e.mpTexture->leavePool();
}
