#include "game/main/sMediator.h"

#include "engine/app/sApp.h"
#include "engine/app/sMain.h"
#include "engine/core/ZrProperty.h"

ZR_DTI_DEFINE(sMediator, cSystem, 0)

sMediator* sMediator::spInstance = nullptr;

namespace {
constexpr float kDefaultFrameRate = 60.0f;
}

sMediator::sMediator() {
    spInstance = this;
    mOptTextureResolution = 1;
    mOptQuality = 1;
    setFrameRateOption(2);

    if (sApp* app = sApp::getInstance()) {
        using P = ZrProperty;
        P e;
        e.mType = P::TYPE_S32;
        e.mpOwner = this;
        e.mName = "TextureResolution";
        e.mpLocation = &mOptTextureResolution;
        app->addIntItem(sApp::CATEGORY_GRAPHICS, e, 0, 2, nullptr);
        e.mName = "Quality";
        e.mpLocation = &mOptQuality;
        app->addIntItem(sApp::CATEGORY_GRAPHICS, e, 0, 3, nullptr);

        const P rate = P::accessor("FrameRate", P::TYPE_S32, 0, this, &getFrameRateProperty, &setFrameRateProperty);
        app->addIntItem(sApp::CATEGORY_GRAPHICS, rate, 0, 2, nullptr);
    }
}

sMediator::~sMediator() {
    if (spInstance == this) spInstance = nullptr;
}

uint32_t sMediator::getFrameRateProperty(void* owner) {
    return static_cast<uint32_t>(static_cast<sMediator*>(owner)->getFrameRateOption());
}

void sMediator::setFrameRateProperty(void* owner, uint32_t value) {
    static_cast<sMediator*>(owner)->setFrameRateOption(static_cast<int32_t>(value));
}

void sMediator::setFrameRateOption(int32_t value) {
    mOptFrameRate = (value == 1 || value == 2) ? value : 2;
    requestFrameRate(kDefaultFrameRate);
    requestFrameWait(true, false);
}

bool sMediator::requestFrameRate(float rate) {
    if (!mbFrameRateRequest) {
        mbFrameRateRequest = true;
        mFrameRateRequest = rate;
        return true;
    }
    return mFrameRateRequest == rate;
}

bool sMediator::requestFrameWait(bool on, bool force) {
    if (!mbFrameWaitRequest || force) {
        mbFrameWaitRequest = true;
        mFrameWaitRequest = on;
    }
    return mFrameWaitRequest == on;
}

void sMediator::applyFrameRate() {
    if (!mbFrameRateRequest) return;
    if (sMain* main = sMain::getInstance()) main->mFps = mFrameRateRequest;
    mbFrameRateRequest = false;
}

void sMediator::applyFrameWait() {
    if (!mbFrameWaitRequest) return;
    if (sMain* main = sMain::getInstance()) main->setFrameWait(mFrameWaitRequest);
    mbFrameWaitRequest = false;
}
