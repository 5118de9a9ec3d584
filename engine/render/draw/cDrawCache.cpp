// The draw context's side of the command cache (draw/nDrawCommandCache.h): the
// capture of a run of draws and the replay of a cache.

#include "engine/render/cDraw.h"
#include "engine/render/draw/nDrawCommandCache.h"
#include "engine/render/sRender.h"

#include <cstring>

void cDraw::beginCache() {
    mDrawFlags |= 0x100;
    mState.mDrawMode &= ~0x1000u;
    mCacheTagTop = mTagNum;
    mCmdSerial = 0;
    mCacheProgramNum = 0;
}

nDraw::CommandCache* cDraw::endCache(uint32_t* count) {
    mDrawFlags &= ~0x100u;
    const uint32_t n = mTagNum >= mCacheTagTop ? mTagNum - mCacheTagTop : 0;
    if (count) *count = n;
    // Commands of kinds the cache does not hold are noted for the caller's direct pass.
    mbCacheSecondPass = 0;
    if (const sRender* render = sRender::getInstance())
        for (uint32_t t = mCacheTagTop; mpTag && t < mCacheTagTop + n; ++t) {
            const void* command = render->getCommand(mpTag[t].mOffset);
            uint32_t header = 0;
            if (command) std::memcpy(&header, command, sizeof(header));
            if (command && nDraw::getCommandKind(header) > nDraw::COMMAND_DRAW_INDEXED_INSTANCED)
                mbCacheSecondPass = 1;
        }
    // The captured tags leave the frame: the cache draws them from now on.
    mTagNum = mCacheTagTop;
    if (n == 0 || (mState.mDrawMode & 0x1000) || !mpTag) return nullptr;
    return new nDraw::CommandCache(mpTag + mCacheTagTop, n, *this);
}

bool cDraw::drawCache(nDraw::CommandCache* cache) { return cache && cache->draw(*this); }

bool cDraw::drawCache(nDraw::CommandCache* cache, uint32_t key) { return cache && cache->draw(*this, key); }
