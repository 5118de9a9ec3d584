#include "game/actor/uActor.h"

ZR_DTI_DEFINE(uActor, uKaldoModel, 0)
