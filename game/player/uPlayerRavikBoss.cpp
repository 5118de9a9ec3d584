#include "game/player/uPlayerRavikBoss.h"

ZR_DTI_DEFINE(uPlayerRavikBoss, uActor, 0)
