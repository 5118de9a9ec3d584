#include "game/screen/uGetItemGUI.h"

#include "game/main/sWorkRate.h"

ZR_DTI_DEFINE(uGetItemGUI, uGUI_MenuBase, 0)

float uGetItemGUI::getFrameDelta() {
    const sWorkRate* rates = sWorkRate::getInstance();
    return rates ? rates->getDeltaTime(1) : 1.0f;
}

void uGetItemGUI::moveMain() {
    switch (getSubStep()) {
    case SUB_CAMERA: setSubStep(SUB_START); break;
    case SUB_START: setSubStep(SUB_WAIT); break;
    case SUB_WAIT:
        mWaitTimer -= getFrameDelta();
        if (mWaitTimer <= 0.0f) setSubStep(SUB_END);
        break;
    case SUB_END: moveEnd(); break;
    default: break;
    }
}
