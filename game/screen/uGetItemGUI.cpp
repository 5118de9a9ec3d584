#include "game/screen/uGetItemGUI.h"

ZR_DTI_DEFINE(uGetItemGUI, uKaldoGUI, 0)
