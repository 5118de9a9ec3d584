#include "game/enemy/uEnemy.h"

ZR_DTI_DEFINE(uEnemy, uActor, 0)
