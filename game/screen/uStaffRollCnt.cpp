#include "game/screen/uStaffRollCnt.h"

ZR_DTI_DEFINE(uStaffRollCnt, cUnit, 0)
