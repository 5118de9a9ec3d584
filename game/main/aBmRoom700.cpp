#include "game/main/aBmRoom700.h"

ZR_DTI_DEFINE(aBmRoom700, cArea, 0)
