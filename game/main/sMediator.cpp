#include "game/main/sMediator.h"

#include "engine/app/sApp.h"
#include "engine/app/sMain.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrProperty.h"
#include "game/main/save/sSave.h"

ZR_DTI_DEFINE(sMediator, cSystem, 0)
ZR_DTI_DEFINE(sMediator::cPlParamSave, ZrObject, 0)

sMediator* sMediator::spInstance = nullptr;

namespace {
constexpr float kDefaultFrameRate = 60.0f;
}

sMediator::sMediator() {
    spInstance = this;
    mPlParamSave.reset();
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

// --- What the save system reads and writes of the hub ------------------------------------

void sMediator::cPlParamSave::reset() {
    const sSave* save = sSave::getInstance();
    const float hitPoints = save ? save->mPlHpMax : 6000.0f;
    mPlHitPointMax = mPlHitPointNow = hitPoints;
    mPlDaemarTrgMax = save ? save->mPlDaemarMax : 3000.0f;
    mPlDaemarTrgNow = 3000.0f;
}

void sMediator::setOrbCount(int32_t n) {
    lock();
    mOrbCount = n;
    mOrbCount2 = n;
    unlock();
}

void sMediator::setAchievementFlag(uint64_t bits) {
    lock();
    mAchievementFlag = bits;
    unlock();
}

void sMediator::restoreMoveLines() {
    if (!mLinePause.mRestoreRequest) return;
    mLinePause.mRestoreRequest = false;
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    for (uint32_t line = 0; line < LinePause::LINE_NUM; ++line) {
        if (line == 17) continue;
        sUnit::MoveLine& l = units->getLine(line);
        l.setAttr(sUnit::MoveLine::ATTR_PAUSE, mLinePause.mPauseBit[line]);
        l.setAttr(sUnit::MoveLine::ATTR_DRAW, mLinePause.mSecondBit[line]);
    }
}
