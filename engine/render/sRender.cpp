#include "engine/render/sRender.h"

#include "engine/app/sApp.h"

ZR_DTI_DEFINE(sRender, cSystem, 0)

sRender* sRender::spInstance = nullptr;

void sRender::Rect::intersect(const Rect& o) {
    if (o.mLeft > mLeft) mLeft = o.mLeft;
    if (o.mTop > mTop) mTop = o.mTop;
    if (o.mRight < mRight) mRight = o.mRight;
    if (o.mBottom < mBottom) mBottom = o.mBottom;
    if (mLeft > mRight) mLeft = mRight = 0;
    if (mTop > mBottom) mTop = mBottom = 0;
}

sRender::sRender(int32_t width, int32_t height) {
    mScreenSize = {width, height};
    mBackBufferSize = {width, height};
    mWindowSize = {width, height};
    mPresentRect = {0, 0, width, height};
    spInstance = this;
}

sRender::~sRender() {
    if (spInstance == this) spInstance = nullptr;
}

bool sRender::requestDisplayMode(bool fullScreen, int32_t width, int32_t height, bool force) {
    lock();
    const bool same = fullScreen == mbFullScreen && width == mWindowSize.mWidth && height == mWindowSize.mHeight;
    if (!force && same) {
        unlock();
        return false;
    }
    mbPendingFullScreen = fullScreen;
    mPendingSize = {width, height};
    mbDisplayChangePending = true;
    unlock();
    return true;
}

void sRender::applyDisplayChanges() {
    lock();
    if (mbDisplayChangePending) {
        mbDisplayChangePending = false;
        mbFullScreen = mbPendingFullScreen;
        if (!mbFullScreen && mPendingSize.mWidth > 0 && mPendingSize.mHeight > 0) {
            mWindowSize = mPendingSize;
            mBackBufferSize = mPendingSize;
            mPresentRect = {0, 0, mPendingSize.mWidth, mPendingSize.mHeight};
        }
    }
    unlock();
}

void sRender::onPaint() {
    ++mPaintCount;
    if (sApp* app = sApp::getInstance()) app->serveWindowRequests();
}
