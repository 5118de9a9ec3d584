#include "game/player/uPlayerVyra.h"

ZR_DTI_DEFINE(uPlayerVyra, uPlayer, 0)
