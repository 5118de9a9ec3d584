#include "game/screen/uKaldoGUI.h"

#include "engine/app/sArea.h"
#include "engine/app/sKeyboard.h"
#include "game/main/flow/aKaldo.h"
#include "game/main/services/sKaldoPad.h"
#include "game/screen/getLanguage.h"
#include "platform/core/ZrKeyCodes.h"

ZR_DTI_DEFINE(uKaldoGUI, cUnit, 0)

namespace {

const sKaldoPad::cPadInfo* firstPad() {
    const sKaldoPad* pads = sKaldoPad::getInstance();
    return pads ? &pads->mPadInfo[0] : nullptr;
}

} // namespace

const char* uKaldoGUI::getLanguageSuffix() {
    switch (getLanguage()) {
    case 1: return "_eng";
    case 2: return "_ger";
    case 3: return "_fre";
    case 4: return "_spa";
    case 5: return "_ita";
    default: return "_jpn";
    }
}

bool uKaldoGUI::isDecide() {
    const sKaldoPad* pads = sKaldoPad::getInstance();
    if (pads && (pads->mPadInfo[0].mBtn.trg & pads->mDecideButton) != 0) return true;
    const sKeyboard* keys = sKeyboard::getInstance();
    return keys && (keys->isTrigger('A') || keys->isTrigger(ZrVirtualKey::RETURN));
}

bool uKaldoGUI::isDirection(int32_t dir) {
    // The pad bit of each direction, and the same direction 12 bits higher.
    static constexpr uint32_t kPadBit[4] = {sKaldoPad::BTN_LUP, sKaldoPad::BTN_LDOWN, sKaldoPad::BTN_LRIGHT,
                                            sKaldoPad::BTN_LLEFT};
    static constexpr uint8_t kKey[4] = {ZrVirtualKey::UP, ZrVirtualKey::DOWN, ZrVirtualKey::RIGHT, ZrVirtualKey::LEFT};
    if (dir < DIR_UP || dir > DIR_LEFT) return false;
    const uint32_t bits = kPadBit[dir] | (kPadBit[dir] << 12);
    if (const sKaldoPad::cPadInfo* pad = firstPad(); pad && (pad->mBtn.rep & bits) != 0) return true;
    const sKeyboard* keys = sKeyboard::getInstance();
    return keys && keys->isRepeat(kKey[dir]);
}

void uKaldoGUI::requestSystemSe(int32_t number) {
    sArea* areas = sArea::getInstance();
    cArea* root = areas ? areas->mpArea[0] : nullptr;
    if (root && root->isKindOf(&aKaldo::DTI)) static_cast<aKaldo*>(root)->requestSystemSe(number);
}
