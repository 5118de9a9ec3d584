// sSave: the steps after loading and before saving, and the per-frame step.
#include "game/main/save/sSave.h"

#include "engine/core/ZrLog.h"
#include "game/main/sDip.h"
#include "game/main/services/sKaldoPad.h"
#include "game/main/sLockOnTargetMgr.h"
#include "game/main/sMediator.h"
#include "game/main/save/PlayTimeCounter.h"
#include "game/main/save/sPCSave.h"

#include <bit>

namespace {

float saveClampHp(float hp) { return hp > 20000.0f ? 20000.0f : (hp >= 0.0f ? hp : 0.0f); }

} // namespace

void sSave::fixCameraDefaults() {
    for (auto& pair : mCameraOption) {
        if (pair[0] == 0) pair[0] = 2;
        if (pair[1] == 0) pair[1] = 4;
    }
}

int32_t sSave::updateLoadAfter() {
    lock();
    ZrLog::print("begin sSave::updateLoadAfter\n");
    fixCameraDefaults();

    if (sMediator* hub = sMediator::getInstance()) {
        hub->setOrbCount(mRedOrbCnt);
        hub->mPlParamSave.reset();
    }
    if (sLockOnTargetMgr* lockOn = sLockOnTargetMgr::getInstance(); lockOn && uint32_t(mLockOnType) <= 2)
        lockOn->setLockOnType(mLockOnType);
    if (sKaldoPad* pad = sKaldoPad::getInstance()) pad->setVibEnable(mIsVibration);

    if (mPlayTime < 0) mPlayTime = 0;
    // The counter takes the low 32 bits as seconds and holds them to what it can show.
    if (mpPlayTime) mpPlayTime->setSeconds(static_cast<int32_t>(static_cast<uint32_t>(mPlayTime)));

    if (sMediator* hub = sMediator::getInstance()) hub->setTurboMode(mIsTurbo);
    setShadowQuality(mShadowQuality);

    // Hit points: 6000, 1000 more per blue orb bought and per four pieces taken, then the
    // bonuses of bits 2 to 4 of the second bonus word.
    const int pieces = std::popcount(mFlagBluePiece);
    mPlHpMax = saveClampHp(6000.0f + 1000.0f * (float(mBlueOrbBuyCnt) + float(pieces / 4)));
    static constexpr float kBonusHp[3] = {1000.0f, 2000.0f, 5000.0f};
    for (uint32_t bit = 2; bit <= 4; ++bit)
        if (mBonusWord[1] & (1u << bit)) mPlHpMax = saveClampHp(mPlHpMax + kBonusHp[bit - 2]);
    unlock();
    return 0;
}

void sSave::prepareSave() {
    lock();
    if (const sMediator* hub = sMediator::getInstance()) mRedOrbCnt = hub->mOrbCount;
    if (mpPlayTime) mPlayTime = int64_t(mpPlayTime->getTotalSeconds());
    unlock();
}

void sSave::move() {
    if (mpPlayTime) mpPlayTime->tick();
    sMediator* hub = sMediator::getInstance();
    if (mProgressResetPending) {
        mProgressResetPending = false;
        if (sDip::isSwitchOn(191) && hub) hub->mProgressResetFlag = true;
    }
    if (hub) hub->restoreMoveLines();
}

bool sSave::hasFirstSlotSave() {
    sPCSave* files = sPCSave::getInstance();
    if (!files) return false;
    files->scanSlots();
    return !files->mSlot[0].empty;
}

int32_t sSave::loadFirstSlot() {
    sPCSave* files = sPCSave::getInstance();
    if (!files) return -1;
    files->scanSlots();
    return files->load(0);
}
