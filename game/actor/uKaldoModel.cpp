#include "game/actor/uKaldoModel.h"

ZR_DTI_DEFINE(uKaldoModel, uModel, 0)
