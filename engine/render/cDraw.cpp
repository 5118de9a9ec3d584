#include "engine/render/cDraw.h"

#include <cstring>
#include <iterator>

ZR_DTI_DEFINE(cDraw, ZrObject, 0)

cDraw::Call& cDraw::record(Call::Kind kind) {
    Call& c = mCalls.emplace_back();
    c.mKind = kind;
    c.mPassPriority = mPassPriority;
    c.mViewportNo = mViewportNo;
    c.mRegionKey = mRegionKey;
    return c;
}

void cDraw::setPass(uint32_t pass, bool force) {
    if (!force && getPass() == (pass & PASS_MASK)) return;
    mPassPriority = (mPassPriority & ~PASS_MASK) | (pass & PASS_MASK);
    record(Call::SET_PASS).mValue = pass & PASS_MASK;
}

void cDraw::setViewport(const int32_t rect[4]) {
    if (std::memcmp(rect, mViewport, sizeof(mViewport)) == 0) return;
    std::memcpy(mViewport, rect, sizeof(mViewport));
    std::memcpy(record(Call::SET_VIEWPORT).mRect, rect, sizeof(mViewport));
}

void cDraw::clear(uint32_t flags, const float color[4], float depth, uint8_t stencil) {
    Call& c = record(Call::CLEAR);
    c.mValue = flags;
    std::memcpy(c.mRect, mViewport, sizeof(mViewport));
    std::memcpy(c.mColor, color, sizeof(c.mColor));
    c.mDepth = depth;
    c.mStencil = stencil;
}

void cDraw::setCamera(const ZrMatrix44& view, const ZrMatrix44& proj, const int32_t rect[4], float targetDistance) {
    mViewMatrix = view;
    mProjMatrix = proj;
    mTargetDistance = targetDistance;
    // A new camera has no previous-camera block until its owner reserves one.
    mpPrevCamera = nullptr;
    std::memcpy(record(Call::SET_CAMERA).mRect, rect, sizeof(mViewport));
    setViewport(rect);
}

void cDraw::beginScene(const nDraw::Scene* target, uint16_t flag, const char* name) {
    Call& c = record(Call::BEGIN_SCENE);
    c.mpTarget = target;
    c.mValue = flag;
    c.mName = name ? name : "";
}

void cDraw::endTag() { record(Call::END_TAG); }

uint8_t* cDraw::allocCommandPage(uint32_t size) {
    const uint64_t bytes = (uint64_t(size) + COMMAND_PAGE_SIZE - 1) / COMMAND_PAGE_SIZE * COMMAND_PAGE_SIZE;
    if (bytes == 0 || bytes > mCommandMemoryLeft) {
        mpCmd = mpCmdEnd = nullptr;
        return nullptr;
    }
    mCommandMemoryLeft -= bytes;
    std::shared_ptr<uint8_t[]> page(new uint8_t[bytes]);
    mpCmd = page.get();
    mpCmdEnd = mpCmd + bytes;
    mPages.push_back(std::move(page));
    return mpCmdEnd;
}

void* cDraw::reserveCommand(uint32_t bytes) {
    // Records never straddle pages: a record that does not fit starts a new one.
    if (!mpCmd || uint64_t(mpCmdEnd - mpCmd) < bytes) {
        if (!allocCommandPage(bytes)) return nullptr;
    }
    void* at = mpCmd;
    mpCmd += bytes;
    return at;
}

void cDraw::beginParallel(cDraw* subs, uint32_t n) {
    if (!subs || n == 0) return;
    // Jobs record without a lock, so each one draws on memory of its own: a share of what
    // is left now, given back on the merge.
    const uint64_t share = mCommandMemoryLeft / n;
    for (uint32_t i = 0; i < n; ++i) {
        cDraw& s = subs[i];
        s.mPassPriority = mPassPriority;
        s.mViewportNo = mViewportNo;
        s.mDrawModeMask = mDrawModeMask;
        s.mSelectMask = mSelectMask;
        s.mSelectValue = mSelectValue;
        s.mRegionKey = mRegionKey;
        std::memcpy(s.mViewport, mViewport, sizeof(mViewport));
        s.mViewMatrix = mViewMatrix;
        s.mProjMatrix = mProjMatrix;
        s.mTargetDistance = mTargetDistance;
        s.mViewParam = mViewParam;
        s.mpPrevCamera = mpPrevCamera;
        s.mContextNo = i;
        s.mpCmd = s.mpCmdEnd = nullptr;
        s.mCommandMemoryLeft = share;
        s.mCalls.clear();
        s.mPages.clear();
    }
    mCommandMemoryLeft -= share * n;
}

void cDraw::endParallel(cDraw* subs, uint32_t n) {
    if (!subs) return;
    for (uint32_t i = 0; i < n; ++i) {
        cDraw& s = subs[i];
        mCalls.insert(mCalls.end(), std::make_move_iterator(s.mCalls.begin()), std::make_move_iterator(s.mCalls.end()));
        s.mCalls.clear();
        // The recorded commands live on in the context's pages.
        mPages.insert(mPages.end(), std::make_move_iterator(s.mPages.begin()), std::make_move_iterator(s.mPages.end()));
        s.mPages.clear();
        s.mpCmd = s.mpCmdEnd = nullptr;
        mCommandMemoryLeft += s.mCommandMemoryLeft;
        s.mCommandMemoryLeft = 0;
    }
}
