#include "game/main/aMissionSelect.h"

ZR_DTI_DEFINE(aMissionSelect, cArea, 0)
