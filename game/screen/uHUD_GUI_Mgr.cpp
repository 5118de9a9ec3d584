#include "game/screen/uHUD_GUI_Mgr.h"

ZR_DTI_DEFINE(uHUD_GUI_Mgr, cUnit, 0)

void uHUD_GUI_Mgr::openBossHp(cUnit* boss, int32_t gaugeId) {
    mpBossHpUnit = boss;
    mBossHpGauge = gaugeId;
    mBossHpOpen = true;
}

void uHUD_GUI_Mgr::closeBossHp() {
    mpBossHpUnit = nullptr;
    mBossHpGauge = -1;
    mBossHpOpen = false;
}

void uHUD_GUI_Mgr::showAddedTime(float frames, int32_t flag) {
    mAddedTime = frames;
    mAddedTimeFlag = flag;
    ++mAddedTimeNum;
}

void uHUD_GUI_Mgr::openKillCount() { mKillCountOpen = true; }

void uHUD_GUI_Mgr::tallyKillCount() {
    if (!mKillCountOpen) return;
    mKillCountOpen = false;
    ++mKillCountTallyNum;
}

void uHUD_GUI_Mgr::setHudVisible(bool on) {
    for (bool& v : mHudVisible) v = on;
}
