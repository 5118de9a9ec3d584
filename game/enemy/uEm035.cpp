#include "game/enemy/uEm035.h"

ZR_DTI_DEFINE(uEm035, uEnemy, 0)
