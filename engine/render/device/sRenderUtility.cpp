// Small services of the renderer that other parts use: the pool of shared
// textures. A texture made with two names (`nDraw::Texture::initShared`) looks
// for an equal one here and enters itself; the pool keeps one reference of each
// texture it holds, and a texture leaves it when only the pool still holds it
// (`nDraw::Texture::release`).

#include "engine/core/ZrLog.h"
#include "engine/render/sRender.h"
#include "engine/render/shader/nDrawTexture.h"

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
