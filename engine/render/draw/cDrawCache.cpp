// The draw context's side of the command cache (draw/nDrawCommandCache.h): the
// capture of a run of draws and the replay of a cache.

#include "engine/render/cDraw.h"
#include "engine/render/draw/nDrawCommandCache.h"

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
    // The captured tags leave the frame: the cache draws them from now on.
    mTagNum = mCacheTagTop;
    if (n == 0 || (mState.mDrawMode & 0x1000) || !mpTag) return nullptr;
    return new nDraw::CommandCache(mpTag + mCacheTagTop, n, *this);
}

bool cDraw::drawCache(nDraw::CommandCache* cache) { return cache && cache->draw(*this); }
