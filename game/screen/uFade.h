#pragma once
// The screen fade unit: one fade of a kind (0 fade in, 1 fade out, 2 random
// character fade, 3 to 8 coloured and ending fades, 9 black out) over a number
// of frames.
//
// Stands in for the full unit, which comes with the sprite-layout screens: it
// keeps its kind, duration, end flag and progress and draws nothing; the
// progress does not advance yet, so a fade ends only when its end flag is set.

#include "engine/app/cUnit.h"

#include <cstdint>

class uFade : public cUnit {
    ZR_DTI_DECLARE(uFade)

    /// A fade of `kind` over `frames` frames (60 when 0).
    explicit uFade(uint8_t kind = 0, float frames = 0.0f);
    ~uFade() override;

    uint8_t mKind = 0;       ///< the fade kind
    uint8_t mEndFlag = 0;    ///< 1 once the fade has ended
    float mProgress = 0.0f;  ///< 0 to 1
    float mFrames = 60.0f;   ///< duration in frames
};
