#include "game/main/aInit.h"

ZR_DTI_DEFINE(aInit, cArea, 0)
