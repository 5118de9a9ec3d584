#include "game/enemy/uEm019.h"

ZR_DTI_DEFINE(uEm019, uEnemy, 0)
