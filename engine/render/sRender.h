#pragma once
// The renderer system, as far as the application shell reaches it: the sizes
// of the screen, the back buffer and the picture inside the window, the
// full-screen switch with the windowed size kept for Alt+Enter, the repaint of
// a damaged window, and the rectangle operations of the draw contexts.
//
// A display change is only recorded by `requestDisplayMode` (game thread) and
// carried out by `applyDisplayChanges`, which the game thread calls once per
// pass before the main system's frame.
//
// One instance exists at most; `getInstance` is null before the game's main
// system creates it.

#include "engine/app/cSystem.h"

#include <cstdint>
#include <vector>

namespace nDraw {
class Resource;
}

class sRender : public cSystem {
    ZR_DTI_DECLARE(sRender)

    /// A rectangle: left, top, right, bottom in pixels.
    struct Rect {
        int32_t mLeft = 0;
        int32_t mTop = 0;
        int32_t mRight = 0;
        int32_t mBottom = 0;

        bool operator==(const Rect& o) const {
            return mLeft == o.mLeft && mTop == o.mTop && mRight == o.mRight && mBottom == o.mBottom;
        }
        bool operator!=(const Rect& o) const { return !(*this == o); }
        /// Keeps the part shared with `o`; an empty result collapses to 0 on the axis where
        /// it is empty (a zero width or height still counts as a rectangle).
        void intersect(const Rect& o);
    };
    /// A size: width, height in pixels.
    struct Size {
        int32_t mWidth = 0;
        int32_t mHeight = 0;
    };

    /// Publishes the instance. The screen, back buffer and present rectangle start at the
    /// windowed size `width` x `height`.
    explicit sRender(int32_t width = 1280, int32_t height = 720);
    ~sRender() override;

    [[nodiscard]] static sRender* getInstance() { return spInstance; }

    /// Records a change to full screen or to a window of `width` x `height`. Without
    /// `force`, false and nothing recorded when nothing would change. Game thread.
    bool requestDisplayMode(bool fullScreen, int32_t width, int32_t height, bool force);
    /// Carries out a recorded display change; nothing when none is pending. Game thread.
    void applyDisplayChanges();
    /// The window was damaged: shows the last picture again. Primary thread.
    void onPaint();
    /// Times the repaint requests served, for the application's tests and counters.
    [[nodiscard]] uint32_t getPaintCount() const { return mPaintCount; }

    /// Checks the result of a device call named by `text`: returns for 0 and for unknown
    /// codes (which print "Abort 0x%x"); the known failure codes end the process.
    static void checkResult(uint32_t code, const char* text);

    /// The frame stamp: draw resources whose `mRefFrame` is below it are no longer read by
    /// the rendering thread.
    [[nodiscard]] int32_t getFrameStamp() const { return mFrameStamp; }
    /// Keeps a released draw resource until its frame has passed. Any thread. False (and the
    /// object counted as lost) when all `DEFERRED_RELEASE_NUM` places are taken.
    bool deferRelease(nDraw::Resource* resource);
    /// Deletes the kept resources whose frame has passed, keeping the order of the others.
    /// Game thread, at the end of a frame.
    void releaseDeferred();
    [[nodiscard]] uint32_t getDeferredReleaseNum();
    /// Resources that found the deferred list full and were never deleted.
    [[nodiscard]] uint32_t getLostReleaseNum() const { return mLostReleaseNum; }

    static constexpr uint32_t DEFERRED_RELEASE_NUM = 8192;

    [[nodiscard]] bool isFullScreen() const { return mbFullScreen; }
    [[nodiscard]] bool isDisplayChangePending() const { return mbDisplayChangePending; }

    Rect mPresentRect;          ///< where the picture lies inside the window's client area
    Size mScreenSize;           ///< the size game coordinates are given in
    Size mBackBufferSize;
    Size mWindowSize;           ///< the windowed size kept for the return from full screen
    bool mbFullScreen = false;  ///< true while the display is in full-screen mode
    bool mSRGBEnable = false;   ///< the picture is written as sRGB colour
    int32_t mFrameStamp = 0;    ///< counted up at the start of every game frame

private:
    bool mbDisplayChangePending = false;
    bool mbPendingFullScreen = false;
    Size mPendingSize;
    uint32_t mPaintCount = 0;
    std::vector<nDraw::Resource*> mDeferredRelease; ///< reserved to its capacity; never grows
    uint32_t mLostReleaseNum = 0;

    static sRender* spInstance;
};
