#include "game/enemy/uEm011.h"

ZR_DTI_DEFINE(uEm011, uEnemy, 0)
