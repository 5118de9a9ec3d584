#include "game/enemy/uEnemySetCtrl.h"

ZR_DTI_DEFINE(uEnemySetCtrl, cUnit, 0)
