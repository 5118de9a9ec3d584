#include "game/actor/uKaldoDemo.h"

ZR_DTI_DEFINE(uKaldoDemo, cUnit, 0)
