#include "game/screen/uGUI_Title.h"

#include "game/main/sMediator.h"
#include "game/main/services/sKaldoPad.h"

ZR_DTI_DEFINE(uGUI_Title, uKaldoGUI, 0)

uGUI_Title::uGUI_Title(const char* path) : mpPath(path ? path : "") {}

void uGUI_Title::move() {
    if (mResult != 0) return;
    if (sMediator* hub = sMediator::getInstance(); hub && hub->checkSecretInput()) {
        hub->mSecretInput.mMatched = false;
        mbInfoScreen = true;
    }
    const sKaldoPad* pads = sKaldoPad::getInstance();
    if (pads && (pads->getTrg(0) & sKaldoPad::BTN_START)) {
        mResult = 1;
        mWaiting = 0;
    }
}
