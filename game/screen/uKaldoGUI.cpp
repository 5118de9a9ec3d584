#include "game/screen/uKaldoGUI.h"

#include "game/screen/getLanguage.h"

ZR_DTI_DEFINE(uKaldoGUI, cUnit, 0)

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
