#include "game/screen/uGUI_MissionSelect.h"

#include "game/main/services/sKaldoPad.h"

ZR_DTI_DEFINE(uGUI_MissionSelect, uKaldoGUI, 0)

void uGUI_MissionSelect::move() {
    if (mbEnd) return;
    const sKaldoPad* pads = sKaldoPad::getInstance();
    if (pads && (pads->getTrg(0) & sKaldoPad::BTN_START)) {
        mResult = 2;
        mSelectValue = 1;
        mScenario = 0;
        mbEnd = true;
    }
}
