#include "game/player/uPlayer.h"

ZR_DTI_DEFINE(uPlayer, uKaldoModel, 0)
