#include "game/screen/uCapture.h"

#include "engine/render/sRender.h"

ZR_DTI_DEFINE(uCapture, cUnit, 0)

uCapture::~uCapture() {
    if (!mStarted) return;
    if (sRender* render = sRender::getInstance()) render->endFrameCache();
}

bool uCapture::start() {
    sRender* render = sRender::getInstance();
    if (!render) return false;
    render->beginFrameCache();
    mStarted = true;
    return true;
}

bool uCapture::isCaptured() const {
    const sRender* render = sRender::getInstance();
    return mStarted && render && render->getFrameCacheState() == sRender::FRAME_CACHE_CAPTURED;
}
