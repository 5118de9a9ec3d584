#include "game/main/aBmRoom009.h"

ZR_DTI_DEFINE(aBmRoom009, cArea, 0)
