#include "game/main/aBmRoom012.h"

ZR_DTI_DEFINE(aBmRoom012, cArea, 0)
