#include "engine/app/sMouse.h"

#include "engine/app/cInputRepeat.h"
#include "engine/app/sApp.h"
#include "engine/app/sMain.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"

ZR_DTI_DEFINE(sMouse, cSystem, 0)

constinit sMouse* sMouse::spInstance = nullptr;

namespace {
using Rect = ZrPlatformInput::Rect;
int32_t width(const Rect& r) { return r.mRight - r.mLeft; }
int32_t height(const Rect& r) { return r.mBottom - r.mTop; }
} // namespace

sMouse::sMouse() {
    spInstance = this;
    if (sApp* app = sApp::getInstance()) {
        ZrProperty e;
        e.mName = "MouseBaseSpeed";
        e.mType = ZrProperty::TYPE_F32;
        e.mpOwner = this;
        e.mpLocation = &mBaseSpeed;
        (void)app->addRealItem(sApp::CATEGORY_GAME, e, 0.1f, 8.0f, nullptr);
    }
}

bool sMouse::isAppActive() {
    const sApp* app = sApp::getInstance();
    return app ? app->isActive() : ZrPlatformInput::isActive();
}

bool sMouse::isFrameDragging() {
    const sApp* app = sApp::getInstance();
    return app && app->isCaptionDrag();
}

void sMouse::requestCursor(uint8_t outside) {
    if (sApp* app = sApp::getInstance()) app->requestShowCursor(outside != 0);
}

sMouse::~sMouse() {
    ZrPlatformInput::clipCursor(nullptr);
    spInstance = nullptr;
}

uint64_t sMouse::getClock() {
    const sMain* m = sMain::getInstance();
    return m ? m->mTimer : 0;
}

bool sMouse::getRenderView(RenderView* out) {
    *out = {};
    return false;
}

void sMouse::move() {
    mOld = mOn;
    mOn = 0;
    mMoveX = mMoveY = mWheel = 0;

    // The position of the last reading tells whether the cursor left the client area.
    const Rect client = ZrPlatformInput::getClientRect();
    if (mCursorX < client.mLeft || mCursorX > client.mRight || mCursorY < client.mTop || mCursorY > client.mBottom) {
        mOutside = 1;
    }
    if (mOutside != mOutsideSent) {
        mOutsideSent = mOutside;
        requestCursor(mOutside);
    }

    confineCursor();
    if (isAppActive() && mActive) read();

    mChg = mOn ^ mOld;
    mTrg = mChg & mOn;
    mRel = mChg & mOld;
    mRep = 0;
    updateInputRepeat(&mOn, &mRep, mPressTime, BUTTON_NUM, getClock(), mRepeatStartTime, mRepeatTime);
}

void sMouse::confineCursor() {
    if (!isAppActive() || !mActive || isFrameDragging() || !mClip || mClipMode > 1) {
        ZrPlatformInput::clipCursor(nullptr);
        return;
    }
    Rect r = ZrPlatformInput::getClientRect();
    if (mClipMode == 1) {
        RenderView view;
        (void)getRenderView(&view);
        const double cx = (r.mLeft + r.mRight) / 2.0;
        const double cy = (r.mTop + r.mBottom) / 2.0;
        const double hw = width(view.mPresentRect) / 2.0;
        const double hh = height(view.mPresentRect) / 2.0;
        r = {static_cast<int32_t>(cx - hw), static_cast<int32_t>(cy - hh), static_cast<int32_t>(cx + hw),
             static_cast<int32_t>(cy + hh)};
    }
    int32_t ox = 0, oy = 0;
    ZrPlatformInput::getClientOrigin(&ox, &oy);
    const Rect screen{r.mLeft + ox, r.mTop + oy, r.mRight + ox, r.mBottom + oy};
    ZrPlatformInput::clipCursor(&screen);
}

void sMouse::read() {
    RenderView view;
    (void)getRenderView(&view);
    const Rect client = ZrPlatformInput::getClientRect();
    const Rect reference = view.mbFullScreen ? Rect{0, 0, view.mScreenWidth, view.mScreenHeight} : client;

    int32_t x = 0, y = 0;
    ZrPlatformInput::getCursorPos(&x, &y);
    if (view.mbFullScreen && width(client) != 0 && height(client) != 0) {
        x = view.mBackBufferWidth * x / width(client);
        y = view.mBackBufferHeight * y / height(client);
    }
    const int32_t dx = width(view.mPresentRect) - reference.mLeft;
    const int32_t dy = height(view.mPresentRect) - reference.mTop;
    if (width(view.mPresentRect) != 0 && height(view.mPresentRect) != 0 && width(reference) != 0 &&
        height(reference) != 0 && dx != 0 && dy != 0) {
        mCursorX = static_cast<int32_t>(static_cast<int64_t>(x - view.mPresentRect.mLeft) * view.mScreenWidth / dx);
        mCursorY = static_cast<int32_t>(static_cast<int64_t>(y - view.mPresentRect.mTop) * view.mScreenHeight / dy);
    } else {
        mCursorX = x;
        mCursorY = y;
    }

    ZrPlatformInput::MouseState state;
    if (!ZrPlatformInput::readMouse(&state)) return;
    if (mResetDelta) {
        // The first reading after the window lost the focus reports no movement.
        mMoveX = mMoveY = mWheel = 0;
        mResetDelta = 0;
    } else {
        mMoveX = static_cast<int32_t>(static_cast<float>(state.mX) * mBaseSpeed);
        mMoveY = static_cast<int32_t>(static_cast<float>(state.mY) * mBaseSpeed);
        mWheel = static_cast<int32_t>(static_cast<float>(state.mZ) * mBaseSpeed);
    }
    for (uint32_t i = 0; i < BUTTON_NUM; ++i) {
        if (state.mButton[i]) mOn |= 1u << i;
    }
}

bool sMouse::isClickOnScreen() {
    RenderView view;
    (void)getRenderView(&view);
    return (mTrg & 1) && mCursorX > 0 && mCursorY > 0 && view.mScreenWidth != 0 && view.mScreenHeight != 0;
}

void sMouse::createProperty(ZrPropertyList* list) {
    using P = ZrProperty;
    cSystem::createProperty(list);
    list->addField("Repeat", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    list->addField("mRepeatStartTime", P::TYPE_U32, P::ATTR_NOSTORE, this, &mRepeatStartTime);
    list->addField("mRepeatTime", P::TYPE_U32, P::ATTR_NOSTORE, this, &mRepeatTime);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("mActive", P::TYPE_BOOL, 0, this, &mActive);
}
