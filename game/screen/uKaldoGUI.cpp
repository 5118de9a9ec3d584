#include "game/screen/uKaldoGUI.h"

ZR_DTI_DEFINE(uKaldoGUI, cUnit, 0)
