#pragma once
// The drawable model unit: the base of every unit that draws a model. Its
// units are members of the unit system's "SystemBaseModel" group (kind bit
// 0x20), where the unit system finds them to keep their draw-command caches.
//
// Draw-command cache. A model keeps up to 16 cached draw commands and the
// draw state they were recorded with; once a frame the unit system lets each
// model compare its current draw state with that reference and drop the cache
// when it changed, so that the model records its commands anew. The unit
// system reaches these two operations before this module in the order of
// building: they are inline, and it finds the class by its record's name.

#include "engine/app/uCoord.h"

#include <cstdint>

class uBaseModel : public uCoord {
    ZR_DTI_DECLARE(uBaseModel)

    static constexpr uint32_t COMMAND_CACHE_NUM = 16;
    static constexpr uint32_t KIND_MODEL = 0x20;

    uBaseModel();

    uint64_t getUnitKind() override { return KIND_MODEL; }

    /// The class's record found by name, for code that comes before this module in the order
    /// of building; null when the program has no model module.
    static const ZrDTI* findRecord() {
        static const ZrDTI* const sRecord = ZrDTI::findByName("uBaseModel");
        return sRecord;
    }

    /// Releases the cached command entries and marks them all empty.
    void flushCommandCache() {
        for (uint32_t& entry : mCommandCache) entry = 0;
    }
    /// With a cache: when the draw state differs from the reference, the current state
    /// becomes the reference and the cache is flushed. Run as a job, one per model.
    void updateCommandCache() {
        if (!mbCommandCache || mDrawState == mCacheDrawState) return;
        mCacheDrawState = mDrawState;
        flushCommandCache();
    }

    /// The most lights that light the model (0 to 15; bits 25-28 of the settings word).
    uint32_t getMaxLightNum() const { return (mLightWord >> 25) & 0xF; }
    void setMaxLightNum(uint32_t n) { mLightWord = (mLightWord & ~(0xFu << 25)) | ((n & 0xF) << 25); }

    uint32_t mLightWord = 0;           ///< holds `mMaxLightNum` in bits 25-28
    bool mIgnoreMotionBlur = false;
    bool mbCommandCache = false;       ///< the model keeps a draw-command cache
    uint32_t mDrawState = 0;           ///< the model's current draw state
    uint32_t mCacheDrawState = 0;      ///< the draw state the cached commands were built from
    uint32_t mCommandCache[COMMAND_CACHE_NUM] = {}; ///< cached command handles; 0 is empty
};
