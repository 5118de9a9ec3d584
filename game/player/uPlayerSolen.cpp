#include "game/player/uPlayerSolen.h"

ZR_DTI_DEFINE(uPlayerSolen, uPlayer, 0)
