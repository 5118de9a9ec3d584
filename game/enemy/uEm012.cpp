#include "game/enemy/uEm012.h"

ZR_DTI_DEFINE(uEm012, uEnemy, 0)
