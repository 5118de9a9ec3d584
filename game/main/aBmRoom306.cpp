#include "game/main/aBmRoom306.h"

ZR_DTI_DEFINE(aBmRoom306, cArea, 0)
