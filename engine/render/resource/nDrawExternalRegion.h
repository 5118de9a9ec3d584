#pragma once
// An external region: a frameless window of its own, outside the main
// window, with a swap chain and a back-buffer target that draw code renders
// into. The renderer presents every region after each frame and when the main
// window is repainted.
//
//   const int32_t rect[4] = {100, 100, 420, 340};       // client area on the screen
//   auto* region = new nDraw::ExternalRegion(rect, false);
//   nDraw::RenderTargetView* target = region->getTarget(); // null without a swap chain
//   ...
//   region->release();
//
// The window comes from the application's primary thread (`sApp::requestRegionWindow`):
// construct and destroy regions on another thread (the game thread). Without a window,
// with an empty rectangle or while the renderer is in full screen no swap chain exists
// and `present` does nothing. The user cannot close the window: a close request leaves
// it open (the application only closes its own windows).
//
// Threads: `present` runs on the game thread and on the primary thread (repaint); the
// destructor marks the region closing, waits for a running `present`, then frees.

#include "engine/render/resource/nDrawResource.h"

#include <atomic>
#include <cstdint>

class ZrPlatformWindow;

namespace nDraw {

class RenderTargetView;

class ExternalRegion : public Buffer {
    ZR_DTI_DECLARE(ExternalRegion)

    /// The empty rectangle and show flag 1 (what the type record makes): no swap chain.
    ExternalRegion();
    /// `rect`: left, top, right, bottom of the client area in screen coordinates; `show`
    /// activates the window. Asks for the window, then makes the swap chain.
    ExternalRegion(const int32_t rect[4], bool show);
    /// Waits for a running `present`, frees the swap chain and asks for the window's end.
    ~ExternalRegion() override;

    /// Shows the swap chain's picture (sync interval 0). Nothing while closing or without
    /// a window or swap chain.
    void present();
    /// Drops the target, back-buffer view and swap chain before a reset of the main chain.
    void releaseDeviceObjects() override;
    /// Makes them again (nothing without a window, with an empty rectangle or in full screen).
    void restoreDeviceObjects() override;

    /// The region's back buffer for draw code; null without a swap chain.
    [[nodiscard]] RenderTargetView* getTarget() const { return mpTarget; }
    [[nodiscard]] ZrPlatformWindow* getWindow() const { return mpWindow; }
    [[nodiscard]] ZrGpuSwapChain* getSwapChain() const { return mpSwapChain; }

    ZrPlatformWindow* mpWindow = nullptr;
    ZrGpuSwapChain* mpSwapChain = nullptr;       ///< owned
    /// The view of back buffer 0; owned through `mpTarget`, which took it over.
    ZrGpuRenderTargetView* mpBackBuffer = nullptr;
    int32_t mRect[4] = {};                        ///< left, top, right, bottom
    float mValue = 0.0f;                          ///< kept for the region's users; 0 at construction
    RenderTargetView* mpTarget = nullptr;         ///< owned (one reference)
    std::atomic<bool> mbPresenting{false};
    std::atomic<bool> mbClosing{false};
    ZrGpuDevice* mpDevice = nullptr;
};

} // namespace nDraw
