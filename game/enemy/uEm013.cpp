#include "game/enemy/uEm013.h"

ZR_DTI_DEFINE(uEm013, uEnemy, 0)
