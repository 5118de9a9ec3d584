#include "game/actor/uKaldoEffect.h"

ZR_DTI_DEFINE(uKaldoEffect, uEffect, 0)
