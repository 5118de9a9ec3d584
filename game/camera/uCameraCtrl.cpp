#include "game/camera/uCameraCtrl.h"

#include "game/main/sMediator.h"

ZR_DTI_DEFINE(uCameraCtrl, uFreeCamera, 0)

uCameraCtrl::uCameraCtrl() {
    for (uint32_t& w : mAreaEnable) w = ~0u;
}

void uCameraCtrl::setAreaEnable(uint8_t number, bool on) {
    const uint32_t bit = 1u << (number % 32);
    if (on) mAreaEnable[number / 32] |= bit;
    else mAreaEnable[number / 32] &= ~bit;
}

bool uCameraCtrl::isAreaEnable(uint8_t number) const { return (mAreaEnable[number / 32] >> (number % 32) & 1u) != 0; }

void uCameraCtrl::makeCurrent() {
    if (sMediator* hub = sMediator::getInstance()) hub->setCamera(this);
}

void uCameraCtrl::resetBehindPlayer(float camAngY) {
    mResetAngle = camAngY;
    mResetBehind = true;
}
