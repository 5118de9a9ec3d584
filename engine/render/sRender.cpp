#include "engine/render/sRender.h"

#include "engine/app/sApp.h"
#include "engine/core/ZrLog.h"
#include "engine/render/resource/nDrawResource.h"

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
    mDeferredRelease.reserve(DEFERRED_RELEASE_NUM);
    spInstance = this;
}

sRender::~sRender() {
    // No frame is rendered any more: whatever waited for one goes now.
    for (nDraw::Resource* r : mDeferredRelease) delete r;
    mDeferredRelease.clear();
    if (spInstance == this) spInstance = nullptr;
}

void sRender::checkResult(uint32_t code, const char* text) {
    static constexpr struct {
        uint32_t mCode;
        const char* mName;
    } NAMED[] = {
        {0x80004005, "E_FAIL"},
        {0x80070057, "E_INVALIDARG"},
        {0x88790002, "D3D10_ERROR_FILE_NOT_FOUND"},
        {0x88790001, "D3D10_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS"},
        {0x887A0002, "DXGI_ERROR_NOT_FOUND"},
        {0x887A0003, "DXGI_ERROR_MORE_DATA"},
        {0x887A0005, "DXGI_ERROR_DEVICE_REMOVED"},
        {0x887A0006, "DXGI_ERROR_DEVICE_HUNG"},
        {0x887A0007, "DXGI_ERROR_DEVICE_RESET"},
        {0x887A000A, "DXGI_ERROR_WAS_STILL_DRAWING"},
        {0x887A0020, "DXGI_ERROR_DRIVER_INTERNAL_ERROR"},
        {0x887A0021, "DXGI_ERROR_NONEXCLUSIVE"},
    };
    if (code == 0) return;
    if (code == 0x8007000E) ZrLog::fatal("ERR08 : Memory overrun.");
    // Unsupported, invalid call, and the older API's invalid call.
    if (code == 0x887A0004 || code == 0x887A0001 || code == 0x8876086C) ZrLog::fatal("ERR09 : Unsupported function.");
    for (const auto& n : NAMED) {
        if (n.mCode == code) ZrLog::fatal("%s : %s", n.mName, text ? text : "");
    }
    ZrLog::print("Abort 0x%x\n", code);
}

bool sRender::deferRelease(nDraw::Resource* resource) {
    lock();
    const bool room = mDeferredRelease.size() < DEFERRED_RELEASE_NUM;
    if (room) {
        mDeferredRelease.push_back(resource);
    } else {
        ++mLostReleaseNum;
    }
    unlock();
    if (!room) ZrLog::print("sRender : deferred release list full; a draw resource is lost.\n");
    return room;
}

void sRender::releaseDeferred() {
    lock();
    size_t kept = 0;
    for (nDraw::Resource* r : mDeferredRelease) {
        if (r->mRefFrame.load(std::memory_order_acquire) < mFrameStamp) {
            delete r;
        } else {
            mDeferredRelease[kept++] = r;
        }
    }
    mDeferredRelease.resize(kept);
    unlock();
}

uint32_t sRender::getDeferredReleaseNum() {
    lock();
    const uint32_t n = static_cast<uint32_t>(mDeferredRelease.size());
    unlock();
    return n;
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
