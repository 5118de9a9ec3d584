#pragma once
// The mouse system: once a frame it reads the mouse device (platform/input
// ZrPlatformInput) and publishes the cursor in the renderer's screen-size
// coordinates, the frame's movement and wheel scaled by `mBaseSpeed`, and eight
// buttons with press, release, change and repeat edges. It also confines the
// cursor to the window while the game asks for it (`mClip`).
//
//   const sMouse* m = sMouse::getInstance();
//   if (m->mTrg & 1) click(m->mCursorX, m->mCursorY);
//
// The renderer's presentation rectangle, screen size, back-buffer size and
// full-screen flag come through `getRenderView`; without a renderer they are
// empty and the cursor stays in client coordinates.
//
// Threads: the game thread; the window sets `mResetDelta` from its own thread.

#include "engine/app/cSystem.h"
#include "platform/input/ZrPlatformInput.h"

#include <cstdint>

class sMouse : public cSystem {
    ZR_DTI_DECLARE(sMouse)

    static constexpr uint32_t BUTTON_NUM = 8;

    /// What the mouse needs of the renderer.
    struct RenderView {
        ZrPlatformInput::Rect mPresentRect{};
        int32_t mScreenWidth = 0, mScreenHeight = 0;
        int32_t mBackBufferWidth = 0, mBackBufferHeight = 0;
        bool mbFullScreen = false;
    };

    sMouse();
    ~sMouse() override;

    [[nodiscard]] static sMouse* getInstance() { return spInstance; }
    /// Memory from the class allocator of `sMouse`.
    [[nodiscard]] static void* allocate(uint32_t size, uint32_t alignment) {
        return ZrDTI::allocateClass(DTI, size, alignment);
    }

    void createProperty(ZrPropertyList* list) override;
    void move() override;
    /// Reads the device into the cursor, movement, wheel and `mOn`.
    void read();
    /// True on a left click this frame at a cursor inside the screen of a renderer.
    [[nodiscard]] bool isClickOnScreen();

    /// The clock in milliseconds: the main system's, or 0 without one.
    [[nodiscard]] virtual uint64_t getClock();
    /// The renderer's view; false without a renderer (the view is then empty).
    [[nodiscard]] virtual bool getRenderView(RenderView* out);
    /// True while the application's window is active (the application system's flag, or
    /// the window's focus without one).
    [[nodiscard]] virtual bool isAppActive();
    /// True while the user drags the window's frame.
    [[nodiscard]] virtual bool isFrameDragging();
    /// The application's cursor request: shown while the cursor is outside the client area.
    virtual void requestCursor(uint8_t outside);

    int32_t mCursorX = 0, mCursorY = 0;
    uint8_t mOutside = 1;
    uint8_t mClip = 0;
    int32_t mMoveX = 0, mMoveY = 0, mWheel = 0;
    uint32_t mOn = 0, mOld = 0, mTrg = 0, mRel = 0, mChg = 0, mRep = 0;
    uint64_t mPressTime[BUTTON_NUM] = {};
    uint8_t mOutsideSent = 1;
    bool mActive = true;
    uint32_t mRepeatStartTime = 500;
    uint32_t mRepeatTime = 100;
    float mBaseSpeed = 2.0f;
    uint32_t mClipMode = 0; ///< 0 the client area, 1 the presentation rectangle
    uint8_t mResetDelta = 0;

private:
    void confineCursor();

    static sMouse* spInstance;
};
