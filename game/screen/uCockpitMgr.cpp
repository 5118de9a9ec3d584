#include "game/screen/uCockpitMgr.h"

ZR_DTI_DEFINE(uCockpitMgr, cUnit, 0)
