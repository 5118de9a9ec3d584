#pragma once
// The screen-capture unit: asks the renderer to keep the next finished frame and
// reports when it has been kept.
//
// Stands in for the full unit, which comes with the sprite-layout screens: the
// capture is the renderer's frame cache (`sRender::beginFrameCache`), which the
// renderer fills right after the scene of the next frame and the screens that
// follow draw with `sRender::drawFrameCache`. The kept frame is dropped when the
// unit goes (`sRender::endFrameCache`), so a capture lives as long as its unit.
//
//   auto* c = new uCapture();   // ...put on a move line
//   c->start();                 // the next frame is kept
//   if (c->isCaptured()) ...    // poll

#include "engine/app/cUnit.h"

#include <cstdint>

class uCapture : public cUnit {
    ZR_DTI_DECLARE(uCapture)

    uCapture() = default;
    /// Drops the kept frame of a started capture.
    ~uCapture() override;

    /// Asks the renderer for the next frame; false (nothing asked) without a renderer.
    bool start();
    /// Started and the frame not kept yet.
    [[nodiscard]] bool isCapturing() const { return mStarted && !isCaptured(); }
    /// Started and the renderer holds the frame.
    [[nodiscard]] bool isCaptured() const;

    bool mStarted = false;
};
