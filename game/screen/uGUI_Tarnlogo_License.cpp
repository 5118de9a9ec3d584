#include "game/screen/uGUI_Tarnlogo_License.h"

ZR_DTI_DEFINE(uGUI_Tarnlogo_License, uKaldoGUI, 0)
